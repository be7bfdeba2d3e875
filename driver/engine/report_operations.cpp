// Session reports, the fiscal memory, the control tape and the memory module that take more than
// the operator password (those that take it alone are rows of password_command_rows.inc); the Z report
// alone may print the shift's control tape before it tries again.
#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// A decimal property as a number in 0..`max`; anything else is -9 naming it.
int64_t DecimalProp(const QString& text, int64_t max, const QString& name) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > max) InvalidProp(name);
  return value;
}

}  // namespace

int TFiscalPrinter::PrintReportWithCleaning() {
  return Guarded([&] {
    const int rc = SendAuth(Frame(0x41).Password().Data());
    if (rc != 0xD0 || !PrintJournalBeforeZReport) return rc;
    if (const int status = GetECRStatus(); status != 0) return status;
    SessionNumber = SessionNumber + 1;
    if (const int journal = EKLZJournalOnSessionNumber(); journal != 0) return journal;
    if (const int wait = WaitForPrinting(); wait != 0) return wait;
    return Send(Frame(0x41).Password());
  });
}

namespace {

QByteArray DateRange(const TDriverState& state) {
  QByteArray bytes;
  for (uint8_t b : {state.FFirstSessionDay, state.FFirstSessionMonth, state.FFirstSessionYear,
                    state.FLastSessionDay, state.FLastSessionMonth, state.FLastSessionYear}) {
    bytes += static_cast<char>(b);
  }
  return bytes;
}

}  // namespace

// The one command of the family without the operator password.
int TFiscalPrinter::InitFM() {
  return Guarded([&] { return Send(Frame(0x61)); });
}

int TFiscalPrinter::Fiscalization() {
  return Guarded([&] {
    CheckIntProp(u"NewPasswordTI"_s, NewPasswordTI, 0, 999999999);
    TFrame frame = Frame(0x65).Password().Int(NewPasswordTI, 4);
    frame.Int(DecimalProp(RNM, 999999999999, u"RNM"_s), 5);
    frame.Int(DecimalProp(INN, 999999999999, u"INN"_s), 6);
    return Send(frame);
  });
}

int TFiscalPrinter::GetFMRecordsSum() {
  return Guarded([&] { return Send(Frame(0x62).Password().Byte(TypeOfSumOfEntriesFM ? 1 : 0)); });
}
int TFiscalPrinter::FiscalReportForDatesRange() {
  return Guarded([&] { return Send(Frame(0x66).Password().Byte(GetReportType()).Bytes(DateRange(*this))); });
}
int TFiscalPrinter::FiscalReportForSessionRange() {
  return Guarded([&] {
    return Send(Frame(0x67)
                    .Password()
                    .Byte(GetReportType())
                    .Word(GetFirstSessionNumber())
                    .Word(GetLastSessionNumber()));
  });
}
int TFiscalPrinter::GetFiscalizationParameters() {
  return Guarded([&] {
    CheckIntProp(u"RegistrationNumber"_s, RegistrationNumber, 0, 255);
    return Send(Frame(0x69).Password().Byte(RegistrationNumber));
  });
}
int TFiscalPrinter::CheckFM() {
  return Guarded([&] {
    CheckIntProp(u"CheckingType"_s, CheckingType, 0, 4);
    return Send(Frame(0x6A).Password().Byte(CheckingType));
  });
}

int TFiscalPrinter::SetSerialNumber() {
  return Guarded([&] {
    if (Cap(CapFN)) {
      FECode = 0xF5;
      QString text = SerialNumber.left(16);
      text = QString(16 - text.size(), u'0') + text;
      return Send(Frame(0xFE, 0xF5).Bytes(ToAnsi(text)));
    }
    const int64_t number = GetSerialNumber();
    CheckIntProp(u"SerialNumber"_s, number, 0, 99999999);
    return Send(Frame(0x60).Password().Int(number, 4));
  });
}

