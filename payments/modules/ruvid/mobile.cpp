// The one client object of the process and its members. Each exchange opens its own connection,
// sends one sealed request and takes one sealed answer; its result is one byte of that answer.
#include <QRegularExpression>
#include <cmath>
#include <memory>

#include "payments/modules/ruvid/messages.h"
#include "payments/modules/ruvid/ruvid.h"
#include "platform/core/clock.h"
#include "platform/core/export.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"

namespace tillon::ruvid {
namespace {

using namespace Qt::StringLiterals;

constexpr int32_t kSocketFailed = -101;
constexpr int32_t kAnswerTooShort = -102;
constexpr int32_t kAnswerShorterThanKeys = -110;
constexpr int32_t kSealFailed = -111;
constexpr int32_t kAnswerTooLong = -112;
constexpr int32_t kSettingsUnreadable = -178;
constexpr int32_t kNoSettings = -199;
constexpr qsizetype kLongestAnswer = 999;
constexpr uint32_t kDefaultTimeout = 50000;
constexpr char16_t kNoServer[] = u"!";  // the last LoadSettings found no file

QString Wide(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

// The leading decimal digits of a value, as "%lu" reads them.
std::optional<uint32_t> Unsigned(const std::optional<QByteArray>& value) {
  if (!value) return std::nullopt;
  const QByteArray text = value->trimmed();
  qsizetype digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  return static_cast<uint32_t>(text.left(digits).toULongLong());
}

bool IsDottedAddress(const QString& host) {
  static const QRegularExpression pattern(
      u"^(25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}$"_s);
  return pattern.match(host).hasMatch();
}

class Mobile : public CRuvidMobile {
 public:
  Mobile();

  int32_t SendPayment(const int64_t* amount_a, const int64_t* amount_b, const QString& text1,
                      const QString& text2, const QString& text20, int32_t kind) {
    const auto low = static_cast<uint8_t>(kind);
    return Exchange(
        PaymentBody(amount_a ? *amount_a : 0, amount_b ? *amount_b : 0, text1, text2, text20, low),
        low == 1 ? 39 : 41);
  }
  int32_t QueryPayment(const QString& text20) { return Exchange(QueryBody(text20), 39); }

  int32_t GenerateCode(char16_t* buffer, int32_t size);
  void SetServer(const QString& host, int32_t port) {
    server_ = host.left(16);
    port_ = static_cast<uint32_t>(port);
  }
  int32_t LoadSettings(const QString& path);

 private:
  int32_t Exchange(const QByteArray& body, qsizetype result_at);

  Guid sender_, receiver_;
  RsaKey server_key_, own_key_;
  Guid application_;
  uint32_t timeout_ = kDefaultTimeout;
  QString server_;
  uint32_t port_ = 0;
  QString code_;
};

Mobile*& Instance() {
  static Mobile* instance = nullptr;
  return instance;
}

const TRuvidMembers kMembers = {
    .GetVersion = [](CRuvidMobile*) -> int32_t { return 9; },
    .GetPaymentPortName = [](CRuvidMobile*) -> const char16_t* { return u"PaymentPort"; },
    .SendPayment = [](CRuvidMobile* self, const int64_t* a, const int64_t* b, const char16_t* text1,
                      const char16_t* text2, const char16_t* text20, int32_t kind) -> int32_t {
      try {
        return static_cast<Mobile*>(self)->SendPayment(a, b, Wide(text1), Wide(text2), Wide(text20), kind);
      } catch (...) {
        return kSealFailed;
      }
    },
    .GenerateCode = [](CRuvidMobile* self, char16_t* buffer, int32_t size) -> int32_t {
      try {
        return static_cast<Mobile*>(self)->GenerateCode(buffer, size);
      } catch (...) {
        return 0;
      }
    },
    .QueryPayment = [](CRuvidMobile* self, const char16_t* text20) -> int32_t {
      try {
        return static_cast<Mobile*>(self)->QueryPayment(Wide(text20));
      } catch (...) {
        return kSealFailed;
      }
    },
    .SetServer =
        [](CRuvidMobile* self, const char16_t* host, int32_t port) {
          try {
            static_cast<Mobile*>(self)->SetServer(Wide(host), port);
          } catch (...) {
          }
        },
    .LoadSettings = [](CRuvidMobile* self, const char16_t* path) -> int32_t {
      try {
        return static_cast<Mobile*>(self)->LoadSettings(Wide(path));
      } catch (...) {
        return kSettingsUnreadable;
      }
    },
    .Destroy =
        [](CRuvidMobile* self, int32_t flags) {
          if ((flags & 1) == 0) return;
          if (Instance() == self) Instance() = nullptr;
          delete static_cast<Mobile*>(self);
        },
};

Mobile::Mobile() : CRuvidMobile{&kMembers} { ReadGuid("0d6b4e29-c37a-4f58-9e1d-72a5b3c8f046", application_); }

int32_t Mobile::LoadSettings(const QString& path) {
  server_ = QString::fromUtf16(kNoServer);
  const std::optional<QByteArray> file = TryReadFile(path);
  if (!file) return kSettingsUnreadable;
  const QByteArray settings = FindElement(*file, "PaymentServer").value_or(QByteArray());
  const auto element = [&](const char* name) { return FindElement(settings, name); };
  server_ = QString::fromLatin1(element("Server").value_or(QByteArray())).left(16);
  ReadGuid(element("ApplicationId").value_or(QByteArray()), application_);
  ReadGuid(element("ReceiverId").value_or(QByteArray()), receiver_);
  ReadGuid(element("SenderId").value_or(QByteArray()), sender_);
  // A key that cannot be read is left out, and the first exchange that needs it fails.
  const auto key = [&](const char* name) {
    try {
      return RsaKey::FromKeyValue(element(name).value_or(QByteArray()));
    } catch (const SealError&) {
      return RsaKey();
    }
  };
  own_key_ = key("PrivateKey");
  server_key_ = key("PublicKey");
  port_ = Unsigned(element("Port")).value_or(0);
  timeout_ = Unsigned(element("SendReceiveTimeout")).value_or(kDefaultTimeout);
  return 1;
}

int32_t Mobile::Exchange(const QByteArray& body, qsizetype result_at) {
  if (server_ == QStringView(kNoServer)) return kNoSettings;
  QByteArray request;
  try {
    request = SealRequest(application_, server_key_, own_key_, PlainMessage(sender_, receiver_, body));
  } catch (const SealError&) {
    return kSealFailed;
  }
  QByteArray answer;
  try {
    if (!IsDottedAddress(server_)) return kSocketFailed;
    const Milliseconds timeout(timeout_);
    TcpSocket socket(server_, static_cast<uint16_t>(port_), Deadline::After(timeout));
    socket.Write(request, Deadline::After(timeout));
    // One time-out for the whole answer: the length and the body after it.
    const Deadline deadline = Deadline::After(timeout);
    const QByteArray length = socket.ReadExactly(2, deadline);
    const qsizetype size = (static_cast<uint8_t>(length[0]) << 8) | static_cast<uint8_t>(length[1]);
    if (size > kLongestAnswer) return kAnswerTooLong;
    answer = socket.ReadExactly(size, deadline);
  } catch (const std::exception&) {
    return kSocketFailed;
  }
  try {
    const std::optional<QByteArray> plain = OpenAnswer(server_key_, own_key_, answer);
    if (!plain) return kAnswerShorterThanKeys;
    if (plain->size() <= result_at) return kAnswerTooShort;
    return static_cast<uint8_t>(plain->at(result_at));
  } catch (const SealError&) {
    return kSealFailed;
  }
}

// Fourteen digits from the clock: t (milliseconds since midnight, UTC), k (the tick count) and d
// (days since 2000-01-01, local time), interleaved always in the same order.
int32_t Mobile::GenerateCode(char16_t* buffer, int32_t size) {
  constexpr int32_t kLength = 14;
  const double utc = NowUtc().ToDays();
  const auto since_midnight =
      static_cast<int64_t>(std::llround((utc - std::floor(utc)) * 86400000.0)) % 86400000;
  const QString t = QString::number(since_midnight).rightJustified(8, u'0');
  const QString k = QString::number(Ticks().count() % 1000).rightJustified(3, u'0');
  const auto days = static_cast<int64_t>(std::floor(Now().ToDays() - DateTime::Make(2000, 1, 1).ToDays()));
  const QString d = QString::number(days % 1000).rightJustified(3, u'0');
  const QString digits = t + k + d;
  static constexpr int kOrder[kLength] = {8, 0, 11, 1, 9, 2, 12, 3, 10, 4, 13, 5, 6, 7};
  code_.clear();
  for (const int at : kOrder) code_ += digits[at];
  if (!buffer || size < kLength) return kLength;
  std::copy_n(reinterpret_cast<const char16_t*>(code_.utf16()), kLength, buffer);
  if (size > kLength) buffer[kLength] = u'\0';
  return kLength;
}

}  // namespace
}  // namespace tillon::ruvid

TILLON_EXPORT CRuvidMobile* getMobile() {
  try {
    tillon::ruvid::Mobile*& instance = tillon::ruvid::Instance();
    if (!instance) instance = new tillon::ruvid::Mobile();
    return instance;
  } catch (...) {
    return nullptr;
  }
}
