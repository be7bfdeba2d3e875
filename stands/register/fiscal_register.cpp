#include <span>

#include "stands/register/fiscal_register.h"
#include "stands/register/register_request.h"

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"

namespace tillon::stand {
namespace {

// The register's own texts of its errors, in the device's code page.
const std::map<uint8_t, QString>& ErrorTexts() {
  static const std::map<uint8_t, QString> texts = {
      {kUnknownCommand, u"Команда не поддерживается"_s},
      {kBadLength, u"Некорректные параметры в команде"_s},
      {kWrongPassword, u"Неверный пароль"_s},
      {kTableNotDefined, u"Таблица не определена"_s},
      {kNoReceiptPaper, u"Нет чековой ленты"_s},
      {kWrongMode, u"Команда не поддерживается в данном режиме"_s},
      {kDateMismatch, u"Не совпадает дата"_s},
      {kBadDate, u"Неверный формат даты"_s},
      {kNotAuthorized, u"Требуется авторизация"_s},
  };
  return texts;
}

QByteArray Le(uint64_t value, int size) {
  QByteArray bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

QByteArray Padded(const QString& text, int size) {
  QByteArray bytes = ToAnsi(text).left(size);
  bytes.append(size - bytes.size(), '\0');
  return bytes;
}

}  // namespace

const std::vector<FiscalRegister::Command>& FiscalRegister::Commands() {
  // One row per command: adding a command is a row and its handler.
  static const std::vector<Command> commands = {
      {0x10, "Short status", 5, true, false, &FiscalRegister::ShortStatus},
      {0x11, "Long status", 5, true, false, &FiscalRegister::LongStatus},
      {0x13, "Beep", 5, true, false, &FiscalRegister::Beep},
      {0x14, "Write exchange parameters", 8, true, false, &FiscalRegister::WriteExchangeParams},
      {0x15, "Read exchange parameters", 6, true, false, &FiscalRegister::ReadExchangeParams},
      {0x12, "Print wide string", 6, true, true, &FiscalRegister::PrintWideString},
      {0x17, "Print string", 6, true, true, &FiscalRegister::PrintString},
      {0x18, "Document title", 37, true, true, &FiscalRegister::PrintDocumentTitle},
      {0x29, "Feed document", 7, true, true, &FiscalRegister::FeedDocument},
      {0x28, "Open drawer", 6, true, false, &FiscalRegister::OpenDrawer},
      {0x25, "Cut", 6, true, true, &FiscalRegister::CutTape},
      {0x2F, "Print string with font", 7, true, true, &FiscalRegister::PrintStringWithFont},
      {0x53, "Finish document", 6, true, true, &FiscalRegister::FinishDocument},
      {0x40, "X report", 5, true, true, &FiscalRegister::XReport},
      {0x41, "Z report", 5, true, true, &FiscalRegister::ZReport},
      {0x50, "Cash in", 10, true, true, &FiscalRegister::CashIn},
      {0x51, "Cash out", 10, true, true, &FiscalRegister::CashOut},
      {0x80, "Sale", 60, true, true, &FiscalRegister::RegisterLine},
      {0x81, "Purchase", 60, true, true, &FiscalRegister::RegisterLine},
      {0x82, "Return of a sale", 60, true, true, &FiscalRegister::RegisterLine},
      {0x83, "Return of a purchase", 60, true, true, &FiscalRegister::RegisterLine},
      {0x84, "Storno", 60, true, true, &FiscalRegister::StornoLine},
      {0x85, "Close receipt", 71, true, true, &FiscalRegister::CloseReceipt},
      {0x86, "Discount", 54, true, true, &FiscalRegister::DiscountOrCharge},
      {0x87, "Charge", 54, true, true, &FiscalRegister::DiscountOrCharge},
      {0x88, "Cancel receipt", 5, true, true, &FiscalRegister::CancelReceipt},
      {0x89, "Subtotal", 5, true, false, &FiscalRegister::SubTotal},
      {0x8D, "Open receipt", 6, true, false, &FiscalRegister::OpenReceipt},
      {0xE0, "Open shift", 5, true, true, &FiscalRegister::OpenShift},
      {0x1E, "Write table", 10, true, false, &FiscalRegister::WriteTable},
      {0x1F, "Read table", 9, true, false, &FiscalRegister::ReadTable},
      {0x21, "Set time", 8, true, false, &FiscalRegister::SetTime},
      {0x22, "Set date", 8, true, false, &FiscalRegister::SetDate},
      {0x23, "Confirm date", 8, true, false, &FiscalRegister::ConfirmDate},
      {0x2D, "Table structure", 6, true, false, &FiscalRegister::TableStruct},
      {0x26, "Font parameters", 6, true, false, &FiscalRegister::FontParams},
      {0x2E, "Field structure", 7, true, false, &FiscalRegister::FieldStruct},
      {0x24, "Table reset", 5, true, false, &FiscalRegister::InitTables},
      {0x16, "Technological reset", 1, false, false, &FiscalRegister::TechnologicalReset},
      {0xFF4E, "SD card block", 9, true, false, &FiscalRegister::WriteSdCardBlock},
      {0x6B, "Error text", 1, false, false, &FiscalRegister::ErrorText},
      {0xF7, "Extended parameters", 2, false, false, &FiscalRegister::ExtendedParams},
      {0xFC, "Device type", 1, false, false, &FiscalRegister::DeviceMetrics},
      {0xFE, "Service", 2, false, false, &FiscalRegister::ServiceCommand},
      {0xFF30, "Buffer info", 6, true, false, &FiscalRegister::FnBufferInfo},
      {0xFF31, "Read buffer block", 9, true, false, &FiscalRegister::FnReadBuffer},
      {0xFF32, "Start buffer write", 8, true, false, &FiscalRegister::FnStartWrite},
      {0xFF33, "Write buffer block", 9, true, false, &FiscalRegister::FnWriteBlock},
      {0xFF01, "Drive status", 6, true, false, &FiscalRegister::FnStatus},
      {0xFF02, "Drive number", 6, true, false, &FiscalRegister::FnSerial},
      {0xFF03, "Drive expiry", 6, true, false, &FiscalRegister::FnExpiration},
      {0xFF04, "Drive version", 6, true, false, &FiscalRegister::FnVersion},
      {0xFF05, "Begin registration report", 7, true, false, &FiscalRegister::FnBeginRegistration},
      {0xFF06, "Registration report", 40, true, true, &FiscalRegister::FnBuildRegistration},
      {0xFF09, "Registration result", 6, true, false, &FiscalRegister::FnRegistrationResult},
      {0xFF4C, "Registration result by number", 7, true, false, &FiscalRegister::FnRegistrationByNumber},
      {0xFF0A, "Find document", 10, true, false, &FiscalRegister::FnFindDocument},
      {0xFF0E, "Registration TLV", 9, true, false, &FiscalRegister::FnRegistrationTLV},
      {0xFF35, "Begin correction receipt", 6, true, false, &FiscalRegister::FnBeginCorrection},
      {0xFF36, "Correction receipt", 12, true, true, &FiscalRegister::FnBuildCorrection},
      {0xFF39, "Exchange status", 6, true, false, &FiscalRegister::FnExchangeStatus},
      {0xFF3A, "Request document", 10, true, false, &FiscalRegister::FnRequestDocument},
      {0xFF3B, "Read document block", 6, true, false, &FiscalRegister::FnReadDocumentBlock},
      {0xFF3C, "Operator ticket", 10, true, false, &FiscalRegister::FnTicket},
      {0xFF3F, "Unconfirmed documents", 6, true, false, &FiscalRegister::FnUnconfirmed},
      {0xFF40, "Shift parameters", 6, true, false, &FiscalRegister::FnSessionParams},
      {0xFF46, "Drive line", 32, true, true, &FiscalRegister::FnOperation},
      {0xFF45, "Drive receipt close", 118, true, true, &FiscalRegister::FnCloseReceipt},
      {0xFF08, "Cancel drive document", 6, true, false, &FiscalRegister::FnCancelDocument},
      {0xFF42, "Begin shift closing", 6, true, false, &FiscalRegister::FnBeginCloseSession},
      {0xFF41, "Begin shift opening", 6, true, false, &FiscalRegister::FnBeginOpenSession},
      {0xFF38, "Settlement state report", 6, true, true, &FiscalRegister::FnCalculationStateReport},
      {0xFF4A, "Correction receipt with sums", 69, true, true, &FiscalRegister::FnBuildCorrection2},
      {0x1A, "Cash register", 6, true, false, &FiscalRegister::CashRegister},
      {0xFF34, "Reregistration report", 41, true, true, &FiscalRegister::FnBuildReregistration},
      {0xFF3D, "Begin closing the drive", 6, true, false, &FiscalRegister::FnBeginCloseFiscalMode},
      {0xFF3E, "Close the drive", 6, true, true, &FiscalRegister::FnCloseFiscalMode},
      {0x70, "Open slip", 26, true, true, &FiscalRegister::OpenSlip},
      {0x71, "Open standard slip", 13, true, true, &FiscalRegister::OpenSlip},
      {0x72, "Slip line", 42, true, true, &FiscalRegister::SlipLine},
      {0x73, "Standard slip line", 21, true, true, &FiscalRegister::SlipLine},
      {0x74, "Slip discount or charge", 28, true, true, &FiscalRegister::SlipDiscountOrCharge},
      {0x75, "Standard slip discount or charge", 16, true, true, &FiscalRegister::SlipDiscountOrCharge},
      {0x76, "Close slip", 142, true, true, &FiscalRegister::CloseSlip},
      {0x77, "Close standard slip", 32, true, true, &FiscalRegister::CloseSlip},
      {0x78, "Configure slip", 209, true, false, &FiscalRegister::ConfigureSlip},
      {0x79, "Configure standard slip", 5, true, false, &FiscalRegister::ConfigureSlip},
      {0x7A, "Fill slip", 6, true, false, &FiscalRegister::FillSlip},
      {0x7B, "Clear slip line", 6, true, false, &FiscalRegister::ClearSlipLine},
      {0x7C, "Clear slip", 5, true, false, &FiscalRegister::ClearSlip},
      {0x7D, "Print slip", 7, true, true, &FiscalRegister::PrintSlip},
      {0x7E, "Configure general slip", 11, true, false, &FiscalRegister::ConfigureSlip},
      {0x2A, "Eject slip", 6, true, false, &FiscalRegister::EjectSlip},
      {0xE1, "Reprint slip", 5, true, true, &FiscalRegister::ReprintSlip},
      {0xFF0C, "Document tags", 10, true, false, &FiscalRegister::DocumentTags},
      {0xFF4D, "Line tags", 10, true, false, &FiscalRegister::LineTags},
      {0xFF64, "Document tags from the buffer", 6, true, false, &FiscalRegister::BufferedTags},
      {0xDD, "Load data block", 7, true, false, &FiscalRegister::LoadBlock},
      {0xC0, "Load graphics line", 46, true, false, &FiscalRegister::LoadGraphicsLine},
      {0xC4, "Load graphics lines", 47, true, false, &FiscalRegister::LoadGraphicsLines},
      {0x4E, "Load graphics 512", 12, true, false, &FiscalRegister::LoadGraphics512},
      {0xC1, "Print graphics", 7, true, true, &FiscalRegister::DrawLines},
      {0xC3, "Print graphics extended", 9, true, true, &FiscalRegister::DrawLines},
      {0x4F, "Print scaled graphics", 9, true, true, &FiscalRegister::DrawLines},
      {0x4D, "Print graphics 512", 12, true, true, &FiscalRegister::DrawLines},
      {0xC2, "Print EAN-13", 10, true, true, &FiscalRegister::PrintEan13},
      {0xCB, "Print barcode", 11, true, true, &FiscalRegister::PrintPrinterBarcode},
      {0xDE, "Print 2D barcode", 15, true, true, &FiscalRegister::Print2DBarcode},
      {0xFF61, "Check marking code", 11, true, false, &FiscalRegister::CheckMarkingCode},
      {0xFF69, "Marking code decision", 7, true, false, &FiscalRegister::MarkingDecision},
      {0xFF67, "Bind marking code", 7, true, false, &FiscalRegister::BindMarkingCode},
      {0xFF65, "Random sequence", 6, true, false, &FiscalRegister::RandomSequence},
      {0xFF66, "Authorisation", 22, true, false, &FiscalRegister::AuthorizationCode},
      // The tax inspector's password is checked by the command itself.
      {0x67, "Fiscal report by shifts", 10, false, true, &FiscalRegister::FiscalReportBySessions},
      {0xAD, "Control tape status by code 1", 5, true, false, &FiscalRegister::ControlTapeStatus},
  };
  return commands;
}

FiscalRegister::FiscalRegister(ModelFamily family) : family_(family) {
  auto number = [](QString name, uint8_t size, int64_t min, int64_t max, int64_t value) {
    return Field{std::move(name), false, size, min, max, Le(static_cast<uint64_t>(value), size)};
  };
  auto text = [](QString name, uint8_t size, const QString& value) {
    return Field{std::move(name), true, size, 0, 0, Padded(value, size)};
  };
  tables_[1] = {u"Тип и режим кассы"_s,
                1,
                {{number(u"Автоматическое обнуление денежной наличности"_s, 1, 0, 1, 1),
                  number(u"Печать рекламного текста"_s, 1, 0, 1, 0)}}};
  tables_[2] = {u"Пароли кассиров и администраторов"_s,
                2,
                {{number(u"Пароль"_s, 4, 0, 99999999, 1), text(u"Имя"_s, 21, u"Кассир 1"_s)},
                 {number(u"Пароль"_s, 4, 0, 99999999, 2), text(u"Имя"_s, 21, u"Кассир 2"_s)}}};
  // The operator's server, then the server that checks marking codes (fields 5 and 6).
  tables_[19] = {u"Параметры ОФД"_s,
                 1,
                 {{text(u"Сервер"_s, 64, u"ofd.test"_s), number(u"Порт"_s, 2, 0, 65535, 7779),
                   number(u"Резерв"_s, 1, 0, 255, 0), number(u"Резерв"_s, 1, 0, 255, 0),
                   text(u"Сервер КМ"_s, 64, {}), number(u"Порт КМ"_s, 2, 0, 65535, 0)}}};
  SetUpFiscalDrive();
  SetUpRegisterTables();
  factory_tables_ = tables_;
  // The drive was registered, and its report sent to the operator, when the register was put to
  // work.
  AddDocument(1, QByteArray::fromHex("2604 0100 01") + QByteArray::fromHex("e903 0100 00"));
  ofd_queue_.clear();
}

const FiscalRegister::Table* FiscalRegister::FindTable(int number) const {
  const auto found = tables_.find(number);
  return found == tables_.end() ? nullptr : &found->second;
}

std::optional<uint8_t> FiscalRegister::OperatorOf(uint32_t password) const {
  for (uint8_t number = 1; number < passwords_.size(); ++number) {
    if (passwords_[number] == password) return number;
  }
  return std::nullopt;
}

int FiscalRegister::RunCount(uint16_t code) const {
  const auto found = runs_.find(code);
  return found == runs_.end() ? 0 : found->second;
}

int FiscalRegister::TotalRuns() const {
  int total = 0;
  for (const auto& [code, count] : runs_) total += count;
  return total;
}

void FiscalRegister::FailNext(uint16_t code, uint8_t error, int skip) { fail_next_[code] = {error, skip}; }
void FiscalRegister::FailEvery(uint16_t code, uint8_t error) {
  if (error == 0) {
    fail_every_.erase(code);
  } else {
    fail_every_[code] = error;
  }
}
void FiscalRegister::FailAfter(uint16_t code, uint8_t error, int skip) { fail_after_[code] = {error, skip}; }
void FiscalRegister::SetPaperOut(bool out) { paper_out_ = out; }

DateTime FiscalRegister::Now() const { return tillon::Now() + Milliseconds(clock_offset_ms_); }

QByteArray FiscalRegister::Execute(const QByteArray& data) {
  QByteArray answer = RunCommand(data);
  if (execute_sink_ && !data.isEmpty()) execute_sink_(data, answer);
  return answer;
}

QByteArray FiscalRegister::RunCommand(const QByteArray& data) {
  if (data.isEmpty()) return {};
  auto first = static_cast<uint8_t>(data[0]);
  uint16_t code = first;
  qsizetype header = 1;
  if (first == 0xFF && data.size() > 1) {
    code = 0xFF00 | static_cast<uint8_t>(data[1]);
    header = 2;
  }
  ++runs_[code];
  const QByteArray head = data.left(header);
  auto refuse = [&](uint8_t error) {
    if (code != 0x6B) last_error_ = error;
    return head + static_cast<char>(error);
  };

  const auto& commands = Commands();
  const auto command =
      std::find_if(commands.begin(), commands.end(), [&](const Command& row) { return row.code == code; });
  if (command == commands.end()) return refuse(kUnknownCommand);
  if (const auto failing = fail_every_.find(code); failing != fail_every_.end())
    return refuse(failing->second);
  if (const auto failing = fail_next_.find(code); failing != fail_next_.end()) {
    auto& [error, skip] = failing->second;
    if (skip-- == 0) {
      const uint8_t answer = error;
      fail_next_.erase(failing);
      return refuse(answer);
    }
  }
  if (data.size() < command->min_length) return refuse(kBadLength);

  Request request{data, header};
  if (command->needs_password) {
    const std::optional<uint8_t> operator_number = OperatorOf(static_cast<uint32_t>(request.Take(4)));
    if (!operator_number) return refuse(kWrongPassword);
    request.operator_number = *operator_number;
  }
  if (command->prints && paper_out_) return refuse(kNoReceiptPaper);
  if (const uint8_t denied = Authorize(code, data); denied != kOk) return refuse(denied);
  const uint8_t error = (this->*command->handler)(request);
  if (error != kOk) return refuse(error);
  if (const auto failing = fail_after_.find(code); failing != fail_after_.end()) {
    auto& [late, skip] = failing->second;
    if (skip-- == 0) {
      const uint8_t answer = late;
      fail_after_.erase(failing);
      return refuse(answer);
    }
  }
  return head + '\0' + request.answer;
}

uint16_t FiscalRegister::Flags() const {
  uint16_t flags = 0x0001 | 0x0010 | 0x0040;  // journal roll, two decimal places, journal sensor
  if (!paper_out_) flags |= 0x0002 | 0x0080;  // receipt roll and its optical sensor
  if (drawer_open_) flags |= 0x0800;
  return flags;
}

QByteArray FiscalRegister::DeviceDate() const {
  const auto fields = Now().Fields();
  return Le(fields.day, 1) + Le(fields.month, 1) + Le(fields.year % 100, 1);
}

QByteArray FiscalRegister::DeviceTime() const {
  const auto fields = Now().Fields();
  return Le(fields.hour, 1) + Le(fields.minute, 1) + Le(fields.second, 1);
}

uint8_t FiscalRegister::DeviceMetrics(Request& request) {
  const bool second = family_ == ModelFamily::kSecond;
  request.Put(0, 1);                // type
  request.Put(0, 1);                // subtype
  request.Put(1, 1);                // protocol version
  request.Put(second ? 13 : 1, 1);  // protocol subversion
  request.Put(second ? 20 : 0, 1);  // model
  request.Put(0, 1);                // language: Russian
  request.Put(ToAnsi(second ? u"ЛУРВИК-03Ф" : u"ЛЮМАР-3Ф"));
  return kOk;
}

uint8_t FiscalRegister::FontParams(Request& request) {
  struct Font {
    uint16_t print_width;
    uint8_t char_width, char_height;
  };
  // The classic model prints 432 dots a line, the second family 384.
  static constexpr Font kClassic[] = {{432, 12, 25}, {432, 24, 45}};
  static constexpr Font kSecond[] = {{384, 12, 25}, {384, 24, 45}, {384, 12, 12}, {384, 24, 25},
                                     {384, 10, 19}, {384, 12, 25}, {384, 12, 25}};
  const std::span<const Font> fonts =
      family_ == ModelFamily::kSecond ? std::span<const Font>(kSecond) : std::span<const Font>(kClassic);
  const auto number = static_cast<size_t>(request.Take(1));
  if (number < 1 || number > fonts.size()) return kBadLength;
  request.Put(fonts[number - 1].print_width, 2);
  request.Put(fonts[number - 1].char_width, 1);
  request.Put(fonts[number - 1].char_height, 1);
  request.Put(fonts.size(), 1);
  return kOk;
}

uint8_t FiscalRegister::ModeByte() const {
  // With a receipt open the high four bits tell its kind: 0 sale, 1 purchase, 2 and 3 their returns.
  const uint8_t mode = Mode();
  return mode == 8 && receipt_ ? static_cast<uint8_t>(mode | (receipt_->type << 4)) : mode;
}

uint8_t FiscalRegister::ShortStatus(Request& request) {
  request.Put(request.operator_number, 1);
  request.Put(Flags(), 2);
  request.Put(ModeByte(), 1);
  request.Put(paper_out_ ? 2 : advanced_mode_, 1);
  request.Put(0, 1);     // operations, low byte
  request.Put(0xC8, 1);  // battery
  request.Put(0xB4, 1);  // power
  request.Put(0, 1);     // fiscal memory result
  request.Put(0, 1);     // journal result
  request.Put(0, 1);     // operations, high byte
  request.Put(32, 1);    // head temperature
  request.Put(Mode(), 1);
  request.Put(0, 1);  // keys
  request.Put(0, 1);  // last print result
  return kOk;
}

uint8_t FiscalRegister::LongStatus(Request& request) {
  request.Put(request.operator_number, 1);
  request.Put(QByteArray("A2"));  // firmware version
  request.Put(family_ == ModelFamily::kSecond ? 5277 : 4766, 2);
  request.Put(QByteArray::fromHex("1e0106"));  // firmware date
  request.Put(1, 1);                           // logical number
  request.Put(document_number_, 2);
  request.Put(Flags(), 2);
  request.Put(ModeByte(), 1);
  request.Put(paper_out_ ? 2 : advanced_mode_, 1);
  request.Put(1, 1);              // port
  request.Put(QByteArray("B1"));  // fiscal memory version
  request.Put(200, 2);
  request.Put(QByteArray::fromHex("0f0306"));
  request.Put(DeviceDate());
  request.Put(DeviceTime());
  request.Put(0x01, 1);  // fiscal memory flags
  request.Put(serial_, 4);
  request.Put(session_number_, 2);
  request.Put(1500, 2);  // free records
  request.Put(0, 1);     // registrations
  request.Put(16, 1);    // registrations left
  request.Put(inn_, 6);
  if (family_ == ModelFamily::kSecond) {
    request.Put(0, 1);       // fiscal memory flags, extended
    request.Put(0, 1);       // fiscal memory mode
    request.Put(0xFFFF, 2);  // serial number extension: none
  }
  return kOk;
}

uint8_t FiscalRegister::Beep(Request& request) {
  request.Put(request.operator_number, 1);
  return kOk;
}

std::pair<int, int> FiscalRegister::ExchangeParams(int port) const {
  const auto [first, second] = exchange_params_.at(port);
  return {first, second};
}

uint8_t FiscalRegister::WriteExchangeParams(Request& request) {
  const auto port = exchange_params_.find(static_cast<int>(request.Take(1)));
  if (port == exchange_params_.end()) return kBadLength;
  const auto first = static_cast<uint8_t>(request.Take(1));
  // A serial interface has the speeds 2400 to 921600 baud, codes 0 to 9, and keeps its own for any
  // other code; the TCP interface's first byte is its port's code, any byte.
  if (port->first != 128 && first > 9) return kBadLength;
  port->second = {first, static_cast<uint8_t>(request.Take(1))};
  return kOk;
}

uint8_t FiscalRegister::ReadExchangeParams(Request& request) {
  const auto port = exchange_params_.find(static_cast<int>(request.Take(1)));
  if (port == exchange_params_.end()) return kBadLength;
  request.Put(port->second.first, 1);
  request.Put(port->second.second, 1);
  return kOk;
}

uint8_t FiscalRegister::PrintDocumentTitle(Request& request) {
  const QByteArray rest = request.Rest();
  const QString name = FromAnsi(rest.left(30)).section(QChar(0), 0, 0).trimmed();
  const int number = static_cast<uint8_t>(rest[30]) | static_cast<uint8_t>(rest[31]) << 8;
  Print(name + u" №"_s + QString::number(number));
  request.Put(request.operator_number, 1);
  request.Put(number, 2);
  return kOk;
}

uint8_t FiscalRegister::PrintString(Request& request) {
  request.Take(1);  // which tapes
  Print(FromAnsi(request.Rest()).section(QChar(0), 0, 0));
  request.Put(request.operator_number, 1);
  return kOk;
}

void FiscalRegister::Print(const QString& line) {
  tape_.push_back(line);
  if (print_sink_) print_sink_(line);
}

uint8_t FiscalRegister::SetTime(Request& request) {
  const int hour = static_cast<int>(request.Take(1)), minute = static_cast<int>(request.Take(1)),
            second = static_cast<int>(request.Take(1));
  const auto time = DateTime::TryMake({.hour = hour, .minute = minute, .second = second});
  if (!time || hour > 23 || minute > 59 || second > 59) return kBadDate;
  const DateTime wanted = Now().Date().At(*time);
  clock_offset_ms_ = (wanted - tillon::Now()).count();
  return kOk;
}

uint8_t FiscalRegister::SetDate(Request& request) {
  const int day = static_cast<int>(request.Take(1)), month = static_cast<int>(request.Take(1)),
            year = 2000 + static_cast<int>(request.Take(1));
  const auto date = DateTime::TryMake({.year = year, .month = month, .day = day});
  if (!date) return kBadDate;
  pending_date_ = date;
  if (mode_ != 6) mode_before_date_ = mode_;
  mode_ = 6;
  return kOk;
}

uint8_t FiscalRegister::ConfirmDate(Request& request) {
  const int day = static_cast<int>(request.Take(1)), month = static_cast<int>(request.Take(1)),
            year = 2000 + static_cast<int>(request.Take(1));
  if (!pending_date_) return kWrongMode;
  const auto date = DateTime::TryMake({.year = year, .month = month, .day = day});
  if (!date || *date != *pending_date_) return kDateMismatch;
  const DateTime wanted = date->At(Now().Time());
  clock_offset_ms_ = (wanted - tillon::Now()).count();
  pending_date_.reset();
  mode_ = mode_before_date_;
  return kOk;
}

uint8_t FiscalRegister::ReadTable(Request& request) {
  const int table = static_cast<int>(request.Take(1)), row = static_cast<int>(request.Take(2)),
            field = static_cast<int>(request.Take(1));
  const auto found = tables_.find(table);
  if (found == tables_.end() || row < 1 || row > found->second.rows) return kBadLength;
  const auto& cells = found->second.cells[row - 1];
  if (field < 1 || field > static_cast<int>(cells.size())) return kBadLength;
  request.Put(cells[field - 1].value);
  return kOk;
}

uint8_t FiscalRegister::WriteTable(Request& request) {
  if (request.operator_number != 30) return kWrongPassword;
  const int table = static_cast<int>(request.Take(1)), row = static_cast<int>(request.Take(2)),
            field = static_cast<int>(request.Take(1));
  const auto found = tables_.find(table);
  if (found == tables_.end() || row < 1 || row > found->second.rows) return kBadLength;
  auto& cells = found->second.cells[row - 1];
  if (field < 1 || field > static_cast<int>(cells.size())) return kBadLength;
  Field& cell = cells[field - 1];
  QByteArray value = request.Rest();
  if (value.size() < cell.size && !cell.is_string) return kBadLength;
  value = value.left(cell.size);
  value.append(cell.size - value.size(), '\0');
  cell.value = value;
  return kOk;
}

uint8_t FiscalRegister::InitTables(Request& request) {
  if (request.operator_number != 30) return kWrongPassword;
  return ResetTables();
}

uint8_t FiscalRegister::TechnologicalReset(Request& request) {
  request.Rest();
  return ResetTables();
}

uint8_t FiscalRegister::ResetTables() {
  if (receipt_ || Mode() != 4) return kWrongMode;  // only with the shift closed
  RestoreFactoryTables();
  return kOk;
}

void FiscalRegister::TakeNewFirmware() {
  ++new_programs_;
  RestoreFactoryTables();
}

void FiscalRegister::RestoreFactoryTables() {
  // What the drive was registered with (the fiscal-data table, the format of its documents) is the
  // drive's, and no reset undoes it.
  const Table fiscal_data = tables_.at(18);
  const Field format = tables_.at(17).cells[0][16];
  const auto second_format = tables_.find(10);
  const std::optional<Field> format_too =
      second_format == tables_.end() ? std::nullopt : std::optional(second_format->second.cells[0][28]);
  tables_ = factory_tables_;
  tables_[18] = fiscal_data;
  tables_[17].cells[0][16] = format;
  if (format_too) tables_[10].cells[0][28] = *format_too;
}

uint8_t FiscalRegister::TableStruct(Request& request) {
  const auto found = tables_.find(static_cast<int>(request.Take(1)));
  if (found == tables_.end()) return kTableNotDefined;
  request.Put(Padded(found->second.name, 40));
  request.Put(static_cast<uint64_t>(found->second.rows), 2);
  request.Put(found->second.cells.front().size(), 1);
  return kOk;
}

uint8_t FiscalRegister::FieldStruct(Request& request) {
  const int table = static_cast<int>(request.Take(1)), field = static_cast<int>(request.Take(1));
  const auto found = tables_.find(table);
  if (found == tables_.end()) return kBadLength;
  const auto& cells = found->second.cells.front();
  if (field < 1 || field > static_cast<int>(cells.size())) return kBadLength;
  const Field& cell = cells[field - 1];
  request.Put(Padded(cell.name, 40));
  request.Put(cell.is_string ? 1 : 0, 1);
  request.Put(cell.size, 1);
  if (!cell.is_string) {
    request.Put(static_cast<uint64_t>(cell.min), cell.size);
    request.Put(static_cast<uint64_t>(cell.max), cell.size);
  }
  return kOk;
}

uint8_t FiscalRegister::ErrorText(Request& request) {
  // The code to describe, or none for the last error that the register answered.
  const auto code = request.Left() > 0 ? static_cast<uint8_t>(request.Take(1)) : last_error_;
  const auto found = ErrorTexts().find(code);
  request.Put(ToAnsi(found == ErrorTexts().end() ? u"Неизвестная ошибка"_s : found->second));
  return kOk;
}

uint8_t FiscalRegister::ExtendedParams(Request& request) {
  const auto type = request.Take(1);
  if (type != 1) return kBadLength;
  // Sensors of both rolls and the cutter; the second family has a fiscal drive and a till base.
  const bool second = family_ == ModelFamily::kSecond;
  request.Put(QByteArray::fromHex(second ? "0f2080" : "0f2000"));
  // Both families describe their errors on request (byte 4, bit 4).
  request.Put(QByteArray::fromHex("00100000"));
  request.Put(QByteArray::fromHex("2e"));  // 46 characters a line
  request.Put(QByteArray(20, '\0'));
  return kOk;
}

uint8_t FiscalRegister::ServiceCommand(Request& request) {
  const auto sub = static_cast<uint8_t>(request.Take(1));
  switch (sub) {
    case 0x05:  // plain transfer, taken up by the wire after this answer
    case 0xF2:  // ping
    case 0xFB: request.Rest(); return kOk;
    case 0xF3:  // restart
      request.Rest();
      ++restarts_;
      return kOk;
    case 0xEC:  // the version of the loader that takes new firmware
      request.Rest();
      request.Put(static_cast<uint64_t>(loader_version_), 4);
      return kOk;
    case 0xED:  // into the loader's firmware mode; the register leaves the line once it answers
      request.Rest();
      ++dfu_entries_;
      TakeNewFirmware();  // what comes back is the new program, with its own settings
      return kOk;
    case 0x03: return LoadFontSymbol(request);
    case 0xE8: return ResetAuthKey(request);
    case 0xE9: return WriteAuthKey(request);
    default: return kUnknownCommand;
  }
}

uint8_t FiscalRegister::FnBufferInfo(Request& request) {
  fn_buffer_ = ofd_queue_.empty() ? QByteArray() : ofd_queue_.front();
  request.Put(static_cast<uint64_t>(fn_buffer_.size()), 2);
  request.Put(4, 1);  // block size
  return kOk;
}

uint8_t FiscalRegister::FnReadBuffer(Request& request) {
  const auto offset = static_cast<qsizetype>(request.Take(2));
  const auto length = static_cast<qsizetype>(request.Take(1));
  if (offset + length > fn_buffer_.size()) return kBadLength;
  request.Put(fn_buffer_.mid(offset, length));
  return kOk;
}

uint8_t FiscalRegister::FnStartWrite(Request& request) {
  fn_incoming_ = QByteArray(static_cast<qsizetype>(request.Take(2)), '\0');
  request.Put(4, 1);
  return kOk;
}

uint8_t FiscalRegister::FnWriteBlock(Request& request) {
  const auto offset = static_cast<qsizetype>(request.Take(2));
  const auto length = static_cast<qsizetype>(request.Take(1));
  const QByteArray block = request.Rest();
  if (block.size() != length || offset + length > fn_incoming_.size()) return kBadLength;
  fn_incoming_.replace(offset, length, block);
  if (offset + length == fn_incoming_.size()) TakeOFDAnswer(fn_incoming_);
  return kOk;
}

}  // namespace tillon::stand
