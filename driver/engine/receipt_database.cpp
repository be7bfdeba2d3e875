// The receipt journal read back: a receipt found by its fiscal document number, the receipts of a
// session one by one, and a stored receipt printed again with its QR code.
#include <QRegularExpression>

#include "driver/common/driver_error.h"
#include "driver/common/module_files.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/storage_type.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"

namespace tillon::driver {
namespace {

constexpr int32_t kFileNotFound = -40;
constexpr int32_t kDocumentNotFound = -41;
constexpr char16_t kReceiptJournalKey[] = u"\\SOFTWARE\\KorvelT\\Fiskora\\DBPlugin";

// The folder of the receipt-journal plug-in's database files: its setting when not empty, else
// "Documents/DB/" among the driver's written files. A setting that cannot be read is logged and
// the default kept.
QString ReceiptJournalFolder(const TLogger& logger) {
  QString folder = JoinPath(ModuleDataFolder(GetModulePath()), u"Documents/DB/");
  try {
    folder = GetModuleDataPath(u"Documents/DB") + u'/';
    if (const auto key = ReadRegistry(GetStorageRoot(), kReceiptJournalKey)) {
      if (key->Has(u"FilePathDB")) {
        const auto value = key->Text(u"FilePathDB");
        if (!value) throw Error(u"Invalid data type for 'FilePathDB'"_s);
        if (!value->isEmpty()) folder = *value;  // an emptied folder is the default one, as the journal's
      }
    }
  } catch (const std::exception& error) {
    logger.Error(u"Ошибка чтения параметров: "_s + ErrorText(error));
  }
  return folder;
}

// The calculation sign of a stored receipt's type; nothing for a document that is not a receipt.
std::optional<int> SignOfReceiptType(int32_t type) {
  static constexpr int kSigns[] = {1, 3, 2, 4};  // income, income return, expense, expense return
  if (type >= 1 && type <= 4) return kSigns[type - 1];
  if (type >= 101 && type <= 104) return kSigns[type - 101];
  return std::nullopt;
}

}  // namespace

int TFiscalPrinter::GetDBFileName(QString& FileName) {
  if (SerialNumber.isEmpty()) {
    if (const int rc = FNGetSerial(); rc != 0) return rc;
  }
  // The number becomes part of a path: a separator in it would lead the file out of its folder.
  if (SerialNumber.contains(u'\\') || SerialNumber.contains(u'/')) return InvalidParam(u"SerialNumber"_s);
  const QString serial = SerialNumber.left(16).rightJustified(16, u'0');
  QString folder = DBFilePath.isEmpty() ? ReceiptJournalFolder(FLogger) : DBFilePath;
  if (!folder.endsWith(u'\\')) folder += u'\\';
  FileName = folder + u"FS" + serial + u".db";
  return 0;
}

void TFiscalPrinter::DBRecToDriver(const TReceiptDBRec& Rec) {
  StringForPrinting = Rec.RecText;
  FiscalSign = static_cast<int32_t>(Rec.FiscalSign);
  FECRDate = Rec.RecDateTime.Date().ToDays();
  FECRTime = Rec.RecDateTime.Time().ToDays();
  SessionNumber = static_cast<uint16_t>(Rec.SessionNumber);
  DBDocType = Rec.RecType;
  DocumentNumber = static_cast<int32_t>(Rec.FDNumber);
  Summ1 = Rec.Summ;
}

int TFiscalPrinter::DBFindDocument() {
  return Guarded([&] {
    ClearResult();
    QString file;
    if (const int rc = GetDBFileName(file); rc != 0) return rc;
    if (!FileExists(file)) {
      ResultCode = kFileNotFound;
      ResultCodeDescription = Format(u"%s %s", GetRes(u"Файл не найден"), file);
      return ResultCode;
    }
    TRecDB db;
    db.SetFileName(file);
    const TReceiptDBRec rec = db.FindReceipt(static_cast<uint32_t>(DocumentNumber));
    if (!rec.IsFound) {
      ResultCode = kDocumentNotFound;
      ResultCodeDescription = GetRes(u"Документ не найден");
      return ResultCode;
    }
    DBRecToDriver(rec);
    return 0;
  });
}

int TFiscalPrinter::DBPrintReceiptText() {
  static const QRegularExpression kLineBreak(u"\r\n|\n|\r"_s);
  const QStringList lines = StringForPrinting.split(kLineBreak);
  // A text that ends with its line break has no line after it to print.
  const qsizetype count = lines.size() - (lines.size() > 1 && lines.back().isEmpty() ? 1 : 0);
  QString whole;
  for (qsizetype i = 0; i < count; ++i) {
    StringForPrinting = lines[i];
    if (const int rc = PrintStringWithWrap(); rc != 0) return rc;
    whole += lines[i] + u"\r\n";
  }
  StringForPrinting = whole;
  return 0;
}

int TFiscalPrinter::DBPrintDocument() {
  return Guarded([&] {
    if (const int rc = DBFindDocument(); rc != 0) return rc;
    if (const int rc = DBPrintReceiptText(); rc != 0) return rc;
    if (const std::optional<int> sign = SignOfReceiptType(DBDocType)) {
      if (const int rc = FNGetSerial(); rc != 0) return rc;
      BarcodeType = 3;
      BarCode = MakeFiscalQR(SerialNumber, QString::number(DocumentNumber), GetFiscalSignAsString(), *sign,
                             Summ1, DateTime::FromDays(FECRDate + FECRTime));
      BarcodeParameter1 = 0, BarcodeParameter2 = 0, BarcodeParameter3 = 5;
      BarcodeParameter4 = 0, BarcodeParameter5 = 2, BarcodeAlignment = 0;
      if (const int rc = LoadAndPrint2DBarcode(); rc != 0) return rc;
    }
    return FinishDocument();
  });
}

int TFiscalPrinter::DBQueryDocumentsInSession() {
  return Guarded([&] {
    QString file;
    if (const int rc = GetDBFileName(file); rc != 0) return rc;
    if (!FileExists(file)) {
      ResultCode = kFileNotFound;
      ResultCodeDescription = Format(u"%s %s", GetRes(u"Файл не найден"), file);
      return ResultCode;
    }
    FDB->SetFileName(file);
    FDB->StartSessionRequest(SessionNumber);
    return ClearResult();
  });
}

int TFiscalPrinter::DBGetNextDocument() {
  return Guarded([&] {
    ClearResult();
    const TReceiptDBRec rec = FDB->GetNextDocument();
    if (!rec.IsFound) {
      ResultCode = kDocumentNotFound;
      ResultCodeDescription = GetRes(u"Документ не найден");
      return ResultCode;
    }
    DBRecToDriver(rec);
    return 0;
  });
}

int TFiscalPrinter::DBPrintNextDocument() {
  return Guarded([&] {
    if (const int rc = DBGetNextDocument(); rc != 0) return rc;
    return DBPrintReceiptText();
  });
}

}  // namespace tillon::driver
