#include "payments/modules/giftora/settings.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <optional>
#include <span>
#include <sstream>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"

namespace tillon::giftora {
namespace {

namespace pt = boost::property_tree;

// Far beyond what a file of settings holds: a file beyond it is refused unread.
constexpr qsizetype kMostSettings = 1024 * 1024;

constexpr char kKeySetting[] = "TILLON_GIFTORA_PASSWORD_KEY";

struct NumberKey {
  const char* name;
  int32_t PaySettings::*field;
};
struct TextKey {
  const char* name;
  QByteArray PaySettings::*field;
  qsizetype capacity;  // 0: kept whole
};

constexpr NumberKey kNumbers[] = {{"Port", &PaySettings::Port},
                                  {"Width", &PaySettings::Width},
                                  {"MinimalPrice", &PaySettings::MinimalPrice},
                                  {"MaximumPrice", &PaySettings::MaximumPrice}};
constexpr TextKey kTextsBeforePassword[] = {{"Host", &PaySettings::Host, 0},
                                            {"Login", &PaySettings::Login, kShortText}};
constexpr TextKey kHeaders[] = {
    {"ActivationBillheader", &PaySettings::ActivationBillheader, kHeaderText},
    {"BillHeader", &PaySettings::BillHeader, kHeaderText},
    {"ConfirmationBillHeader", &PaySettings::ConfirmationBillHeader, kHeaderText},
    {"RefillActivationBillHeader", &PaySettings::RefillActivationBillHeader, kHeaderText}};

QByteArray Cut(const std::string& text, qsizetype capacity) {
  QByteArray bytes = QByteArray::fromStdString(text);
  // A text is zero-terminated in its field.
  if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0) bytes.truncate(zero);
  return capacity > 0 ? bytes.left(capacity) : bytes;
}

void ReadTexts(const pt::ptree& tree, PaySettings& settings, std::span<const TextKey> keys) {
  for (const TextKey& key : keys) {
    if (const auto value = tree.get_optional<std::string>(key.name)) {
      settings.*key.field = Cut(*value, key.capacity);
    }
  }
}

}  // namespace

QByteArray PasswordKey() {
  const QByteArray key = qgetenv(kKeySetting);
  if (key.isEmpty()) {
    throw Error(u"Не задан ключ пароля шлюза (настройка "_s + QLatin1StringView(kKeySetting) + u")"_s);
  }
  return key;
}

QByteArray XorCrypt(const QByteArray& text, const QByteArray& key) {
  if (key.isEmpty()) return text;
  const auto length = static_cast<uint16_t>(text.size());
  const auto key_length = static_cast<uint16_t>(key.size());
  QByteArray out(length, '\0');
  for (uint16_t i = 0; i < length; ++i) out[i] = static_cast<char>(text[i] ^ key[i % key_length]);
  return out;
}

void ReadSettings(PaySettings& settings, const QString& path) {
  settings = PaySettings{};
  pt::ptree tree;
  // A file that is there but cannot be read raises: its settings are not the defaults.
  const std::optional<QByteArray> bytes = TryReadFile(path, kMostSettings);
  if (!bytes) return;
  try {
    std::istringstream stream(bytes->toStdString());
    pt::read_xml(stream, tree);
  } catch (const std::exception&) {
    return;
  }
  try {
    for (const NumberKey& key : kNumbers) {
      if (const auto value = tree.get_optional<int32_t>(key.name)) settings.*key.field = *value;
    }
    ReadTexts(tree, settings, kTextsBeforePassword);
    const QByteArray stored = QByteArray::fromStdString(tree.get<std::string>("CryptedPassword", ""));
    if (!stored.isEmpty()) {
      try {
        settings.Password = Cut(XorCrypt(stored, PasswordKey()).toStdString(), kShortText);
      } catch (const Error& error) {
        settings.PasswordError = error.Message();
      }
    }
    ReadTexts(tree, settings, kHeaders);
  } catch (const std::exception&) {
  }
}

int32_t WriteSettings(const PaySettings& settings, const QString& path) {
  try {
    pt::ptree tree;
    for (const NumberKey& key : kNumbers) tree.add(key.name, std::to_string(settings.*key.field));
    for (const TextKey& key : kTextsBeforePassword) tree.add(key.name, (settings.*key.field).toStdString());
    tree.add("CryptedPassword", settings.Password.isEmpty()
                                    ? std::string()
                                    : XorCrypt(settings.Password, PasswordKey()).toStdString());
    for (const TextKey& key : kHeaders) tree.add(key.name, (settings.*key.field).toStdString());
    std::ostringstream stream;
    pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
    if (!stream) return -1;
    // A password byte equal to the key's at its place enciphers to zero, which no XML text holds
    // raw: it goes as a character reference, which the reader turns back into the byte.
    std::string text;
    for (const char c : stream.str()) text += c == '\0' ? std::string("&#0;") : std::string(1, c);
    // Replaced whole: a crash or a full disk leaves the settings that were there.
    ReplaceFile(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                FileAccess::kOwnerOnly);
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace tillon::giftora
