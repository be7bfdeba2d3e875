// Device commands as objects: each writes its request into a byte stream, is run by an executor
// (the command sender), and reads its answer fields back from the answer's payload, which holds
// neither the command code nor the error byte. In* fields are set by the caller, Out* by Decode;
// the answer fields keep their last values when an execution fails.
//
// Every command is one row of a table: its name, its code, the fields of its request and how its
// answer is read. Adding a command is adding a row.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "driver/link/bin_stream.h"

namespace tillon::driver {

class TCommand;

class ICommandExecutor {
 public:
  virtual ~ICommandExecutor() = default;
  // Runs `command` and leaves its result in it; never raises for a failure of the command.
  virtual void Execute(TCommand& command) = 0;
};

enum class TCommandKind {
  kFNGetBufferData,         // FF30: the size of the fiscal drive's buffer and of its blocks
  kFNReadBufferDataBlock,   // FF31: one block of that buffer
  kFNStartWriteBufferData,  // FF32: the size of what is to be written, answered by the block size
  kFNWriteBufferDataBlock,  // FF33: one block written
  kGetDeviceMetrics,        // FC: device type, protocol, model and name
  kReadFieldStruct,         // 2E: the name, type, size and bounds of a table field
  kReadTableInt,            // 1F: a number field of a table
  kReadTableStr,            // 1F: a text field of a table
};

// What a command sends and what its answer gave; each command uses some of these.
struct TCommandFields {
  int32_t InPassword = 0;
  uint32_t InTableNumber = 0;  // one byte of it is sent
  int32_t InRowNumber = 0;
  uint8_t InFieldNumber = 0;
  uint32_t InFieldSize = 0;       // how a table read takes the answer
  int32_t InDataBlockNumber = 0;  // the offset
  int32_t InDataLength = 0;
  QByteArray InDataBlock;

  uint32_t OutDataLength = 0;
  uint32_t OutDataBlockSize = 0;
  QByteArray OutDataBlock;
  uint32_t OutDeviceType = 0, OutDeviceSubType = 0, OutProtocolVersion = 0, OutProtocolSubVersion = 0;
  uint32_t OutModel = 0, OutLanguage = 0;
  QString OutDeviceName;
  QString OutFieldName;
  bool OutIsString = false;
  uint32_t OutFieldSize = 0;
  int32_t OutMinValue = 0, OutMaxValue = 0;
  int32_t OutValue = 0;  // of a number field
  QString OutText;       // of a text field
};

class TCommand final : public TCommandFields {
 public:
  TCommand(std::shared_ptr<ICommandExecutor> executor, TCommandKind kind);

  void SetResultCode(int32_t value) { FResultCode = value; }
  void SetResultCodeDesctiption(const QString& value) { FResultCodeDesctiption = value; }
  QString GetName() const;
  uint32_t GetCode() const;
  // No command here may be sent twice on its own.
  bool GetCanRepeat() const { return false; }
  void Encode(TBinStream& data) const;
  // Raises -7 when the payload is shorter than the command's fields.
  void Decode(TBinStream& data);
  // Runs the command through its executor and returns its result: 0, a device error byte or a
  // negative driver code.
  int32_t Execute() {
    FExecutor->Execute(*this);
    return FResultCode;
  }

  int32_t ResultCode() const { return FResultCode; }
  const QString& ResultCodeDesctiption() const { return FResultCodeDesctiption; }

 private:
  std::shared_ptr<ICommandExecutor> FExecutor;
  TCommandKind FKind;
  int32_t FResultCode = 0;
  QString FResultCodeDesctiption;
};

}  // namespace tillon::driver
