#include "payments/modules/ruvid/messages.h"

#include "platform/core/code_page.h"
#include "platform/core/crypto.h"

namespace tillon::ruvid {
namespace {

void AppendLittle(QByteArray& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Hexadecimal digits at `at` as sscanf's "%x" takes them; nothing when there is none.
std::optional<uint64_t> ReadHex(QByteArrayView text, qsizetype& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) at += 2;
  uint64_t value = 0;
  const qsizetype start = at;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) break;
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  if (at == start) return std::nullopt;
  return value;
}

QByteArray Text(const QString& text, qsizetype longest) { return ToAnsi(QStringView(text).left(longest)); }

// A text of at most 255 characters after its length byte.
QByteArray Counted(const QString& text) {
  const QByteArray bytes = Text(text, 255);
  return char(bytes.size()) + bytes;
}

QByteArray Twenty(const QString& text) { return Text(text, 20).leftJustified(20, '\0', true); }

}  // namespace

QByteArray Guid::Bytes() const {
  QByteArray out;
  AppendLittle(out, data1, 4);
  AppendLittle(out, data2, 2);
  AppendLittle(out, data3, 2);
  out.append(reinterpret_cast<const char*>(data4.data()), 8);
  return out;
}

Guid Guid::Random() {
  const QByteArray bytes = RandomBytes(16);
  Guid guid;
  std::memcpy(&guid.data1, bytes.constData(), 4);
  std::memcpy(&guid.data2, bytes.constData() + 4, 2);
  std::memcpy(&guid.data3, bytes.constData() + 6, 2);
  std::memcpy(guid.data4.data(), bytes.constData() + 8, 8);
  guid.data3 = static_cast<uint16_t>((guid.data3 & 0x0fff) | 0x4000);
  guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3f) | 0x80);
  return guid;
}

void ReadGuid(QByteArrayView text, Guid& guid) {
  guid.data4 = {};
  qsizetype at = 0;
  const auto group = [&](bool dash) -> std::optional<uint64_t> {
    if (dash) {
      if (at >= text.size() || text[at] != '-') return std::nullopt;
      ++at;
    }
    return ReadHex(text, at);
  };
  const std::optional<uint64_t> first = group(false);
  if (!first) return;
  guid.data1 = static_cast<uint32_t>(*first);
  const std::optional<uint64_t> second = group(true);
  if (!second) return;
  guid.data2 = static_cast<uint16_t>(*second);
  const std::optional<uint64_t> third = group(true);
  if (!third) return;
  guid.data3 = static_cast<uint16_t>(*third);
  const std::optional<uint64_t> fourth = group(true);
  if (!fourth) return;
  guid.data4[0] = static_cast<uint8_t>(*fourth >> 8);
  guid.data4[1] = static_cast<uint8_t>(*fourth);
  const std::optional<uint64_t> fifth = group(true);
  if (!fifth) return;
  for (int i = 0; i < 6; ++i) guid.data4[2 + i] = static_cast<uint8_t>(*fifth >> (8 * (5 - i)));
}

std::optional<QByteArray> FindElement(QByteArrayView text, QByteArrayView name) {
  const QByteArray open = '<' + name.toByteArray() + '>', close = "</" + name.toByteArray() + '>';
  const qsizetype start = text.indexOf(open);
  if (start < 0) return std::nullopt;
  const qsizetype end = text.indexOf(close, start + open.size());
  if (end < 0) return std::nullopt;
  return text.sliced(start + open.size(), end - start - open.size()).toByteArray();
}

QByteArray AmountBytes(int64_t amount) {
  const int64_t value = amount / 100;
  QByteArray out;
  int64_t power = 1;
  for (int k = 0; k < 4; ++k, power *= 256)
    out += static_cast<char>(static_cast<uint8_t>((value / power) % 256));
  return out;
}

QByteArray PaymentBody(int64_t amount_a, int64_t amount_b, const QString& text1, const QString& text2,
                       const QString& text20, uint8_t kind) {
  QByteArray body(1, static_cast<char>(kind));
  if (kind == 1) {
    body += QByteArray("\x03\x00", 2) + AmountBytes(amount_b) + AmountBytes(amount_a) + Counted(text1) +
            Counted(text2);
  } else {
    const QByteArray first = Text(text1, 255);
    body += QByteArray(1, '\0') + AmountBytes(amount_b) + AmountBytes(amount_a) + Counted(text2) +
            char(first.size()) + '\0' + first;
  }
  return body + char(20) + Twenty(text20);
}

QByteArray QueryBody(const QString& text20) { return QByteArray("\x01\x04\x00\x14", 4) + Twenty(text20); }

QByteArray PlainMessage(const Guid& sender, const Guid& receiver, QByteArrayView body) {
  return Guid::Random().Bytes() + char(1) + sender.Bytes() + receiver.Bytes() + body.toByteArray();
}

QByteArray SealRequest(const Guid& application, const RsaKey& server, const RsaKey& own,
                       QByteArrayView plain) {
  const QByteArray session = NewSessionKey();
  const QByteArray cipher = DesEncrypt(session, plain);
  const QByteArray signature = own.Sign(cipher);
  const QByteArray sealed_key = server.Encrypt(session);
  const qsizetype length = 16 + sealed_key.size() + signature.size() + cipher.size();
  QByteArray out;
  out += static_cast<char>(static_cast<uint8_t>(length / 255));
  out += static_cast<char>(static_cast<uint8_t>(length % 255));
  return out + application.Bytes() + sealed_key + signature + cipher;
}

std::optional<QByteArray> OpenAnswer(const RsaKey& server, const RsaKey& own, QByteArrayView answer) {
  const qsizetype own_size = own.Bytes(), server_size = server.Bytes();
  if (answer.size() < own_size + server_size) return std::nullopt;
  const QByteArray session = own.Decrypt(answer.first(own_size));
  const QByteArrayView signature = answer.sliced(own_size, server_size);
  const QByteArrayView cipher = answer.sliced(own_size + server_size);
  if (!server.Verify(cipher, signature)) throw SealError(Step::kVerify, u"Подпись ответа неверна");
  return DesDecrypt(session, cipher);
}

}  // namespace tillon::ruvid
