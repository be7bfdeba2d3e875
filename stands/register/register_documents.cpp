// The register's fiscal drive: the tags of the open document and of its lines, the data buffer that
// long data comes through, marking codes checked, accepted and bound to a line, the authorisation
// of the commands that close documents, and the messages for the fiscal-data operator, handed out
// one at a time and dropped once the operator's answer acknowledges them.
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/crypto.h"
#include "platform/core/text.h"
#include "stands/register/fiscal_register.h"
#include "stands/register/register_request.h"

namespace tillon::stand {
namespace {

// The tags whose value is a list of tags.
bool IsContainer(uint16_t tag) {
  static const uint16_t containers[] = {1059, 1084, 1119, 1174, 1223, 1224, 1256, 1260, 1261, 1291};
  return std::find(std::begin(containers), std::end(containers), tag) != std::end(containers);
}

uint64_t Number(QByteArrayView bytes, qsizetype at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

QByteArray Le(uint64_t value, int size) {
  QByteArray bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// The items of `data`, which must be whole: an item that runs past the end is refused.
std::optional<std::vector<FiscalRegister::TlvItem>> ParseItems(QByteArrayView data) {
  std::vector<FiscalRegister::TlvItem> items;
  qsizetype at = 0;
  while (at < data.size()) {
    if (data.size() - at < 4) return std::nullopt;
    const auto tag = static_cast<uint16_t>(Number(data, at, 2));
    const auto length = static_cast<qsizetype>(Number(data, at + 2, 2));
    at += 4;
    if (data.size() - at < length) return std::nullopt;
    FiscalRegister::TlvItem item{tag, data.sliced(at, length).toByteArray(), {}};
    if (IsContainer(tag)) {
      auto children = ParseItems(item.value);
      if (!children) return std::nullopt;
      item.items = std::move(*children);
    }
    items.push_back(std::move(item));
    at += length;
  }
  return items;
}

constexpr uint8_t kMessageVersion = 1;
const QByteArray kMessageSignature = QByteArrayLiteral("TFNM");
constexpr int kMessageHeader = 30;

}  // namespace

const FiscalRegister::TlvItem* FiscalRegister::TlvItem::Find(uint16_t number) const {
  for (const TlvItem& item : items) {
    if (item.tag == number) return &item;
  }
  return nullptr;
}

void FiscalRegister::SetUpFiscalDrive() {
  auto text = [](QString name, uint8_t size, const QString& value) {
    QByteArray bytes = ToAnsi(value).left(size);
    bytes.append(size - bytes.size(), '\0');
    return Field{std::move(name), true, size, 0, 0, bytes};
  };
  std::vector<Field> row(10, text(u"Резерв"_s, 1, {}));
  row.push_back(text(u"UIN"_s, 20, QString::number(uin_)));
  tables_[23] = {u"Встраиваемая и интернет техника"_s, 1, {row}};
}

void FiscalRegister::OnLineRegistered(const QString& name, uint64_t quantity, uint64_t price, int64_t sum) {
  DocumentLine line{name, sum, quantity, price, {}, {}};
  if (pending_code_) {
    line.marking_code = pending_code_->code;
    line.planned_status = pending_code_->planned_status;
    line.check_result = pending_code_->result;
    pending_code_.reset();
  }
  open_.lines.push_back(std::move(line));
}

void FiscalRegister::StartDocument() { open_ = {}; }

void FiscalRegister::SealDocument(int type, int64_t total) {
  open_.number = document_number_;
  open_.type = type;
  open_.total = total;
  documents_.push_back(std::exchange(open_, {}));
  checked_codes_.clear();
  pending_code_.reset();
}

void FiscalRegister::QueueForOperator(const DriveDocument& document) {
  // The message names the document as the drive numbers it, which is what the operator's answer
  // acknowledges.
  QByteArray body =
      Le(document.number, 4) + Le(document.type, 1) + Le(static_cast<uint64_t>(document.sum), 8);
  QByteArray header = kMessageSignature + Le(kMessageVersion, 2) + ToAnsi(drive_number_).left(16) + Le(0, 2);
  header += Le(static_cast<uint64_t>(body.size()), 2) + Le(0, 4);
  ofd_queue_.push_back(header + body);
}

bool FiscalRegister::Confirmed(const DriveDocument& document) const {
  // The drive sends its documents in their order: those before the first waiting one are confirmed.
  return ofd_queue_.empty() || document.number < FirstUnsentDocument();
}

uint32_t FiscalRegister::FirstUnsentDocument() const {
  if (ofd_queue_.empty() || ofd_queue_.front().size() < kMessageHeader + 4) return 0;
  return static_cast<uint32_t>(ReadLittleEndian(ofd_queue_.front(), kMessageHeader, 4));
}

void FiscalRegister::SetOFDServer(const QString& host, uint16_t port) {
  auto& row = tables_[19].cells[0];
  QByteArray address = ToAnsi(host).left(row[0].size);
  address.append(row[0].size - address.size(), '\0');
  row[0].value = address;
  row[1].value = Le(port, 2);
}

void FiscalRegister::QueueOFDMessage(const QByteArray& message) { ofd_queue_.push_back(message); }

void FiscalRegister::TakeOFDAnswer(const QByteArray& answer) {
  // The operator's answer names the document it acknowledges; any other answer leaves it waiting.
  if (ofd_queue_.empty() || answer.size() < kMessageHeader + 5 || !answer.startsWith(kMessageSignature))
    return;
  const QByteArray& message = ofd_queue_.front();
  if (message.size() < kMessageHeader + 4 || answer.mid(kMessageHeader, 4) != message.mid(kMessageHeader, 4))
    return;
  if (answer[kMessageHeader + 4] != 0) return;
  ofd_queue_.pop_front();
  ++acknowledged_;
}

uint8_t FiscalRegister::AddTags(const QByteArray& data, bool line_level) {
  // A correction receipt, the shift's opening and closing and a registration report take their tags
  // between their beginning and their building.
  const bool begun = correction_begun_ || opening_begun_ || closing_begun_ || closing_drive_ ||
                     registration_report_type_ != 0;
  if (!receipt_ && !(begun && !line_level)) return kWrongMode;
  auto items = ParseItems(data);
  if (!items || items->empty()) return kBadLength;
  if (line_level) {
    if (open_.lines.empty()) return kWrongMode;
    auto& tags = open_.lines.back().tags;
    tags.insert(tags.end(), items->begin(), items->end());
  } else {
    open_.tags.insert(open_.tags.end(), items->begin(), items->end());
  }
  return kOk;
}

uint8_t FiscalRegister::DocumentTags(Request& request) { return AddTags(request.Rest(), false); }
uint8_t FiscalRegister::LineTags(Request& request) { return AddTags(request.Rest(), true); }

uint8_t FiscalRegister::BufferedTags(Request&) {
  const QByteArray data = std::exchange(data_buffer_, {});
  return AddTags(data, false);
}

uint8_t FiscalRegister::LoadBlock(Request& request) {
  const auto type = request.Take(1);
  const auto number = static_cast<qsizetype>(request.Take(1));
  const QByteArray block = request.Rest();
  if (block.size() > 64 || (type != 0 && type != 1)) return kBadLength;
  if (number == 0) data_buffer_.clear();
  // Blocks come in order, each but the last one full.
  if (data_buffer_.size() != number * 64) return kBadLength;
  data_buffer_ += block;
  request.Put(request.operator_number, 1);
  return kOk;
}

uint8_t FiscalRegister::CheckMarkingCode(Request& request) {
  const auto status = request.Take(1);
  const auto mode = request.Take(1);
  const auto code_length = static_cast<qsizetype>(request.Take(1));
  const auto tlv_length = static_cast<qsizetype>(request.Take(1));
  if (request.Left() != code_length + tlv_length || code_length == 0 || mode != 0) return kBadLength;
  if ((status < 1 || status > 4) && status != 255) return kBadLength;
  const QByteArray code = request.data.mid(request.at, code_length);
  const QByteArray tlv = request.data.mid(request.at + code_length, tlv_length);
  if (!ParseItems(tlv)) return kBadLength;
  last_check_tlv_ = tlv;
  request.Rest();
  // A data-matrix code starts with its product number: "01" and 14 digits.
  const bool valid =
      code.size() >= 16 && code.startsWith("01") &&
      std::all_of(code.begin() + 2, code.begin() + 16, [](char c) { return c >= '0' && c <= '9'; });
  last_checked_ = code;
  last_check_valid_ = valid;
  last_check_status_ = static_cast<uint8_t>(status);
  request.Put(valid ? 0x03 : 0x01, 1);  // checked, and found valid
  request.Put(valid ? 0 : 2, 1);
  request.Put(valid ? 5 : 0, 1);
  request.Put(2, 1);  // the server's part: its error code and the code's status
  request.Put(0, 1);
  request.Put(valid ? 0x0F : 0x00, 1);
  return kOk;
}

uint8_t FiscalRegister::MarkingDecision(Request& request) {
  const auto decision = request.Take(1);
  if (decision == 2) {
    checked_codes_.clear();
    last_checked_.clear();
    return kOk;
  }
  if (decision > 1 || last_checked_.isEmpty()) return kWrongMode;
  // What the drive found, as the item keeps it: checked by the drive, its sign right, checked by
  // the marking server, its status right.
  if (decision == 1)
    checked_codes_.push_back(
        {last_checked_, last_check_status_, static_cast<uint8_t>(last_check_valid_ ? 0x0F : 0x01)});
  request.Put(last_check_valid_ ? 0x0F : 0x00, 1);
  last_checked_.clear();
  return kOk;
}

uint8_t FiscalRegister::BindMarkingCode(Request& request) {
  if (!receipt_ && mode_ != 2) return kWrongMode;
  const auto length = static_cast<qsizetype>(request.Take(1));
  QByteArray code = request.Rest();
  if (code.isEmpty()) {
    // The code was loaded into the data buffer first.
    code = data_buffer_.left(length);
    data_buffer_.clear();
  }
  if (code.size() != length || length == 0) return kBadLength;
  const auto accepted = std::find_if(checked_codes_.begin(), checked_codes_.end(),
                                     [&](const CheckedCode& checked) { return checked.code == code; });
  if (accepted == checked_codes_.end()) return kBadLength;
  // The classic register binds the code to the line just registered, the second family to the line
  // that comes next; a code bound before the receipt's first line waits for it in either. A line
  // takes one code: a second one for the same line is refused, and stays checked.
  const bool to_last_line = family_ == ModelFamily::kClassic && receipt_ && !open_.lines.empty();
  if (pending_code_ || (to_last_line && !open_.lines.back().marking_code.isEmpty())) return kWrongMode;
  const CheckedCode bound = *accepted;
  checked_codes_.erase(accepted);
  if (to_last_line) {
    DocumentLine& line = open_.lines.back();
    line.marking_code = bound.code;
    line.planned_status = bound.planned_status;
    line.check_result = bound.result;
    Print(u"  [М] товар с кодом маркировки"_s);
  } else {
    pending_code_ = bound;
  }
  request.Put(code.startsWith("01") ? 0x444D : 0, 2);
  QByteArray& answer = request.answer;
  std::swap(answer[0], answer[1]);  // the marking type is big-endian
  request.Put(1, 1);
  return kOk;
}

uint8_t FiscalRegister::Authorize(uint16_t code, const QByteArray& data) {
  static constexpr uint16_t kGuarded[] = {0xE0, 0x85, 0x8E, 0x41, 0xFF06, 0xFF36, 0xFF45};
  const bool guarded = std::find(std::begin(kGuarded), std::end(kGuarded), code) != std::end(kGuarded);
  if (!authorization_required_ || !guarded) return kOk;
  const QByteArray given = std::exchange(auth_code_, {});
  const QByteArray challenge = std::exchange(challenge_, {});
  if (given.isEmpty() || challenge.isEmpty() || auth_key_.isEmpty()) return kNotAuthorized;
  QByteArray message = challenge + static_cast<char>(data.size() & 0xFF) + data;
  const int pad = kAesBlockSize - static_cast<int>(message.size() % kAesBlockSize);
  message.append(QByteArray(pad, static_cast<char>(pad)));
  const QByteArray expected =
      AesEncryptCbc(auth_key_, QByteArray(kAesBlockSize, '\0'), message).right(kAesBlockSize);
  return given == expected ? kOk : kNotAuthorized;
}

uint8_t FiscalRegister::RandomSequence(Request& request) {
  challenge_ = RandomBytes(16);
  auth_code_.clear();
  request.Put(challenge_);
  return kOk;
}

uint8_t FiscalRegister::AuthorizationCode(Request& request) {
  const QByteArray code = request.Rest();
  if (code.size() != 16 || challenge_.isEmpty()) return kBadLength;
  auth_code_ = code;
  return kOk;
}

uint8_t FiscalRegister::WriteAuthKey(Request& request) {
  QByteArray data = request.Rest();
  if (data.size() != 32) return kBadLength;
  // A register with a key takes the new one only sealed under the old one.
  if (!auth_key_.isEmpty()) {
    data = AesDecryptCbc(auth_key_, QByteArray(kAesBlockSize, '\0'), data);
    if (data.right(8) != QByteArray(8, '\x08')) return kNotAuthorized;
  }
  if (Number(data, 16, 8) != uin_) return kBadLength;
  auth_key_ = data.left(16);
  return kOk;
}

uint8_t FiscalRegister::ResetAuthKey(Request& request) {
  if (request.Rest() != reset_code_) return kBadLength;
  auth_key_.clear();
  return kOk;
}

}  // namespace tillon::stand
