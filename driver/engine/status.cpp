// The device's state, registers and identity, and its basic settings: date, time, exchange
// parameters, point position, service-centre password, modem parameters, presenter and screen.
#include "driver/common/device_errors.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/core/date_time.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {
int TFiscalPrinter::GetStatus() {
  if (StatusCommand == 1 || (StatusCommand != 2 && GetCapGetShortECRStatus())) return GetShortECRStatus();
  return GetECRStatus();
}

bool TFiscalPrinter::GetCapGetShortECRStatus() const {
  return UMajorProtocolVersion > 1 || (UMajorProtocolVersion == 1 && UMinorProtocolVersion > 1);
}

int TFiscalPrinter::GetDeviceMetrics() {
  return Guarded([&] {
    const int rc = Send(Frame(0xFC));
    if (rc == 0) FGetDeviceMetrics = true;
    return rc;
  });
}

void TFiscalPrinter::GetExDeviceMetrics() {
  if (FGetExDeviceMetrics) return;
  HiddenQuery([&] {
    OperationType = 1;
    return DoSend(Frame(0xF7).Byte(1).Data());
  });
  FGetExDeviceMetrics = true;
}

int TFiscalPrinter::GetECRParams() {
  return Guarded([&] {
    FLogger.Debug(u"GetECRParams");
    if (OperationType != 1 && OperationType != 16) CheckIntProp(u"OperationType"_s, OperationType, 1, 1);
    TFrame frame = Frame(0xF7).Byte(OperationType);
    if (OperationType == 16) {
      frame.Byte(RequestType);
      switch (RequestType) {
        case 0:
          CheckIntProp(u"LineNumber"_s, LineNumber, 0, 65535);
          frame.Byte(LineNumber).Byte(ReadTimeout).Bytes(LineData);
          break;
        case 1: frame.Bytes(LineData); break;
        case 2: frame.Byte(FirstLineNumber).Byte(LastLineNumber); break;
        case 3: frame.Byte(LineNumber).Byte(ReadTimeout); break;
      }
    }
    return Send(frame);
  });
}

int TFiscalPrinter::SetTime() {
  return Guarded([&] {
    const DateTimeFields time = DateTime::FromDays(FECRTime).Fields();
    return Send(Frame(0x21).Password().Byte(time.hour).Byte(time.minute).Byte(time.second));
  });
}

int TFiscalPrinter::SetDate() {
  return Guarded([&] {
    const DateTimeFields date = DateTime::FromDays(FECRDate).Fields();
    return Send(Frame(0x22).Password().Byte(date.day).Byte(date.month).Byte(date.year % 100));
  });
}

int TFiscalPrinter::ConfirmDate() {
  return Guarded([&] {
    const DateTimeFields date = DateTime::FromDays(FECRDate).Fields();
    return Send(Frame(0x23).Password().Byte(date.day).Byte(date.month).Byte(date.year % 100));
  });
}

int TFiscalPrinter::GetExchangeParam() {
  return Guarded([&] { return Send(Frame(0x15).Password().Byte(PortNumber)); });
}

int TFiscalPrinter::SetExchangeParam() {
  const bool suspended = OFDExchangeSuspended;
  OFDExchangeSuspended = true;
  const ScopeGuard restore([&] { OFDExchangeSuspended = suspended; });
  return Guarded([&] {
    // Above 105000 ms the time-out byte would keep only the low byte of the time: 200000 ms
    // would reach the register as 64 ms.
    CheckIntProp(u"Timeout"_s, FConnectionParams.Timeout, 1000, 105000);
    const uint8_t timeout = TimeoutToByte(static_cast<uint32_t>(FConnectionParams.Timeout));
    {
      const std::lock_guard lock(FLock);
      FConnectionParams.Timeout = static_cast<int32_t>(ByteToTimeout(timeout));
    }
    TFrame frame = Frame(0x14).Password().Byte(PortNumber);
    if (PortNumber == 128) {
      // The code keeps bits 12 to 15 of the port: above 65535 it would name another port.
      CheckIntProp(u"TCPPort"_s, FConnectionParams.TCPPort, 0, 65535);
      frame.Byte(EncodeTCPPort(static_cast<uint32_t>(FConnectionParams.TCPPort))).Byte(0);
    } else {
      frame.Byte(FConnectionParams.BaudRate).Byte(timeout);
    }
    return Send(frame);
  });
}

int TFiscalPrinter::ResetSettings() {
  return Guarded([&] { return Send(Frame(0x16)); });
}

int TFiscalPrinter::InitEEPROM() {
  return Guarded([&] { return Send(Frame(0xFF, 0x16)); });
}

int TFiscalPrinter::Test() {
  return Guarded([&] { return Send(Frame(0x19).Password().Byte(GetRunningPeriod())); });
}

int TFiscalPrinter::GetCashReg() {
  return Guarded([&] { return Send(Frame(0x1A).Password().Byte(GetRegisterNumber())); });
}