int TFiscalPrinter::EKLZDepartmentReportInDatesRange() {
  return Guarded([&] {
    return Send(Frame(0xA0).Password().Byte(GetReportType()).Byte(GetDepartment()).Bytes(DateRange(*this)));
  });
}
int TFiscalPrinter::EKLZDepartmentReportInSessionsRange() {
  return Guarded([&] {
    return Send(Frame(0xA1)
                    .Password()
                    .Byte(GetReportType())
                    .Byte(GetDepartment())
                    .Word(GetFirstSessionNumber())
                    .Word(GetLastSessionNumber()));
  });
}
int TFiscalPrinter::EKLZSessionReportInDatesRange() {
  return Guarded([&] { return Send(Frame(0xA2).Password().Byte(GetReportType()).Bytes(DateRange(*this))); });
}
int TFiscalPrinter::EKLZSessionReportInSessionsRange() {
  return Guarded([&] {
    return Send(Frame(0xA3)
                    .Password()
                    .Byte(GetReportType())
                    .Word(GetFirstSessionNumber())
                    .Word(GetLastSessionNumber()));
  });
}
int TFiscalPrinter::ReadEKLZSessionTotal() {
  return Guarded([&] { return Send(Frame(0xA4).Password().Word(SessionNumber & 0xFFFF)); });
}
int TFiscalPrinter::ReadEKLZDocumentOnKPK() {
  return Guarded([&] {
    if (!ValidKPKNumber()) InvalidProp(u"KPKNumber");
    return Send(Frame(0xA5).Password().Int(KPKNumber, 4));
  });
}
int TFiscalPrinter::EKLZJournalOnSessionNumber() {
  return Guarded([&] { return Send(Frame(0xA6).Password().Word(SessionNumber & 0xFFFF)); });
}
int TFiscalPrinter::GetEKLZJournal() {
  return Guarded([&] { return Send(Frame(0xB4).Password().Word(SessionNumber & 0xFFFF)); });
}
int TFiscalPrinter::GetEKLZDocument() {
  return Guarded([&] {
    if (!ValidKPKNumber()) InvalidProp(u"KPKNumber");
    return Send(Frame(0xB5).Password().Int(KPKNumber, 4));
  });
}
int TFiscalPrinter::GetEKLZDepartmentReportInDatesRange() {
  return Guarded([&] {
    return Send(Frame(0xB6).Password().Byte(GetReportType()).Byte(GetDepartment()).Bytes(DateRange(*this)));
  });
}
int TFiscalPrinter::GetEKLZDepartmentReportInSessionsRange() {
  return Guarded([&] {
    return Send(Frame(0xB7)
                    .Password()
                    .Byte(GetReportType())
                    .Byte(GetDepartment())
                    .Word(GetFirstSessionNumber())
                    .Word(GetLastSessionNumber()));
  });
}
int TFiscalPrinter::GetEKLZSessionReportInDatesRange() {
  return Guarded([&] { return Send(Frame(0xB8).Password().Byte(GetReportType()).Bytes(DateRange(*this))); });
}
int TFiscalPrinter::GetEKLZSessionReportInSessionsRange() {
  return Guarded([&] {
    return Send(Frame(0xB9)
                    .Password()
                    .Byte(GetReportType())
                    .Word(GetFirstSessionNumber())
                    .Word(GetLastSessionNumber()));
  });
}
int TFiscalPrinter::GetEKLZSessionTotal() {
  return Guarded([&] { return Send(Frame(0xBA).Password().Word(SessionNumber & 0xFFFF)); });
}
int TFiscalPrinter::SetEKLZResultCode() {
  return Guarded([&] {
    CheckIntProp(u"EKLZResultCode"_s, EKLZResultCode, 0, 255);
    return Send(Frame(0xBC).Password().Byte(EKLZResultCode));
  });
}
int TFiscalPrinter::ReadEKLZActivizationParams() {
  return Guarded([&] {
    CheckIntProp(u"RegistrationNumber"_s, RegistrationNumber, 1, 255);
    return Send(Frame(0xCD).Password().Byte(RegistrationNumber));
  });
}

int TFiscalPrinter::MFPSetCustomerCode() {
  return Guarded([&] { return Send(Frame(0xE9).Password().Byte(GetCustomerCode())); });
}
int TFiscalPrinter::MFPPrepareActivization() {
  return Guarded(
      [&] { return Send(Frame(0xEB).Password().Int(DecimalProp(INN, 99999999999999, u"INN"_s), 6)); });
}
int TFiscalPrinter::MFPSetPermitActivizationCode() {
  return Guarded([&] {
    const int32_t code = GetPermitActivizatonCode();
    QByteArray bcd;
    for (int shift : {4, 2, 0}) {
      const int pair = static_cast<int>(code / static_cast<int32_t>(std::pow(10, shift))) % 100;
      bcd += static_cast<char>(((pair / 10) << 4) | (pair % 10));
    }
    return Send(Frame(0xEC).Password().Bytes(bcd));
  });
}
int TFiscalPrinter::MFPActivization() {
  return Guarded([&] {
    return Send(Frame(0xED)
                    .Password()
                    .Int(DecimalProp(INN, 99999999999999, u"INN"_s), 6)
                    .Int(DecimalProp(RNM, 99999999999999, u"RNM"_s), 6));
  });
}
int TFiscalPrinter::GetShortReportInSessionRange() {
  return Guarded([&] {
    CheckIntProp(u"FirstSessionNumber"_s, FirstSessionNumber, 0, 9999);
    CheckIntProp(u"LastSessionNumber"_s, LastSessionNumber, 0, 9999);
    return Send(Frame(0xD2).Password().Word(FirstSessionNumber).Word(LastSessionNumber));
  });
}
int TFiscalPrinter::GetShortReportInDatesRange() {
  return Guarded([&] {
    // Bytes that make no date read as the empty date, whose year is before any the device keeps.
    const auto valid = [](uint8_t day, uint8_t month, uint8_t year) {
      return DateTime::TryMake({.year = 2000 + year, .month = month, .day = day}).has_value();
    };
    if (!valid(FFirstSessionDay, FFirstSessionMonth, FFirstSessionYear)) InvalidProp(u"FirstSessionDate");
    if (!valid(FLastSessionDay, FLastSessionMonth, FLastSessionYear)) InvalidProp(u"LastSessionDate");
    return Send(Frame(0xD3).Password().Bytes(DateRange(*this)));
  });
}
int TFiscalPrinter::MasterPayAddTextBlock() {
  return Guarded([&] {
    if (TextBlockNumber < 0 || TextBlockNumber > 255) {
      RaiseError(kInvalidProperty,
                 Format(u"%s TextBlockNumber (%d).", GetRes(u"Неверное значение свойства"), TextBlockNumber));
    }
    if (TextBlock.size() >= 256) {
      RaiseError(kInvalidProperty, Format(u"%s %s", GetRes(u"Неверное значение свойства"), u"TextBlock."));
    }
    return Send(Frame(0xD9).Password().Byte(TextBlockNumber).Bytes(ToAnsi(TextBlock)));
  });
}
int TFiscalPrinter::MasterPayCreateMac() {
  return Guarded([&] { return Send(Frame(0xDA).Password().Byte(TextBlockNumber & 0xFF)); });
}

}  // namespace tillon::driver
