// Receipts through the register's fiscal drive: a line with the drive's own fields, the closing
// with sixteen kinds of payment and six tax sums, the drive's document cancelled, the start of a
// shift's closing, a correction receipt with its sums; the cash registers; and the tables that a
// register of this kind carries beside the basic ones (operators, the document format, the fiscal
// data, the automat's number).
#include "platform/core/code_page.h"
#include "stands/register/fiscal_register.h"
#include "stands/register/register_request.h"

namespace tillon::stand {
namespace {

constexpr uint16_t kFFDTable = 17;
constexpr int kFFDField = 17;
constexpr uint16_t kSecondFFDTable = 10;
constexpr int kSecondFFDField = 29;
constexpr uint8_t kNoDocument = 0x08;
constexpr uint64_t kNotGiven = 0xFF'FFFF'FFFF;  // a five-byte sum of all ones

QByteArray Le(uint64_t value, int size) {
  QByteArray bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

QByteArray Tlv(uint16_t tag, const QByteArray& value) {
  return Le(tag, 2) + Le(static_cast<uint64_t>(value.size()), 2) + value;
}

QByteArray Vln(uint16_t tag, uint64_t value) {
  QByteArray bytes;
  do {
    bytes += static_cast<char>(value & 0xFF);
    value >>= 8;
  } while (value != 0);
  return Tlv(tag, bytes);
}

QString Money(int64_t kopecks) {
  return QString::number(kopecks / 100) + u'.' +
         QString::number(std::abs(kopecks % 100)).rightJustified(2, u'0');
}

// A single bit of six: one tax rate, or one taxation system.
bool OneBitOfSix(uint8_t bits) { return bits != 0 && (bits & (bits - 1)) == 0 && bits < 0x40; }

}  // namespace

void FiscalRegister::SetUpRegisterTables() {
  auto number = [](QString name, uint8_t size, int64_t max, int64_t value) {
    return Field{std::move(name), false, size, 0, max, Le(static_cast<uint64_t>(value), size)};
  };
  auto text = [](QString name, uint8_t size, const QString& value) {
    QByteArray bytes = ToAnsi(value).left(size);
    bytes.append(size - bytes.size(), '\0');
    return Field{std::move(name), true, size, 0, 0, bytes};
  };

  // Table 1 goes on to the switch of tax calculation by the register (field 14).
  auto& type_and_mode = tables_[1].cells[0];
  while (type_and_mode.size() < 13) type_and_mode.push_back(number(u"Резерв"_s, 1, 255, 0));
  type_and_mode.push_back(number(u"Начисление налогов"_s, 1, 1, 0));

  // Operators 1 to 28, then the administrator (29) and the system administrator (30).
  Table& operators = tables_[2];
  operators.rows = 30;
  for (int row = static_cast<int>(operators.cells.size()) + 1; row <= 30; ++row) {
    const QString name = row == 29   ? u"АДМИНИСТРАТОР"_s
                         : row == 30 ? u"СИСТЕМНЫЙ АДМИНИСТРАТОР"_s
                                     : u"Кассир "_s + QString::number(row);
    operators.cells.push_back({number(u"Пароль"_s, 4, 99999999, row), text(u"Имя"_s, 21, name)});
  }

  // The names of the payment types, cash first; 16 in all, as the register keeps them.
  Table& payments = tables_[5];
  payments.name = u"Наименования типов оплаты"_s;
  payments.rows = 16;
  for (const QString& name : {u"НАЛИЧНЫМИ"_s, u"КРЕДИТОМ"_s, u"ТАРОЙ"_s, u"ПЛАТ. КАРТОЙ"_s}) {
    payments.cells.push_back({text(u"Наименование"_s, 64, name)});
  }
  for (int row = 5; row <= 16; ++row)
    payments.cells.push_back({text(u"Наименование"_s, 64, u"ОПЛАТА "_s + QString::number(row))});

  // The tax rates with the names printed under a line, and the departments' names.
  Table& taxes = tables_[6];
  taxes.name = u"Налоговые ставки"_s;
  taxes.rows = 6;
  const int rates[] = {2000, 1000, 0, 0, 2000, 1000};
  const QString tax_names[] = {u"НДС 20%"_s, u"НДС 10%"_s,    u"НДС 0%"_s,
                               u"БЕЗ НДС"_s, u"НДС 20/120"_s, u"НДС 10/110"_s};
  for (int row = 0; row < 6; ++row) {
    taxes.cells.push_back(
        {number(u"Ставка"_s, 2, 9999, rates[row]), text(u"Наименование"_s, 64, tax_names[row])});
  }
  Table& departments = tables_[7];
  departments.name = u"Наименования отделов"_s;
  departments.rows = 16;
  for (int row = 1; row <= 16; ++row) {
    departments.cells.push_back({text(u"Наименование"_s, 64, u"ОТДЕЛ "_s + QString::number(row))});
  }

  std::vector<Field> regional(kFFDField, number(u"Резерв"_s, 1, 255, 0));
  regional[6] = number(u"Не печатать документ"_s, 1, 1, 0);
  regional[kFFDField - 1] = number(u"Версия ФФД"_s, 1, 4, 4);
  tables_[kFFDTable] = {u"Региональные настройки"_s, 1, {regional}};
  if (family_ == ModelFamily::kSecond) {
    // The second family keeps the format of its documents in table 10 as well, field 29.
    std::vector<Field> drive_settings(kSecondFFDField, number(u"Резерв"_s, 1, 255, 0));
    drive_settings[kSecondFFDField - 1] = number(u"Версия ФФД"_s, 1, 4, 4);
    tables_[kSecondFFDTable] = {u"Параметры ФН"_s, 1, {drive_settings}};
  }

  std::vector<Field> fiscal(22, number(u"Резерв"_s, 1, 255, 0));
  fiscal[0] = text(u"Заводской номер ККТ"_s, 20, QString::number(serial_).rightJustified(16, u'0'));
  fiscal[1] = text(u"ИНН"_s, 12, QString::number(inn_));
  fiscal[2] = text(u"РНМ"_s, 20, rnm_);
  fiscal[3] = text(u"Заводской номер ФН"_s, 16, drive_number_);
  fiscal[5] = number(u"Режим работы"_s, 1, 255, 0);
  fiscal[6] = text(u"Пользователь"_s, 64, u"ООО \"Ромашка\""_s);
  fiscal[8] = text(u"Адрес расчетов"_s, 64, u"г. Москва, ул. Садовая, 1"_s);
  fiscal[9] = text(u"Наименование ОФД"_s, 64, u"ОФД-Тест"_s);
  fiscal[11] = text(u"ИНН ОФД"_s, 12, u"7700000001"_s);
  fiscal[12] = text(u"Адрес сайта ФНС"_s, 64, u"www.nalog.gov.ru"_s);
  fiscal[13] = text(u"Место расчетов"_s, 64, u"Магазин"_s);
  fiscal[14] = text(u"Адрес отправителя"_s, 64, u"kkt@example.com"_s);
  fiscal[15] = number(u"Признак агента"_s, 1, 255, 0);
  fiscal[20] = number(u"Режим работы расширенный"_s, 1, 255, 0);
  fiscal[21] = number(u"Коды причин изменения"_s, 4, 0xFFFFFFFF, 0);
  tables_[18] = {u"Fiscal storage"_s, 1, {fiscal}};

  tables_[24] = {u"Встраиваемая техника"_s, 1, {{text(u"Номер автомата"_s, 20, {})}}};

  // The network: whether the register reaches the internet through a SOCKS server, and where that
  // server is; and the interface that carries PPP (0 none, 1 RS-232, 3 USB VCOM).
  std::vector<Field> network(18, number(u"Резерв"_s, 1, 255, 0));
  network.push_back(number(u"Использовать SOCKS"_s, 1, 1, 0));
  for (int octet = 1; octet <= 4; ++octet)
    network.push_back(number(u"Адрес SOCKS, байт "_s + QString::number(octet), 1, 255, 0));
  network.push_back(number(u"Порт SOCKS"_s, 2, 65535, 0));
  tables_[16] = {u"Сетевые параметры"_s, 1, {network}};
  tables_[21] = {u"Сетевые интерфейсы"_s, 1, {{number(u"Режим PPP"_s, 1, 3, 0)}}};

  // The receipt's texts: the trailer in rows 1 to 3, the header in rows 12 to 14.
  Table& texts = tables_[4];
  texts = {u"Текст в чеке"_s, 14, {}};
  for (int row = 1; row <= 14; ++row) {
    const QString line = row <= 3    ? u"СПАСИБО ЗА ПОКУПКУ "_s + QString::number(row)
                         : row >= 12 ? u"МАГАЗИН РОМАШКА "_s + QString::number(row - 11)
                                     : QString();
    texts.cells.push_back({text(u"Строка"_s, 40, line)});
  }
}

void FiscalRegister::RecordRegistration(uint8_t work_mode) {
  // The fiscal-data table shows what the drive was last registered with.
  auto& row = tables_[18].cells[0];
  const auto text = [](const QString& value, uint8_t size) {
    QByteArray bytes = ToAnsi(value).left(size);
    bytes.append(size - bytes.size(), '\0');
    return bytes;
  };
  row[1].value = text(QString::number(inn_), row[1].size);
  row[2].value = text(rnm_, row[2].size);
  row[5].value = Le(work_mode, 1);
}

void FiscalRegister::SetDocumentFormat(uint8_t code) {
  tables_[kFFDTable].cells[0][kFFDField - 1].value = Le(code, 1);
  if (const auto second = tables_.find(kSecondFFDTable); second != tables_.end())
    second->second.cells[0][kSecondFFDField - 1].value = Le(code, 1);
}

uint8_t FiscalRegister::FnOperation(Request& request) {
  // The drive numbers its operations 1 sale, 2 return of a sale, 3 purchase, 4 return of a purchase.
  static constexpr int kReceiptType[] = {-1, 0, 2, 1, 3};
  const auto operation = static_cast<size_t>(request.Take(1));
  const uint64_t millionths = request.Take(6);
  const uint64_t price = request.Take(5);
  // The line's sum, all ones when not given, in which case the drive computes it; the tax sum is
  // not kept.
  const uint64_t given_sum = request.Take(5);
  request.Skip(5);
  const auto tax = static_cast<uint8_t>(request.Take(1));  // one bit of the six rates
  request.Skip(1);                                         // department
  const auto method = static_cast<uint8_t>(request.Take(1));
  const auto subject = static_cast<uint8_t>(request.Take(1));
  const QString name = FromAnsi(request.Rest()).section(QChar(0), 0, 0).trimmed();
  if (operation < 1 || operation > 4 || !OneBitOfSix(tax)) return kBadLength;
  if (const uint8_t error = RegisterSaleLine(
          kReceiptType[operation], request.operator_number, (millionths + 500) / 1000, price, name,
          given_sum == kNotGiven ? std::nullopt : std::optional(static_cast<int64_t>(given_sum)));
      error != kOk)
    return error;
  open_.lines.back().payment_method = method;
  open_.lines.back().payment_subject = subject;
  return kOk;
}

uint8_t FiscalRegister::FnCloseReceipt(Request& request) {
  std::array<int64_t, 16> sums{};
  for (int64_t& sum : sums) sum = static_cast<int64_t>(request.Take(5));
  request.Take(1);  // rounding
  std::array<int64_t, 7> taxes{};
  for (size_t i = 1; i <= 6; ++i) taxes[i] = static_cast<int64_t>(request.Take(5));
  const auto tax_system = static_cast<uint8_t>(request.Take(1));
  const QString text = FromAnsi(request.Rest()).section(QChar(0), 0, 0).trimmed();
  if (!receipt_) return kWrongMode;
  if (receipt_->operator_number != request.operator_number) return kOtherOperator;
  if (!OneBitOfSix(tax_system)) return kBadLength;
  std::array<int64_t, 4> paid{sums[0], 0, 0, 0};
  for (size_t i = 1; i < sums.size(); ++i) paid[1] += sums[i];
  receipt_->prepaid = sums[13];  // the fourteenth sum: prepayments set against the receipt
  int64_t change = 0;
  if (const uint8_t error = FinishReceipt(paid, 0, text, change); error != kOk) return error;
  last_receipt_taxes_ = taxes;
  const DriveDocument& document = drive_documents_.back();
  request.Put(static_cast<uint64_t>(change), 5);
  request.Put(document.number, 4);
  request.Put(document.sign, 4);
  return kOk;
}

uint8_t FiscalRegister::FnCancelDocument(Request&) {
  if (receipt_) {
    receipt_.reset();
    pending_code_.reset();
    StartDocument();
    mode_ = 2;
    ++document_number_;
    Print(u"ЧЕК АННУЛИРОВАН"_s);
    return kOk;
  }
  if (!correction_begun_ && !opening_begun_ && !closing_begun_ && !closing_drive_ &&
      registration_report_type_ == 0)
    return kNoDocument;
  correction_begun_ = opening_begun_ = closing_begun_ = closing_drive_ = false;
  registration_report_type_ = 0;
  StartDocument();
  return kOk;
}

uint8_t FiscalRegister::FnBeginOpenSession(Request&) {
  if (receipt_) return kReceiptOpen;
  if (mode_ != 4 || drive_closed_) return kWrongMode;
  opening_begun_ = true;
  return kOk;
}

uint8_t FiscalRegister::FnBeginCloseSession(Request&) {
  if (receipt_) return kReceiptOpen;
  if (mode_ == 4) return kShiftClosed;
  closing_begun_ = true;
  return kOk;
}

uint8_t FiscalRegister::FnBuildCorrection2(Request& request) {
  const auto correction_type = static_cast<uint8_t>(request.Take(1));
  const auto operation = static_cast<uint8_t>(request.Take(1));
  std::array<int64_t, 13> sums{};  // [1] to [12]
  for (size_t i = 1; i <= 12; ++i) sums[i] = static_cast<int64_t>(request.Take(5));
  const auto tax_system = static_cast<uint8_t>(request.Take(1));
  if (!correction_begun_ || receipt_) return kWrongMode;
  if (correction_type > 1 || operation < 1 || operation > 4 || !OneBitOfSix(tax_system)) return kBadLength;
  // The total is what the five kinds of payment bring.
  if (sums[1] != sums[2] + sums[3] + sums[4] + sums[5] + sums[6]) return kBadLength;
  correction_begun_ = false;
  ++receipts_in_shift_;
  // Totals, payments, then the VAT sums (20 %, 10 %, the 0 % and untaxed amounts, 20/120, 10/110).
  static constexpr uint16_t kSumTags[] = {0,    1020, 1031, 1081, 1215, 1216, 1217,
                                          1102, 1103, 1104, 1105, 1106, 1107};
  QByteArray tags = Le(1042, 2) + Le(4, 2) + Le(receipts_in_shift_, 4);
  tags += Le(1054, 2) + Le(1, 2) + Le(operation, 1);
  tags += Le(1173, 2) + Le(1, 2) + Le(correction_type, 1);
  tags += Le(1055, 2) + Le(1, 2) + Le(tax_system, 1);
  for (const TlvItem& item : open_.tags) tags += Tlv(item.tag, item.value);
  for (size_t i = 1; i <= 12; ++i) {
    if (sums[i] != 0 || i == 1) tags += Vln(kSumTags[i], static_cast<uint64_t>(sums[i]));
  }
  StartDocument();
  const DriveDocument& document = AddDocument(31, tags, operation, sums[1]);
  ++document_number_;
  Print(u"ЧЕК КОРРЕКЦИИ"_s);
  Print(u"ИТОГ ="_s + Money(sums[1]));
  request.Put(receipts_in_shift_, 2);
  request.Put(document.number, 4);
  request.Put(document.sign, 4);
  return kOk;
}

uint8_t FiscalRegister::FnBuildReregistration(Request& request) {
  const QString inn = FromAnsi(request.data.mid(request.at, 12)).trimmed();
  request.Skip(12);
  const QString rnm = FromAnsi(request.data.mid(request.at, 20)).trimmed();
  request.Skip(20);
  const auto tax_system = static_cast<uint8_t>(request.Take(1));
  const auto work_mode = static_cast<uint8_t>(request.Take(1));
  const auto reason = static_cast<uint8_t>(request.Take(1));
  // The report needs no begin-report command; one begun for another kind of report is refused.
  if ((registration_report_type_ != 0 && registration_report_type_ != 3) || mode_ != 4) return kWrongMode;
  bool ok = false;
  const qulonglong number = inn.toULongLong(&ok);
  if (!ok || rnm.isEmpty()) return kBadLength;
  registration_report_type_ = 0;
  inn_ = number;
  rnm_ = rnm;
  RecordRegistration(work_mode);
  QByteArray tags = Tlv(1062, Le(tax_system, 1)) + Tlv(1001, Le(work_mode, 1)) + Tlv(1101, Le(reason, 1));
  for (const TlvItem& item : open_.tags) tags += Tlv(item.tag, item.value);
  StartDocument();
  const DriveDocument& document = AddDocument(11, tags);
  ++document_number_;
  Print(u"ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ"_s);
  Print(u"ФД "_s + QString::number(document.number));
  request.Put(document.number, 4);
  request.Put(document.sign, 4);
  return kOk;
}

uint8_t FiscalRegister::FnBeginCloseFiscalMode(Request&) {
  if (receipt_ || mode_ != 4 || drive_closed_) return kWrongMode;
  closing_drive_ = true;
  return kOk;
}

uint8_t FiscalRegister::FnCalculationStateReport(Request& request) {
  if (receipt_ || drive_closed_) return kWrongMode;
  StartDocument();
  // The report counts the documents that wait for the operator, itself among them, and names the
  // first of them.
  const auto unsent = static_cast<uint32_t>(ofd_queue_.size() + 1);
  const uint32_t first_number =
      ofd_queue_.empty() ? static_cast<uint32_t>(drive_documents_.size() + 1) : FirstUnsentDocument();
  const DriveDocument* first = FindDocument(first_number);
  const DateTime since = first ? first->moment : Now();
  const QByteArray tags = Tlv(1097, Le(unsent, 4)) + Tlv(1098, Le(static_cast<uint64_t>(since.ToUnix()), 4)) +
                          Tlv(1116, Le(first_number, 4));
  AddDocument(21, tags);
  DriveDocument& document = drive_documents_.back();
  document.unsent = unsent;
  document.first_unsent = since;
  ++document_number_;
  Print(u"ОТЧЕТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЕТОВ"_s);
  Print(u"ФД "_s + QString::number(document.number));
  request.Put(document.number, 4);
  request.Put(document.sign, 4);
  request.Put(unsent, 4);
  const auto day = since.Fields();
  request.Put(day.year - 2000, 1);
  request.Put(day.month, 1);
  request.Put(day.day, 1);
  return kOk;
}

uint8_t FiscalRegister::FnCloseFiscalMode(Request& request) {
  if (!closing_drive_) return kWrongMode;
  closing_drive_ = false;
  drive_closed_ = true;
  QByteArray tags;
  for (const TlvItem& item : open_.tags) tags += Tlv(item.tag, item.value);
  StartDocument();
  const DriveDocument& document = AddDocument(6, tags);
  ++document_number_;
  Print(u"ОТЧЕТ О ЗАКРЫТИИ ФН"_s);
  Print(u"ФД "_s + QString::number(document.number));
  request.Put(document.number, 4);
  request.Put(document.sign, 4);
  return kOk;
}

uint8_t FiscalRegister::CashRegister(Request& request) {
  // Register 241 holds the cash in the drawer; the others are not kept and read 0.
  const auto number = request.Take(1);
  request.Put(request.operator_number, 1);
  request.Put(static_cast<uint64_t>(number == 241 ? cash_ : 0), 6);
  return kOk;
}

}  // namespace tillon::stand