int TFiscalPrinter::GetCashRegEx() {
  return Guarded([&] { return Send(Frame(0x1A).Password().Word(GetRegisterNumberEx())); });
}

int TFiscalPrinter::GetWareBaseCashRegs() {
  return Guarded([&] { return Send(Frame(0xFF, 0x1A).Password().Word(GetWareCode())); });
}

int TFiscalPrinter::GetOperationReg() {
  return Guarded([&] { return Send(Frame(0x1B).Password().Byte(GetRegisterNumber())); });
}

int TFiscalPrinter::SetPointPosition() {
  return Guarded([&] {
    const int rc = Send(Frame(0x20).Password().Byte(PointPosition ? 1 : 0));
    if (rc == 0) {
      FECRFlagsValid = false;
      FSummFactor = 0;
    }
    return rc;
  });
}

int TFiscalPrinter::DampRequest() {
  return Guarded([&] { return Send(Frame(0x01).Password().Byte(GetDeviceCode())); });
}

int TFiscalPrinter::ReadModemParameter() {
  return Guarded([&] {
    CheckIntProp(u"ParameterNumber"_s, ParameterNumber, 0, 255);
    return Send(Frame(0x04).Password().Byte(ParameterNumber));
  });
}

int TFiscalPrinter::WriteModemParameter() {
  return Guarded([&] {
    CheckIntProp(u"ParameterNumber"_s, ParameterNumber, 0, 255);
    CheckStrProp(QString::fromLatin1(ParameterValue), 0, 128, u"ParameterValue"_s);
    return Send(Frame(0x05).Password().Byte(ParameterNumber).Bytes(ParameterValue));
  });
}

int TFiscalPrinter::SetLongSerialNumber() {
  return Guarded([&] {
    // Seven bytes hold the number; a negative one would wrap into another serial number.
    const int64_t serial = GetSerialNumber();
    CheckIntProp(u"SerialNumber"_s, serial, 0, (int64_t{1} << 56) - 1);
    return Send(Frame(0x0E).Password().Int(serial, 7));
  });
}

int TFiscalPrinter::GetCashAcceptorRegisters() {
  return Guarded([&] { return Send(Frame(0xE6).Password().Byte(GetCARegisterNumber())); });
}

int TFiscalPrinter::OpenScreen() {
  return Guarded([&] { return Send(Frame(0xF0).Password().Byte(1)); });
}

int TFiscalPrinter::CloseScreen() {
  return Guarded([&] { return Send(Frame(0xF0).Password().Byte(0)); });
}

int TFiscalPrinter::PresenterKeep() {
  return Guarded([&] { return Send(Frame(0xF1).Password().Byte(1)); });
}

int TFiscalPrinter::PresenterPush() {
  return Guarded([&] { return Send(Frame(0xF1).Password().Byte(0)); });
}

int TFiscalPrinter::SetSCPassword() {
  if (SCPassword >= 100000000) return InvalidParam(u"SCPassword"_s);
  if (NewSCPassword >= 100000000) return InvalidParam(u"NewSCPassword"_s);
  return Guarded([&] { return Send(Frame(0xF3).Int(SCPassword, 4).Int(NewSCPassword, 4)); });
}

int TFiscalPrinter::WaitForAdvancedMode() {
  for (;;) {
    if (const int rc = GetShortECRStatus(); rc != 0) return rc;
    switch (ECRAdvancedMode) {
      case 1:
      case 2:
        ResultCode = -34;
        ResultCodeDescription = GetAdvancedModeDescription(static_cast<uint32_t>(ECRAdvancedMode));
        return -34;
      case 3:
        if (const int rc = ContinuePrint(); rc != 0) return rc;
        break;
      case 4:
      case 5: Sleep(Milliseconds(WaitForPrintingDelay)); break;
      default: return 0;
    }
  }
}

namespace {

// Polls until the device leaves the modes that `busy` names; a lost link is tried again until
// `connection_timeout` ms have passed since the start.
template <class Busy>
int WaitWhile(TFiscalPrinter& printer, Busy busy) {
  const Milliseconds start = Ticks();
  for (;;) {
    const int rc = printer.WaitForAdvancedMode();
    if (rc == -1) {
      if (Ticks() - start >= Milliseconds(printer.ConnectionTimeout)) return -1;
      continue;
    }
    if (rc != 0) return rc;
    if (!busy(printer.FECRMode)) return 0;
    Sleep(Milliseconds(printer.WaitForPrintingDelay));
  }
}

}  // namespace

int TFiscalPrinter::WaitForPrinting() {
  return WaitWhile(*this, [](int32_t mode) { return mode == 11 || mode == 12 || mode == 14; });
}

int TFiscalPrinter::WaitForCheckClose() {
  return WaitWhile(*this, [](int32_t mode) { return mode == 8 || mode == 11 || mode == 12 || mode == 14; });
}

