// The fiscal drive seen from the engine: its status and identity, its counters, the document search,
// the documents and registration reports read as TLV, the drive's data buffer and notifications, a
// document as text, on paper and as its QR text, and the archive of all documents.
//
// Every command here is 0xFF, a sub-code, the operator password and the request fields (those with
// no fields are rows of password_command_rows.inc); the answers are decoded by the decoders at the
// end of this file, each a row of answer_decoder_rows.inc.
#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/answer_fields.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/fn_report.h"
#include "driver/model/tlv_parser.h"
#include "driver/model/tlv_tags.h"
#include "platform/core/code_page.h"
#include "platform/core/date_time.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver {

using namespace answer_fields;

namespace {

constexpr int kLinkLost = -1;
constexpr int kEndOfData = 8;  // the drive has no more data of the document
constexpr uint16_t kWholeReport = 0xFFFF;

QStringList SplitLines(const QString& text) {
  QString unified = text;
  unified.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
  QStringList lines = unified.split(u'\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

TFrame TFiscalPrinter::FNFrame(uint8_t SubCode) { return std::move(Frame(0xFF, SubCode).Password()); }

int TFiscalPrinter::FNGetFiscalizationResult2() {
  return Guarded([&] {
    FLogger.Debug(u"FNGetFiscalizationResult2");
    return SimpleSendCommand(FNFrame(0x09).Data());
  });
}

int TFiscalPrinter::FNFindDocument() {
  return Guarded([&] {
    // The sums of the document are decoded with the money factor, which may itself be asked of
    // the device and overwrite the document number on the way.
    const int32_t number = DocumentNumber;
    GetSummFactor();
    DocumentNumber = number;
    return Send(FNFrame(0x0A).Int(static_cast<uint32_t>(number), 4));
  });
}

int TFiscalPrinter::FNRequestRegistrationTLV() {
  return Guarded([&] {
    CheckIntProp(u"RegistrationNumber"_s, RegistrationNumber, 0, 255);
    CheckIntProp(u"TagNumber"_s, TagNumber, 0, 65535);
    return Send(FNFrame(0x0E).Byte(RegistrationNumber).Word(TagNumber));
  });
}

int TFiscalPrinter::FNReadBufferDataBlock() {
  return Guarded([&] { return Send(FNFrame(0x31).Word(DataBlockNumber).Byte(DataLength)); });
}
int TFiscalPrinter::FNStartWriteBufferData() {
  return Guarded([&] { return Send(FNFrame(0x32).Word(DataLength)); });
}
int TFiscalPrinter::FNWriteBufferDataBlock() {
  return Guarded([&] { return Send(FNFrame(0x33).Word(DataBlockNumber).Byte(DataLength).Bytes(DataBlock)); });
}
int TFiscalPrinter::FNRequestFiscalDocumentTLV() {
  return Guarded([&] { return Send(FNFrame(0x3A).Int(static_cast<uint32_t>(DocumentNumber), 4)); });
}
int TFiscalPrinter::FNGetOFDTicketByDocNumber() {
  return Guarded([&] { return Send(FNFrame(0x3C).Int(static_cast<uint32_t>(DocumentNumber), 4)); });
}
int TFiscalPrinter::FNGetFiscalizationResultByNumber() {
  return Guarded([&] { return Send(FNFrame(0x4C).Byte(RegistrationNumber)); });
}
int TFiscalPrinter::FNConfirmNotificationRead() {
  return Guarded(
      [&] { return Send(FNFrame(0x73).Int(static_cast<uint32_t>(NotificationNumber), 4).Word(CheckSum)); });
}

// One block of the document requested last, tried again after a lost link, three times in all.
int TFiscalPrinter::ReadTLVBlock() {
  int rc = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    rc = FNReadFiscalDocumentTLV();
    if (rc != kLinkLost) break;
  }
  return rc;
}

int TFiscalPrinter::ReadFiscalDocumentTLV(QByteArray& Data) {
  Data.clear();
  int rc = 0;
  for (;;) {
    rc = ReadTLVBlock();
    if (rc != 0 || TLVData.isEmpty()) break;
    Data += ToAnsi(TLVData);
  }
  // A lost link leaves the document incomplete, and half a document is none; a device error (8
  // at the end of the data) keeps what was read.
  if (rc < 0) Data.clear();
  return rc;
}

int TFiscalPrinter::FNInterruptFiscalDocumentReading() {
  int rc = 0;
  for (;;) {
    rc = ReadTLVBlock();
    if (rc != 0 || TLVData.isEmpty()) return rc;
  }
}

int TFiscalPrinter::ReadFNTicket(int32_t Number, TFNTicketRec& Ticket) {
  Ticket = {};
  DocumentNumber = Number;
  const int rc = FNGetOFDTicketByDocNumber();
  if (rc != 0) return rc;
  Ticket.Data = ToAnsi(DocumentData);
  Ticket.Date = DateTime::FromDays(FECRDate + FECRTime);
  Ticket.DocumentMac = FiscalSignOFD;
  Ticket.DocumentNum = static_cast<uint32_t>(Number);
  return 0;
}

int TFiscalPrinter::ReadFNDocument(int32_t Number, bool ReadTicket, TFNDocumentRec& Doc) {
  Doc = {};
  Doc.DocumentNumber = static_cast<uint32_t>(Number);
  DocumentNumber = Number;
  int rc = FNRequestFiscalDocumentTLV();
  if (rc != 0) return rc;
  Doc.DocumentType = static_cast<uint32_t>(DocumentType);
  Doc.DataLength = static_cast<uint32_t>(DataLength);
  rc = ReadFiscalDocumentTLV(Doc.Data);
  if (rc < 0) return rc;
  // A ticket the drive does not have leaves it empty; a ticket lost with the link fails the read.
  if (ReadTicket) {
    rc = ReadFNTicket(Number, Doc.Ticket);
    if (rc < 0) return rc;
  }
  return 0;
}

void TFiscalPrinter::ReadFiscalizationParams(QByteArray& Data) {
  Check(FNGetExpirationTime());
  TagNumber = kWholeReport;
  Check(FNRequestRegistrationTLV());
  // The whole report comes in blocks; the request's own answer carries none of it, and the last
  // block read stays in TLVData, so the report is the blocks alone.
  QByteArray blocks;
  const int rc = ReadFiscalDocumentTLV(blocks);
  if (rc < 0) Check(rc);
  Data = blocks;
}

int TFiscalPrinter::FNGetDocumentAsString() {
  return Guarded([&] {
    StringForPrinting.clear();
    if (const int rc = FNFindDocument(); rc != 0) return rc;
    const QString tax = FECRDate >= DateTime::Make(2019, 1, 1).ToDays() ? u"20"_s : u"18"_s;
    FLogger.Debug(u"TAX value = "_s + tax);
    TTLVParser parser;
    parser.SetTaxValue(tax);
    parser.SetShowTagNumbers(ShowTagNumber);
    int rc = 0;
    if (RequestDocumentType != 0) {
      TagNumber = kWholeReport;
      rc = FNRequestRegistrationTLV();
    } else {
      rc = FNRequestFiscalDocumentTLV();
    }
    if (rc != 0) return rc;
    if (RequestDocumentType == 0) StringForPrinting = TLVDocTypeToStr(DocumentType) + u"\r\n"_s;
    QString hex;
    for (;;) {
      rc = FNReadFiscalDocumentTLV();
      if (rc == kEndOfData) {
        ClearResult();
        break;
      }
      if (rc != 0) return rc;
      if (TLVData.isEmpty()) break;
      hex += StrToHex(ToAnsi(TLVData));
    }
    StringForPrinting += parser.ParseTLVAsHex(hex);
    return 0;
  });
}

int TFiscalPrinter::FNPrintDocument() {
  return Guarded([&] {
    if (const int rc = FNGetDocumentAsString(); rc != 0) return rc;
    const QStringList lines = SplitLines(StringForPrinting);
    const bool delayed = DelayedPrint;
    const ScopeGuard restore([&] {
      DelayedPrint = delayed;
      StringForPrinting.clear();
      for (const QString& line : lines) StringForPrinting += line + u"\r\n"_s;
    });
    for (const QString& line : lines) {
      DelayedPrint = false;
      StringForPrinting = line;
      if (const int rc = PrintStringWithWrap(); rc != 0) return rc;
    }
    DelayedPrint = true;
    FinishDocumentMode = 0;
    return FinishDocument();
  });
}

int TFiscalPrinter::FNReadFiscalBarcode() {
  return Guarded([&] {
    const int32_t number = DocumentNumber;
    // The status answer carries the drive's own number: "fn=" is the drive's, never the register's.
    if (const int rc = FNGetStatus(); rc != 0) return rc;
    const QString drive = SerialNumber;
    DocumentNumber = number;
    if (const int rc = FNFindDocument(); rc != 0) return rc;
    if (DocumentType != 3) InvalidProp(Format(u"DocumentType (%d)", DocumentType));
    BarCode = MakeFiscalQR(drive, QString::number(DocumentNumber), GetFiscalSignAsString(), OperationType,
                           Summ1, DateTime::FromDays(FECRDate + FECRTime));
    return 0;
  });
}

int TFiscalPrinter::FNPrintOperatorConfirm() {
  return Guarded([&] {
    // The model's own table number, read as it stands.
    const auto table = static_cast<int32_t>(GetPrinterModel().GetParamValue(FSTableNumber).ToInt());
    const auto read = [&](int32_t field) {
      TableNumber = table;
      RowNumber = 1;
      FieldNumber = field;
      Check(ReadTable());
      return ValueOfFieldString;
    };
    const QString ofd_inn = read(12);
    const QString drive = read(4);
    if (const int rc = FNGetOFDTicketByDocNumber(); rc != 0) return rc;
    const QString lines[] = {
        u"ПОДТВЕРЖДЕНИЕ"_s,
        u"ИНН ОФД: "_s + ofd_inn,
        u"ФПО: "_s + StrToHex(ToAnsi(FiscalSignOFD)),
        u"ФН: "_s + drive,
        u"ФД: "_s + QString::number(DocumentNumber),
        u"ДАТА: "_s + DateTime::FromDays(FECRDate + FECRTime).Format(u"dd.mm.yyyy hh:nn:ss"),
    };
    for (const QString& line : lines) {
      StringForPrinting = line;
      if (const int rc = PrintStringWithWrap(); rc != 0) return rc;
    }
    FinishDocumentMode = 0;
    return FinishDocument();
  });
}

int TFiscalPrinter::FNBeginReadArchive() {
  return Guarded([&] {
    ClearResult();
    FFNReport.Clear();
    FFNReport.Header().Signature = TFNReport::kSignature;
    FFNReport.Header().DocNumber = 0;
    FReadTicket = true;
    TFNDocumentRec report;
    report.DocumentType = 1;
    ReadFiscalizationParams(report.Data);
    report.DataLength = static_cast<uint32_t>(report.Data.size());
    FFNReport.Add(report);
    // The report's blocks end with the drive's "no more data", which is no failure of the start.
    return ClearResult();
  });
}

int TFiscalPrinter::FNReadArchiveItem() {
  return Guarded([&] {
    ClearResult();
    TFNDocumentRec doc;
    const int rc = ReadFNDocument(DocumentNumber, FReadTicket, doc);
    // A lost link is the caller's to know: the document was not read, and nothing is added.
    if (rc < 0) Check(rc);
    if (doc.DataLength == 0) return 0;  // the device refused: its code stays in ResultCode
    if (doc.Ticket.Data.isEmpty()) FReadTicket = false;
    FFNReport.Add(doc);
    TFNDocuments& documents = FFNReport.Documents();
    if (documents.Count() == 2 && documents.Items(1).Data().Data == documents.Items(0).Data().Data) {
      documents.RemoveLast();
    }
    // The document is in the archive: the drive's "no more data" at its end, or a ticket it does
    // not have, is no failure of the item, and a caller that reads on while ResultCode is 0 must not
    // stop here.
    return ClearResult();
  });
}

int TFiscalPrinter::FNSaveArchive() {
  return Guarded([&] {
    ClearResult();
    FFNReport.ParseDocuments();
    std::unique_ptr<TFNReportWriter> writer;
    switch (FNArchiveType) {
      case 0: writer = std::make_unique<TFNReportBinWriter>(); break;
      case 1: writer = std::make_unique<TFNReportTextWriter>(); break;
      default: InvalidProp(u"FNArchiveType");
    }
    writer->SaveToFile(FFNReport, {.FileName = FileName, .Only1162 = MarkingOnly, .IncludeCRC = true});
    return 0;
  });
}

int TFiscalPrinter::ReadFFDVersion() {
  return Guarded([&] {
    ModelParamNumber = 32;
    Check(ReadModelParamValue());
    const int32_t model = ModelParamValue.ToInt();
    if (model == 152) return static_cast<int>(ReadTableInt(17, 1, 17));
    if (model == 19) return static_cast<int>(ReadTableInt(10, 1, 4));
    if (IsModelType2(model)) return static_cast<int>(ReadTableInt(10, 1, 29));
    return static_cast<int>(ReadTableInt(17, 1, 17));
  });
}

// Decoders of the answers above.

void TFiscalPrinter::DecodeFF02(const QByteArray& Data) {
  CheckMinLength(Data.size(), 16);
  SerialNumber = FromAnsi(Data.left(16));
}

void TFiscalPrinter::DecodeFF03(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FECRDate = Ymd(Data, 0);
  FreeRegistration = At(Data, 3);
  RegistrationNumber = At(Data, 4);
}

void TFiscalPrinter::DecodeFF0E(const QByteArray& Data) {
  TLVData = TagNumber == kWholeReport ? QString() : FromAnsi(Data);
}

void TFiscalPrinter::DecodeFF30(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  DataLength = static_cast<int32_t>(Bin(Data, 0, 2));
  DataBlockSize = At(Data, 2);
}

void TFiscalPrinter::DecodeFF31(const QByteArray& Data) { DataBlock = Data; }

void TFiscalPrinter::DecodeFF32(const QByteArray& Data) {
  CheckMinLength(Data.size(), 1);
  DataBlockSize = At(Data, 0);
}

void TFiscalPrinter::DecodeFF39(const QByteArray& Data) {
  CheckMinLength(Data.size(), 13);
  InfoExchangeStatus = At(Data, 0);
  MessageState = At(Data, 1);
  MessageCount = static_cast<int32_t>(Bin(Data, 2, 2));
  DocumentNumber = static_cast<int32_t>(Bin(Data, 4, 4));
  DecodeDataTime(Data.mid(8));
}

void TFiscalPrinter::DecodeFF3A(const QByteArray& Data) {
  CheckMinLength(Data.size(), 4);
  DocumentType = static_cast<int32_t>(Bin(Data, 0, 2));
  DataLength = static_cast<int32_t>(Bin(Data, 2, 2));
}

void TFiscalPrinter::DecodeFF3B(const QByteArray& Data) { TLVData = FromAnsi(Data); }

void TFiscalPrinter::DecodeFF3C(const QByteArray& Data) {
  DocumentData = FromAnsi(Data);
  CheckMinLength(Data.size(), 27);
  DecodeDataTime(Data);
  FiscalSignOFD = FromAnsi(Data.mid(5, 18));
  DocumentNumber = static_cast<int32_t>(Bin(Data, 23, 4));
}

void TFiscalPrinter::DecodeFF3F(const QByteArray& Data) {
  CheckMinLength(Data.size(), 2);
  DocumentCount = static_cast<int32_t>(Bin(Data, 0, 2));
}

void TFiscalPrinter::DecodeFF40(const QByteArray& Data) {
  CheckMinLength(Data.size(), 5);
  FNSessionState = At(Data, 0);
  SessionNumber = static_cast<uint16_t>(Bin(Data, 1, 2));
  ReceiptNumber = static_cast<int32_t>(Bin(Data, 3, 2));
}

void TFiscalPrinter::DecodeFF63(const QByteArray& Data) {
  CheckMinLength(Data.size(), 8);
  FN5YearResource = static_cast<int32_t>(Bin(Data, 0, 4));
  FN30DayResource = static_cast<int32_t>(Bin(Data, 4, 4));
  FNMarkingFillPercentage = Data.size() >= 9 ? At(Data, 8) : -1;
}

void TFiscalPrinter::DecodeFF71(const QByteArray& Data) {
  CheckMinLength(Data.size(), 8);
  NotificationCount = static_cast<int32_t>(Bin(Data, 0, 2));
  NotificationNumber = static_cast<int32_t>(Bin(Data, 2, 4));
  NotificationSize = static_cast<int32_t>(Bin(Data, 6, 2));
}

void TFiscalPrinter::DecodeFF72(const QByteArray& Data) {
  CheckMinLength(Data.size(), 10);
  NotificationNumber = static_cast<int32_t>(Bin(Data, 0, 4));
  NotificationSize = static_cast<int32_t>(Bin(Data, 4, 2));
  DataOffset = static_cast<int32_t>(Bin(Data, 6, 2));
  DataBlockSize = static_cast<int32_t>(Bin(Data, 8, 2));
  if (DataBlockSize > 0) DataBlock = Data.mid(10, DataBlockSize);
}

}  // namespace tillon::driver
