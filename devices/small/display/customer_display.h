// One logical customer display: its model, its connection (serial port, USB HID or an Android
// tablet reached through adb), its text conversion and its running strings. Every operation first
// sets `ResultCode` and the ones that send return it; a device error never raises. Calls come on
// the client's thread, the running strings send from their worker; both go through Send, under the
// send lock.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

#include "devices/small/display/command_text.h"
#include "devices/small/display/result_codes.h"
#include "devices/small/display/running_strings.h"
#include "platform/io/serial_port.h"

namespace tillon::glintel {

enum class Operation {
  kInitialDispl,
  kCursorDownUp,
  kCursorLeft,
  kCursorRight,
  kCursorInBeg,
  kCursorInEndStr,
  kCursorInEndText,
  kCursorInStartText,
  kCursorUp,
  kCursorDown,
  kOverwriteMode,
  kClearCursorLine,
  kSelfTest,
  kClearDispl,
};

enum class Connection { kSerial = 0, kHid = 1, kAndroid = 2 };

inline constexpr int kModelCount = 7;
extern const char16_t* const kModelNames[kModelCount];
// By 1-based position.
inline constexpr int kSpeeds[] = {110,   300,   600,   1200,  2400,  4800,  9600,
                                  14400, 19200, 38400, 56000, 57600, 115200};
inline constexpr int kDisplaySpeeds[] = {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

class TCustomerDisplay {
 public:
  TCustomerDisplay();
  // Stops the running strings and closes the port.
  ~TCustomerDisplay();

  TCustomerDisplay(const TCustomerDisplay&) = delete;
  TCustomerDisplay& operator=(const TCustomerDisplay&) = delete;

  // Plain values, which the settings and the form set directly.
  QString Name;
  int Number = 0;
  int XSize = 0;
  int YSize = 0;
  int IsAnswer = 0;
  int SendDefSymTable = 0;
  QString StartCommandStrBin;
  bool KT_Set = false;
  bool KT_SetScreenSize = false;
  bool KT_SetProtocol = false;
  bool HIDSendLen = false;
  QString AndroidCleanCmd;
  QString AndroidIP;
  bool AndroidTypeConnectIp = false;
  QString KeyName;  // the subkey of its settings

  int ResultCode() const { return result_; }
  void SetResultCode(int code) { result_ = code; }

  // Serial settings by 1-based list position: 0, or -2 with nothing changed.
  int PortNumber() const { return port_position_; }
  int SetPortNumber(int position);
  int BaudRate() const { return speed_position_; }
  int SetBaudRate(int position);
  int DataBits() const { return data_position_; }
  int SetDataBits(int position);
  int Parity() const { return parity_position_; }
  int SetParity(int position);
  int StopBits() const { return stop_position_; }
  int SetStopBits(int position);

  bool Enabled() const { return enabled_; }
  void SetEnabled(int value);
  int DisplType() const { return model_; }
  int SetDisplType(int model);
  int ConvertSymbols() const { return conversion_; }
  int SetConvertSymbols(int conversion);
  Connection DeviceConnectionType() const { return connection_; }
  int SetDeviceConnectionType(int type);
  // A type outside 0..2 is kept as 0, for a device made anew.
  void InitConnectionType(int type);
  const QString& HIDName() const { return hid_name_; }
  int SetHIDName(const QString& name);
  bool PortIsOpen() const { return port_ != nullptr; }

  int Command(Operation operation);
  int BlincInterval(int n);
  int Brightness(int n);
  int Cursor(int n);
  // Raises Error for models 1, 4 and 6 while XSize is 0.
  int CursorGoTo(int position);
  int EnterStr(int position, const QString& text);
  int VFDRunStr(const QString& text);
  int SendLine(const QString& text);
  int SetGetAnnun(int a, int b);
  int ClearAllAnnun();
  int KTChangeProtocol(int n);
  int KTSetScreenSizeMode(int n);
  int KTSetCodeSymbolInDispl(int n);
  // Position 1..8 of kDisplaySpeeds; the port follows on success.
  int KTSetDisplaySpeed(int position);
  int SetCodeTable();
  int Test();

  // Running strings, slot 1..4.
  int StartRunString(const QString& text, int slot, int speed, int circles, int stop, int spaces);
  int StopRunString(int slot);
  int RunStringState(int slot);
  TRunStrPlay& RunningStrings() { return *running_; }

  // Sends as they are. Returns the result it leaves.
  int Send(QByteArrayView bytes);

 private:
  int SendPackets(QStringView packets);
  int SendOrNotForModel(QStringView packets);
  int ReadAnswer();
  int CheckPort();
  void OpenPort();
  void ClosePort();
  void Initialise();
  SerialSettings PortSettings() const;
  void ApplyPortSettings();
  int SendHid(QByteArrayView bytes);
  int PushAndroid(QByteArrayView bytes);
  void StartAdb(const QStringList& args);

  // The code of the client's last operation. The running strings' worker sends through the same
  // operations, on its own thread; what its steps set stays the worker's, so that a call of the
  // client that failed never reads back as done because a step went through meanwhile.
  class OperationResult {
   public:
    int operator=(int code) { return (on_worker ? worker_ : client_) = code; }
    operator int() const { return load(); }
    int load() const { return (on_worker ? worker_ : client_).load(); }
    // Marks the sends of the calling thread as the worker's while it lives.
    struct WorkerScope {
      WorkerScope() { on_worker = true; }
      ~WorkerScope() { on_worker = false; }
      WorkerScope(const WorkerScope&) = delete;
      WorkerScope& operator=(const WorkerScope&) = delete;
    };

   private:
    static thread_local bool on_worker;
    std::atomic<int> client_ = 0;
    std::atomic<int> worker_ = 0;
  };

  mutable std::recursive_mutex send_lock_;
  OperationResult result_;
  int model_ = 0;
  int conversion_ = 0;
  Connection connection_ = Connection::kSerial;
  QString hid_name_;
  bool enabled_ = false;
  int port_position_ = 1, speed_position_ = 7, data_position_ = 4, parity_position_ = 1, stop_position_ = 1;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<TRunStrPlay> running_;  // last: its worker uses the rest
};

}  // namespace tillon::glintel
