// The register's fiscal drive: its number, the documents it signs (registration reports, shift
// openings and closings, receipts, correction receipts) kept as TLV with their fiscal signs, the
// document search and the reading of a document tag by tag, and the drive's status.
#include "platform/core/code_page.h"
#include "stands/register/fiscal_register.h"
#include "stands/register/register_request.h"

namespace tillon::stand {
namespace {

constexpr uint8_t kNoData = 0x08;  // the drive has no such data, or no more of it
constexpr uint16_t kWholeReport = 0xFFFF;

QByteArray Le(uint64_t value, int size) {
  QByteArray bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// One TLV item: the tag and the length, two little-endian bytes each, then the value.
QByteArray Tlv(uint16_t tag, const QByteArray& value) {
  return Le(tag, 2) + Le(static_cast<uint64_t>(value.size()), 2) + value;
}
QByteArray TlvByte(uint16_t tag, uint8_t value) { return Tlv(tag, Le(value, 1)); }
QByteArray TlvU32(uint16_t tag, uint32_t value) { return Tlv(tag, Le(value, 4)); }
// The drive keeps its texts in the OEM code page.
QByteArray TlvText(uint16_t tag, const QString& text) { return Tlv(tag, ToOem(text)); }
QByteArray TlvTime(uint16_t tag, DateTime moment) {
  return Tlv(tag, Le(static_cast<uint64_t>(moment.ToUnix()), 4));
}
// A number in as few bytes as it needs.
QByteArray TlvVln(uint16_t tag, uint64_t value) {
  QByteArray bytes;
  do {
    bytes += static_cast<char>(value & 0xFF);
    value >>= 8;
  } while (value != 0);
  return Tlv(tag, bytes);
}
// A number with its decimal places in the first byte.
QByteArray TlvFvln(uint16_t tag, uint64_t value, uint8_t places) {
  QByteArray bytes(1, static_cast<char>(places));
  do {
    bytes += static_cast<char>(value & 0xFF);
    value >>= 8;
  } while (value != 0);
  return Tlv(tag, bytes);
}

// Text fitted to `size` bytes: cut, then padded with blanks.
QByteArray Blanked(const QString& text, int size) {
  QByteArray bytes = ToAnsi(text).left(size);
  bytes.append(size - bytes.size(), ' ');
  return bytes;
}

QByteArray YmdHm(DateTime moment) {
  const auto f = moment.Fields();
  return Le(f.year - 2000, 1) + Le(f.month, 1) + Le(f.day, 1) + Le(f.hour, 1) + Le(f.minute, 1);
}

// FNV-1a over the document number and its tags: the drive's signature, the same for the same
// document.
uint32_t FiscalSign(uint32_t number, const QByteArray& tags) {
  uint32_t hash = 2166136261u;
  for (const char byte : Le(number, 4) + tags) {
    hash ^= static_cast<uint8_t>(byte);
    hash *= 16777619u;
  }
  return hash;
}

// The top-level items of a document's tags, whole.
std::vector<QByteArray> Items(const QByteArray& tlv) {
  std::vector<QByteArray> items;
  for (qsizetype at = 0; at + 4 <= tlv.size();) {
    const auto length =
        static_cast<qsizetype>(static_cast<uint8_t>(tlv[at + 2]) | (static_cast<uint8_t>(tlv[at + 3]) << 8));
    items.push_back(tlv.mid(at, 4 + length));
    at += 4 + length;
  }
  return items;
}

uint16_t TagOf(const QByteArray& item) {
  return static_cast<uint16_t>(static_cast<uint8_t>(item[0]) | (static_cast<uint8_t>(item[1]) << 8));
}

// The tags that the drive adds to a line with a bound marking code: the product code (1163) that
// it reads out of the marking, the processing mode, what the checks found and the status the item
// is given.
QByteArray MarkingTags(const FiscalRegister::DocumentLine& line) {
  const QByteArray& code = line.marking_code;
  // A data-matrix marking: "01", the 14 digits of the product number, then its serial, the part that
  // names the item ending at the first group separator.
  const bool gs1 =
      code.size() >= 16 && code.startsWith("01") &&
      std::all_of(code.begin() + 2, code.begin() + 16, [](char c) { return c >= '0' && c <= '9'; });
  const qsizetype separator = code.indexOf('\x1d');
  const QByteArray product =
      gs1 ? Tlv(1305, (separator < 0 ? code : code.left(separator)).left(38)) : Tlv(1300, code.left(32));
  return Tlv(1163, product) + TlvByte(2102, 0) + TlvByte(2106, line.check_result) +
         TlvByte(2110, line.planned_status);
}

// The user's number and the register's, as the document named them, blank-padded to 12 and 20.
QByteArray UserAndRegister(const FiscalRegister::DriveDocument& document) {
  const auto text = [&](uint16_t tag) {
    for (const QByteArray& item : Items(document.tlv)) {
      if (TagOf(item) == tag) return FromOem(item.mid(4));
    }
    return QString();
  };
  return Blanked(text(1018), 12) + Blanked(text(1037), 20);
}

// A registration report, or the report of a change of the registration; the drive numbers them
// together.
bool IsRegistration(const FiscalRegister::DriveDocument& document) {
  return document.type == 1 || document.type == 11;
}

// The one-byte values of a registration document: its taxation system (1062), work mode (1001)
// and the reason of a change (1101), 0 where the document has none.
struct Registration {
  uint8_t tax_system = 0, work_mode = 0, reason = 0;
};
Registration RegistrationOf(const QByteArray& tlv) {
  std::map<uint16_t, uint8_t> values;
  for (const QByteArray& item : Items(tlv)) {
    if (item.size() == 5) values.emplace(TagOf(item), static_cast<uint8_t>(item[4]));
  }
  return {values[1062], values[1001], values[1101]};
}

}  // namespace

const FiscalRegister::DriveDocument& FiscalRegister::AddDocument(uint16_t type, QByteArray tags,
                                                                 uint8_t operation, int64_t sum) {
  DriveDocument document;
  document.number = static_cast<uint32_t>(drive_documents_.size() + 1);
  document.type = type;
  document.moment = Now();
  document.operation = operation;
  document.sum = sum;
  document.session = static_cast<uint16_t>(session_number_ + (type == 1 ? 0 : 1));
  // Every document names the drive, the register, the user, its moment and its own number; the
  // sign covers all of them.
  tags = TlvText(1041, drive_number_) + TlvText(1037, rnm_) + TlvText(1018, QString::number(inn_)) +
         TlvTime(1012, document.moment) + TlvU32(1040, document.number) + tags;
  document.sign = FiscalSign(document.number, tags);
  // The sign is kept as the drive prints it: two zero bytes, then its four bytes most significant
  // first.
  QByteArray sign = Le(0, 2);
  for (int shift = 24; shift >= 0; shift -= 8) sign += static_cast<char>((document.sign >> shift) & 0xFF);
  document.tlv = tags + Tlv(1077, sign);
  drive_documents_.push_back(std::move(document));
  QueueForOperator(drive_documents_.back());
  return drive_documents_.back();
}

void FiscalRegister::OpenShiftDocument() {
  receipts_in_shift_ = 0;
  AddDocument(2, TlvU32(1038, session_number_ + 1u));
}

QByteArray FiscalRegister::ShiftTags() const {
  return TlvU32(1038, session_number_ + 1u) + TlvU32(1118, receipts_in_shift_);
}

QByteArray FiscalRegister::ReceiptTags(int type, int64_t total, const std::array<int64_t, 4>& paid) {
  const auto bytes = [](const std::vector<TlvItem>& items) {
    QByteArray tlv;
    for (const TlvItem& item : items) tlv += Tlv(item.tag, item.value);
    return tlv;
  };
  ++receipts_in_shift_;
  QByteArray tags = TlvU32(1042, receipts_in_shift_) + TlvU32(1038, session_number_ + 1u) +
                    TlvByte(1054, OperationOf(type));
  for (const DocumentLine& line : open_.lines) {
    const auto given = [&](uint16_t tag) {
      return std::any_of(line.tags.begin(), line.tags.end(),
                         [&](const TlvItem& item) { return item.tag == tag; });
    };
    QByteArray item = TlvText(1030, line.name) + TlvVln(1079, line.price) + TlvFvln(1023, line.quantity, 3) +
                      TlvVln(1043, static_cast<uint64_t>(line.sum));
    // The way and the subject of the settlement, unless the line's own tags gave them.
    if (!given(1214)) item += TlvByte(1214, line.payment_method);
    if (!given(1212)) item += TlvByte(1212, line.payment_subject);
    if (!line.marking_code.isEmpty()) item += MarkingTags(line);
    tags += Tlv(1059, item + bytes(line.tags));
  }
  tags += bytes(open_.tags);
  tags += TlvVln(1020, static_cast<uint64_t>(total));
  const int64_t cash = std::max<int64_t>(total - paid[1] - paid[2] - paid[3], 0);
  // What was not paid in cash was paid electronically, or by an earlier prepayment.
  const int64_t prepaid = std::min(receipt_->prepaid, total - cash);
  tags +=
      TlvVln(1031, static_cast<uint64_t>(cash)) + TlvVln(1081, static_cast<uint64_t>(total - cash - prepaid));
  if (prepaid != 0) tags += TlvVln(1215, static_cast<uint64_t>(prepaid));
  return tags;
}

const FiscalRegister::DriveDocument* FiscalRegister::FindDocument(uint32_t number) const {
  if (number < 1 || number > drive_documents_.size()) return nullptr;
  return &drive_documents_[number - 1];
}

uint8_t FiscalRegister::FnStatus(Request& request) {
  request.Put(drive_closed_ ? 7 : 3, 1);  // fiscal mode, or its archive once closed
  // The document being built: a receipt, a correction, the shift's closing, the drive's closing, a
  // registration.
  request.Put(receipt_                    ? 0x04
              : correction_begun_         ? 0x13
              : opening_begun_            ? 0x02
              : closing_begun_            ? 0x08
              : closing_drive_            ? 0x10
              : registration_report_type_ ? 0x01
                                          : 0,
              1);
  request.Put(0, 1);
  request.Put(mode_ == 4 ? 0 : 1, 1);
  request.Put(0, 1);  // warnings
  request.Put(YmdHm(Now()));
  request.Put(ToAnsi(drive_number_));
  request.Put(drive_documents_.size(), 4);
  return kOk;
}

uint8_t FiscalRegister::FnSerial(Request& request) {
  request.Put(ToAnsi(drive_number_));
  return kOk;
}

uint8_t FiscalRegister::FnExpiration(Request& request) {
  const auto expiry = (Now().Date() + std::chrono::hours(24 * 3 * 365)).Fields();
  // The registration and every change of it count.
  const auto registrations =
      std::count_if(drive_documents_.begin(), drive_documents_.end(),
                    [](const DriveDocument& document) { return IsRegistration(document); });
  request.Put(Le(expiry.year - 2000, 1) + Le(expiry.month, 1) + Le(expiry.day, 1));
  request.Put(static_cast<uint64_t>(12 - registrations), 1);
  request.Put(static_cast<uint64_t>(registrations), 1);
  return kOk;
}

uint8_t FiscalRegister::FnVersion(Request& request) {
  QByteArray version("fn-stand 1.0");
  version.append(16 - version.size(), '\0');
  request.Put(version);
  request.Put(1, 1);  // serial software
  return kOk;
}

namespace {

// A registration as the drive reports it: its moment, the user's number and the register's as
// the report named them, the taxation system, work mode and reason, the document and its sign.
QByteArray RegistrationAnswer(const FiscalRegister::DriveDocument& document) {
  const Registration registration = RegistrationOf(document.tlv);
  return YmdHm(document.moment) + UserAndRegister(document) + Le(registration.tax_system, 1) +
         Le(registration.work_mode, 1) + Le(registration.reason, 1) + Le(document.number, 4) +
         Le(document.sign, 4);
}

}  // namespace

uint8_t FiscalRegister::FnRegistrationResult(Request& request) {
  // The registration in force: the first one, or the change made last.
  const auto last = std::find_if(drive_documents_.rbegin(), drive_documents_.rend(), IsRegistration);
  if (last == drive_documents_.rend()) return kNoData;
  request.Put(RegistrationAnswer(*last));
  return kOk;
}

uint8_t FiscalRegister::FnRegistrationByNumber(Request& request) {
  const auto wanted = static_cast<int>(request.Take(1));
  int seen = 0;
  for (const DriveDocument& document : drive_documents_) {
    if (IsRegistration(document) && ++seen == wanted) {
      request.Put(RegistrationAnswer(document));
      return kOk;
    }
  }
  return kNoData;
}

uint8_t FiscalRegister::FnFindDocument(Request& request) {
  const DriveDocument* document = FindDocument(static_cast<uint32_t>(request.Take(4)));
  if (!document) return kNoData;
  request.Put(document->type, 1);
  request.Put(Confirmed(*document) ? 1 : 0, 1);
  request.Put(YmdHm(document->moment));
  request.Put(document->number, 4);
  request.Put(document->sign, 4);
  switch (document->type) {
    case 1: {
      const Registration registration = RegistrationOf(document->tlv);
      request.Put(UserAndRegister(*document));
      request.Put(registration.tax_system, 1);
      request.Put(registration.work_mode, 1);
      break;
    }
    case 2:
    case 5: request.Put(document->session, 2); break;
    case 6: request.Put(UserAndRegister(*document)); break;
    case 11: {
      // The registration as the change left it: the taxation system, the work mode and the reason.
      const Registration registration = RegistrationOf(document->tlv);
      request.Put(UserAndRegister(*document));
      request.Put(registration.tax_system, 1);
      request.Put(registration.work_mode, 1);
      request.Put(registration.reason, 1);
      break;
    }
    case 21: {
      request.Put(document->unsent, 4);
      const auto day = document->first_unsent.Fields();
      request.Put(Le(day.year - 2000, 1) + Le(day.month, 1) + Le(day.day, 1));
      break;
    }
    default:
      request.Put(document->operation, 1);
      request.Put(static_cast<uint64_t>(document->sum), 5);
      break;
  }
  return kOk;
}

uint8_t FiscalRegister::FnRegistrationTLV(Request& request) {
  const auto wanted = static_cast<int>(request.Take(1));
  const auto tag = static_cast<uint16_t>(request.Take(2));
  int seen = 0;
  const DriveDocument* report = nullptr;
  for (const DriveDocument& document : drive_documents_) {
    if (IsRegistration(document) && ++seen == wanted) report = &document;
  }
  if (!report) return kNoData;
  if (tag == kWholeReport) {
    reading_ = report->tlv;
    return kOk;
  }
  for (const QByteArray& item : Items(report->tlv)) {
    if (TagOf(item) == tag) {
      request.Put(item);
      return kOk;
    }
  }
  return kNoData;
}

uint8_t FiscalRegister::FnRequestDocument(Request& request) {
  const DriveDocument* document = FindDocument(static_cast<uint32_t>(request.Take(4)));
  if (!document) return kNoData;
  reading_ = document->tlv;
  request.Put(document->type, 2);
  request.Put(static_cast<uint64_t>(document->tlv.size()), 2);
  return kOk;
}

uint8_t FiscalRegister::FnReadDocumentBlock(Request& request) {
  if (!reading_) return kWrongMode;
  if (reading_->isEmpty()) {
    reading_.reset();
    return kNoData;
  }
  const QByteArray item = Items(*reading_).front();
  reading_->remove(0, item.size());
  request.Put(item);
  return kOk;
}

uint8_t FiscalRegister::FnTicket(Request& request) {
  const DriveDocument* document = FindDocument(static_cast<uint32_t>(request.Take(4)));
  if (!document || !Confirmed(*document)) return kNoData;  // no ticket before the operator's
  request.Put(YmdHm(document->moment));
  request.Put(QString::number(document->sign).rightJustified(18, u'0').toLatin1());
  request.Put(document->number, 4);
  return kOk;
}

uint8_t FiscalRegister::FnExchangeStatus(Request& request) {
  // What waits for the operator: a message to send (bit 1), how many, and the first of them.
  const uint32_t first = FirstUnsentDocument();
  const DriveDocument* document = FindDocument(first);
  request.Put(ofd_queue_.empty() ? 0 : 0x02, 1);
  request.Put(0, 1);
  request.Put(ofd_queue_.size(), 2);
  request.Put(first, 4);
  request.Put(YmdHm(document ? document->moment : Now()));
  return kOk;
}

uint8_t FiscalRegister::FnUnconfirmed(Request& request) {
  request.Put(ofd_queue_.size(), 2);
  return kOk;
}

uint8_t FiscalRegister::FnSessionParams(Request& request) {
  request.Put(mode_ == 4 ? 0 : 1, 1);
  request.Put(mode_ == 4 ? session_number_ : session_number_ + 1u, 2);
  request.Put(receipts_in_shift_, 2);
  return kOk;
}

uint8_t FiscalRegister::FnBeginRegistration(Request& request) {
  const auto type = static_cast<uint8_t>(request.Take(1));
  if (mode_ != 4 || receipt_) return kWrongMode;
  registration_report_type_ = static_cast<uint8_t>(type + 1);
  return kOk;
}

uint8_t FiscalRegister::FnBuildRegistration(Request& request) {
  const QString inn = FromAnsi(request.data.mid(request.at, 12)).trimmed();
  request.Skip(12);
  const QString rnm = FromAnsi(request.data.mid(request.at, 20)).trimmed();
  request.Skip(20);
  const auto tax_system = static_cast<uint8_t>(request.Take(1));
  const auto work_mode = static_cast<uint8_t>(request.Take(1));
  if (registration_report_type_ == 0 || mode_ != 4) return kWrongMode;
  bool ok = false;
  const qulonglong number = inn.toULongLong(&ok);
  if (!ok || rnm.isEmpty()) return kBadLength;
  registration_report_type_ = 0;
  inn_ = number;
  rnm_ = rnm;
  RecordRegistration(work_mode);
  const DriveDocument& document = AddDocument(1, TlvByte(1062, tax_system) + TlvByte(1001, work_mode));
  ++document_number_;
  Print(u"ОТЧЕТ О РЕГИСТРАЦИИ"_s);
  PrintPair(u"ИНН"_s, inn);
  PrintPair(u"РН ККТ"_s, rnm);
  PrintPair(u"ФН"_s, drive_number_);
  PrintPair(u"ФД"_s, QString::number(document.number));
  PrintPair(u"ФП"_s, QString::number(document.sign));
  request.Put(document.number, 4);
  request.Put(document.sign, 4);
  return kOk;
}

uint8_t FiscalRegister::FnBeginCorrection(Request& request) {
  (void)request;
  if (receipt_) return kReceiptOpen;
  if (mode_ == 4) return kShiftClosed;
  if (ShiftOver24Hours()) return kShiftOver24Hours;
  if (correction_begun_) return kWrongMode;  // one document at a time
  correction_begun_ = true;
  return kOk;
}

uint8_t FiscalRegister::FnBuildCorrection(Request& request) {
  const auto sum = static_cast<int64_t>(request.Take(5));
  const auto operation = static_cast<uint8_t>(request.Take(1));
  if (!correction_begun_ || receipt_) return kWrongMode;
  if (operation != 1 && operation != 3) return kBadLength;
  correction_begun_ = false;
  ++receipts_in_shift_;
  const DriveDocument& document =
      AddDocument(31,
                  TlvU32(1042, receipts_in_shift_) + TlvU32(1038, session_number_ + 1u) +
                      TlvByte(1054, operation) + TlvByte(1173, 0) + TlvVln(1020, static_cast<uint64_t>(sum)),
                  operation, sum);
  ++document_number_;
  Print(u"ЧЕК КОРРЕКЦИИ"_s);
  PrintPair(operation == 1 ? u"ПРИХОД"_s : u"РАСХОД"_s,
            u"="_s + QString::number(sum / 100) + u'.' + QString::number(sum % 100).rightJustified(2, u'0'));
  PrintPair(u"ФД"_s, QString::number(document.number));
  PrintPair(u"ФП"_s, QString::number(document.sign));
  request.Put(receipts_in_shift_, 2);
  request.Put(document.number, 4);
  request.Put(document.sign, 4);
  return kOk;
}

}  // namespace tillon::stand