int TFiscalPrinter::ResetECR() {
  for (int round = 0; round < 10; ++round) {
    int rc = WaitForPrinting();
    if (rc != 0) return rc;
    switch (FECRMode) {
      case 1: rc = FNInterruptFiscalDocumentReading(); break;
      case 6: rc = ConfirmDate(); break;
      case 8: rc = CancelCheck(); break;
      case 10: rc = InterruptTest(); break;
      case 11:
      case 12:
      case 14: continue;
      default: return ClearResult();
    }
    if (rc != 0) return rc;
  }
  ResultCode = -35;
  ResultCodeDescription = GetRes(u"Не удалось сбросить ККМ");
  return -35;
}

bool TFiscalPrinter::IsBug0001() const {
  return ECRBuild == 4766 && ECRSoftDateInt.Day == 30 && ECRSoftDateInt.Month == 1 &&
         ECRSoftDateInt.Year == 6;
}

void TFiscalPrinter::LogIBMStatusBytes(bool Short) {
  if (!TLogger::Enabled()) return;
  static const char16_t* const kLabels[8][8] = {
      {u"Command complete", u"Cash receipt right home position", u"Left home position",
       u"Document right home position", u"Reserved. Always 0", u"Ribbon cover open",
       u"Cash receipt print error", u"Command reject"},
      {u"Document ready", u"Document present under the front sensor",
       u"Document present under the top sensor", u"Reserved. Always equals 1", u"Print buffer held",
       u"Open throat position", u"Buffer empty", u"Buffer Full"},
      {u"Memory sector is full", u"Home error", u"Document error",
       u"Flash EPROM load error or MCT load error", u"Reserved. Always equals 0",
       u"User flash storage sector is full", u"Firmware error", u"Command complete"},
      {},
      {u"Printer ID Request Address command", u"EC Level", u"MICR Read", u"MCT Read", u"User flash read",
       u"Reserved. Defaults to 1", u"Reserved", u"Reserved"},
      {},
      {u"Station selection low order bit", u"Reserved", u"Reserved", u"Cash drawer status",
       u"Print key pressed", u"Reserved. Defaults to 1", u"Station Selection high order bit",
       u"Document feed error"},
      {u"Fiscal offline mode", u"Fiscal offline mode", u"Fiscal offline mode", u"Reserved", u"Reserved",
       u"Reserved", u"Reserved", u"Reserved"},
  };
  if (!Short) {
    FLogger.Debug(u"IBM Date: "_s + DateTime::FromDays(FECRDate).DateText());
    FLogger.Debug(u"IBM Time: "_s + DateTime::FromDays(FECRTime).TimeText());
    FLogger.Debug(u"IBM Session Number: "_s + QString::number(SessionNumber));
    FLogger.Debug(u"IBM Doc Number: "_s + QString::number(FIBMDocumentNumber));
    FLogger.Debug(u"IBM Sale rec number: "_s + QString::number(FIBMLastSaleReceiptNumber));
    FLogger.Debug(u"IBM Buy rec number: "_s + QString::number(FIBMLastBuyReceiptNumber));
    FLogger.Debug(u"IBM Return sale rec number: "_s + QString::number(FIBMLastReturnSaleReceiptNumber));
    FLogger.Debug(u"IBM Return buy rec number: "_s + QString::number(FIBMLastReturnBuyReceiptNumber));
    const TDateTimeRec& s = FIBMSessionDate;
    FLogger.Debug(u"IBM Open session Date: "_s + Format(u"%.2d.%.2d.%.2d", s.Day, s.Month, s.Year));
    FLogger.Debug(u"IBM Open session Time: "_s + Format(u"%.2d:%.2d:%.2d", s.Hour, s.Min, s.Sec));
    FLogger.Debug(u"IBM cash total"_s + FormatInvariant(u"%.2f", Summ1));
  }
  const uint8_t bytes[] = {FIBMStatusByte1, FIBMStatusByte2, FIBMStatusByte3, FIBMStatusByte4,
                           FIBMStatusByte5, FIBMStatusByte6, FIBMStatusByte7, FIBMStatusByte8};
  for (int n = 0; n < 8; ++n) {
    FLogger.Debug(Format(u"IBM Status byte %d = %.2x", n + 1, bytes[n]));
    if (kLabels[n][0] == nullptr) continue;
    for (int bit = 0; bit < 8; ++bit) {
      FLogger.Debug(((bytes[n] >> bit) & 1 ? u" [+] "_s : u" [ ] "_s) + QStringView(kLabels[n][bit]));
    }
  }
  FLogger.Debug(Format(u"IBM Flags = %.2x", FIBMFlags));
  static const char16_t* const kFlags[] = {u"Print buffer empty", u"Serialized",     u"Fiscalized",
                                           u"Activated",          u"Session opened", u"24 hours finished"};
  if (Short) {
    FLogger.Debug(((FIBMFlags & 1) ? u" [+] "_s : u" [ ] "_s) + QStringView(kFlags[0]));
  } else {
    for (int bit = 0; bit < 5; ++bit) {
      FLogger.Debug(((FIBMFlags >> bit) & 1 ? u" [+] "_s : u" [ ] "_s) + QStringView(kFlags[bit + 1]));
    }
  }
}

}  // namespace tillon::driver
