// The cash control: what passes every device command on to an outside cash-control (video
// surveillance) receiver. The engine owns one, made on first use by the maker the driver's module
// installed, and calls its hooks around each device command before the plug-ins'. Its settings
// are the engine's TCashParams; every accessor here reads and writes the common set.
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::driver {

class ICashControl {
 public:
  virtual ~ICashControl();

  // The output stream, made from the common set on first need. Open raises the stream's errors
  // (a port that is no number); Close drops the stream, so the next use makes a new one from the
  // settings then in force.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void LoadParams() = 0;
  virtual void SaveParams() = 0;
  virtual void SetDefParams() = 0;
  // The hooks, on the thread that sends the command, inside the engine lock. A raise from
  // BeforeCommand stops the command.
  virtual void AfterCommand(int32_t Code) = 0;
  virtual void BeforeCommand(int32_t Code) = 0;

  virtual QString GetHost() = 0;
  virtual QString GetPort() = 0;
  virtual bool GetUseTCP() = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool Value) = 0;
  virtual int32_t GetccHeaderLineCount() = 0;
  virtual void SetHost(const QString& Value) = 0;
  virtual void SetPort(const QString& Value) = 0;
  virtual bool GetccUseTextAsWareName() = 0;
  virtual int32_t GetccWareNameLineNumber() = 0;
  virtual void SetUseTCP(bool Value) = 0;
  // The common set's protocol number, and the number of the protocol object now in use.
  virtual int32_t GetProtocol() = 0;
  virtual int32_t GetCashProtocol() = 0;
  virtual void SetccHeaderLineCount(int32_t Value) = 0;
  virtual void SetccUseTextAsWareName(bool Value) = 0;
  virtual void SetccWareNameLineNumber(int32_t Value) = 0;
  virtual void SetProtocol(int32_t Value) = 0;
  virtual void SetCashProtocol(int32_t Value) = 0;
  // "Cash Control 1.31", "Pos Control", "Cash Control 2.11", joined by CR LF.
  virtual QString GetProtocolNames() = 0;
  virtual QString GetPosControlReceiptSeparator() = 0;
  virtual void SetPosControlReceiptSeparator(const QString& Value) = 0;
};

}  // namespace tillon::driver
