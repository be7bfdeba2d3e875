/*
 * Utility calls that read and write registry strings by full key path, list a file's bytes as
 * text, take MD5 digests, convert between decimal, hexadecimal and dates, and fill an object's
 * properties from an XML file. The calls keep no state between them and need no order. Both
 * registry calls first resolve their path through SplitKeyPath. Localize finds one element of the
 * XML and hands it to Apply, which walks the element and the object's properties side by side,
 * taking its settings from SettingPairs.
 */
#include "devices/small/ports/utilities.h"

#include <bit>
#include <pugixml.hpp>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/crypto.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"

namespace tillon::portavo {
namespace {

// The most that a file the configuration names may hold: one read byte by byte into lines, or a form's
// texts; and one whose digest is asked, an update package included. A file past its bound, however
// large or sparse, is refused once the byte past the bound is read.
constexpr qsizetype kMostReadFile = 16 * 1024 * 1024;
constexpr qsizetype kMostDigestedFile = 256 * 1024 * 1024;

struct KeyPath {
  RegistryRoot root;
  QString subkey;
};

// The roots by their names. The current hardware profile is a key of the machine's, as the system
// links it; the performance counters and the dynamic data of the old systems hold no strings, so
// those roots give no key.
std::optional<KeyPath> SplitKeyPath(const QString& path) {
  // A path with no backslash gives no key, even when it is a root's name alone.
  const qsizetype slash = path.indexOf(u'\\');
  if (slash < 0) return std::nullopt;
  const QString root = path.left(slash).toUpper();
  const QString subkey = path.mid(slash + 1);
  struct Root {
    QStringView name;
    // An empty root marks a name that is recognised but refused, which the caller sees just as it
    // sees an unknown name.
    std::optional<RegistryRoot> root;
    QStringView prefix;
  };
  static const Root kRoots[] = {
      {u"HKEY_CLASSES_ROOT", RegistryRoot::kClasses, {}},
      {u"HKEY_CURRENT_USER", RegistryRoot::kCurrentUser, {}},
      {u"HKEY_LOCAL_MACHINE", RegistryRoot::kLocalMachine, {}},
      {u"HKEY_USERS", RegistryRoot::kUsers, {}},
      {u"HKEY_PERFORMANCE_DATA", std::nullopt, {}},
      {u"HKEY_CURRENT_CONFIG", RegistryRoot::kLocalMachine,
       u"System\\CurrentControlSet\\Hardware Profiles\\Current\\"},
      {u"HKEY_DYN_DATA", std::nullopt, {}},
  };
  for (const Root& known : kRoots) {
    // The typed root was upper-cased above, so the names in the table must stay in capitals to
    // match.
    if (root != known.name) continue;
    if (!known.root) return std::nullopt;
    // For example, HKEY_CURRENT_CONFIG\Software becomes System\CurrentControlSet\Hardware
    // Profiles\Current\Software under the local machine's root.
    return KeyPath{*known.root, known.prefix + subkey};
  }
  return std::nullopt;
}

// Pads with zeros but never cuts: 255 to 4 digits is 00FF, and 74565 to 2 digits is still 12345.
QString IntToHex(uint64_t value, int digits) {
  return QString::number(value, 16).toUpper().rightJustified(std::max(digits, 0), u'0');
}

}  // namespace

// An unknown root, a missing key, a missing value and a registry error all give the same empty
// text as an empty value does.
QString GetRegValue(const QString& key_path, const QString& name) {
  const std::optional<KeyPath> path = SplitKeyPath(key_path);
  if (!path) return {};
  try {
    const std::optional<RegistryKey> key = ReadRegistry(path->root, path->subkey);
    if (!key) return {};
    // The value is read into 256 bytes, its closing zero among them.
    return key->Text(name).value_or(QString()).left(255);
  } catch (const Error&) {
    return {};
  }
}

bool SetRegValue(const QString& key_path, const QString& name, const QString& text) {
  const std::optional<KeyPath> path = SplitKeyPath(key_path);
  if (!path) return false;
  try {
    UpdateRegistry(path->root, path->subkey, [&](RegistryKey& key) { key.SetText(name, text); });
    return true;
  } catch (const Error&) {
    return false;
  }
}

QString ReadBinaryFile(const QString& file, int offset, int count) {
  const std::optional<QByteArray> bytes = TryReadFile(file, kMostReadFile);
  if (!bytes) return {};
  QString lines;
  int taken = 0;
  for (qsizetype at = std::max(offset, 0); at < bytes->size() && (count <= 0 || taken < count);
       ++at, ++taken) {
    // Without the cast a byte of 0xFF would be listed as -1 wherever char is signed, instead of
    // 255.
    lines += QString::number(static_cast<uint8_t>(bytes->at(at))) + u"\r\n";
  }
  return lines;
}

QString Md5OfFile(const QString& file) {
  return QString::fromLatin1(Digest(DigestKind::kMd5, ReadFile(file, kMostDigestedFile)).toHex());
}

QString HexConversion(int mode, const QString& text, int digits) {
  switch (mode) {
    case 1: {
      const std::optional<int64_t> value = TryStrToInt64(text);
      if (!value) return {};
      // A negative number is written in 32 bits, so -1 gives FFFFFFFF and not sixteen digits;
      // other numbers keep all 64.
      return IntToHex(*value < 0 ? static_cast<uint32_t>(*value) : static_cast<uint64_t>(*value), digits);
    }
    case 2: {
      const std::optional<int64_t> value = TryStrToInt64(u"$" + text);
      return value ? QString::number(*value) : QString();
    }
    // The digits are the bit pattern of the double that counts days, not its value: 1.0 would be
    // 3FF0000000000000. Mode 4 turns such a pattern back into a date.
    case 3: return IntToHex(std::bit_cast<uint64_t>(Now().ToDays()), digits);
    case 4: {
      bool valid = false;
      const uint64_t pattern = text.toULongLong(&valid, 16);
      try {
        // Text that does not parse as hexadecimal counts as a zero pattern, so it is formatted as
        // day 0.0.
        return DateTime::FromDays(std::bit_cast<double>(valid ? pattern : 0)).Format(u"yyyymmdd");
      } catch (const Error&) {
        return {};
      }
    }
    default: return {};
  }
}

namespace {

// Pairs "name=value" between blanks or semicolons; quotes group a value, and a doubled quote
// inside them is one quote.
std::vector<std::pair<QString, QString>> SettingPairs(QStringView text) {
  std::vector<std::pair<QString, QString>> pairs;
  qsizetype at = 0;
  const auto separator = [](QChar c) {
    return c == u' ' || c == u';' || c == u'\t' || c == u'\r' || c == u'\n';
  };
  while (at < text.size()) {
    while (at < text.size() && separator(text[at])) ++at;
    if (at >= text.size()) break;
    QString name;
    while (at < text.size() && text[at] != u'=' && !separator(text[at])) name += text[at++];
    // A word with no equals sign right after it is dropped: "a b=1" yields only b.
    if (at >= text.size() || text[at] != u'=') continue;
    ++at;
    QString value;
    // A quote groups only when it comes straight after the equals sign; later in a bare value it
    // is an ordinary character.
    if (at < text.size() && text[at] == u'"') {
      ++at;
      while (at < text.size()) {
        if (text[at] == u'"') {
          // The doubled quote must be tested before the closing one: "a ""b""" in the file's text
          // reads as a "b". A value whose quote is never closed runs to the end of the text.
          if (at + 1 < text.size() && text[at + 1] == u'"') {
            value += u'"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        value += text[at++];
      }
    } else {
      while (at < text.size() && !separator(text[at])) value += text[at++];
    }
    pairs.emplace_back(Trim(name), value);
  }
  return pairs;
}

void Apply(const pugi::xml_node& element, const Variant& object) {
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      for (const auto& [name, value] : SettingPairs(QString::fromUtf8(child.value()))) {
        // The trimmed, lower-cased copy serves only to recognise the two boolean words; any other
        // value is set as written, blanks and case included.
        const QString lowered = Trim(value).toLower();
        const Variant setting = lowered == u"ложь"     ? Variant(false)
                                : lowered == u"истина" ? Variant(true)
                                                       : Variant(value);
        // A setting the object refuses is skipped, and the ones after it are still applied.
        try {
          object.Set(name, setting);
        } catch (const Error&) {
        }
      }
    } else if (child.type() == pugi::node_element) {
      // A child element names a property whose value is itself an object, and the element's own
      // text sets that object's properties. If the property can't be read, the whole element is
      // passed over.
      std::optional<Variant> property;
      try {
        property = object.Get(QString::fromUtf8(child.name()));
      } catch (const Error&) {
        continue;
      }
      Apply(child, *property);
    }
  }
}

}  // namespace

void Localize(const QString& file, const QString& path, const Variant& form) {
  const std::optional<QByteArray> bytes = TryReadFile(file, kMostReadFile);
  if (!bytes) return;
  // Windows-1251 unless the declaration names UTF-8.
  const QByteArray head = bytes->left(bytes->indexOf("?>") + 1).toLower();
  // The parser below is told the text is UTF-8 whatever the declaration says, so other files are
  // converted first. With no declaration the search gives -1, the head is empty and the file is
  // taken as Windows-1251.
  const QByteArray utf8 = head.contains("encoding=\"utf-8\"") || head.contains("encoding='utf-8'")
                              ? *bytes
                              : FromAnsi(*bytes).toUtf8();
  pugi::xml_document document;
  if (!document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) return;
  pugi::xml_node node = document.document_element();
  QStringList steps = SplitLines(path);
  // The path holds one element name a line, and naming the document's root first is optional.
  if (!steps.isEmpty() && steps.front() == QString::fromUtf8(node.name())) steps.removeFirst();
  for (const QString& step : steps) {
    node = node.child(step.toUtf8().constData());
    // A step that isn't found leaves the form untouched, as nothing has been set yet.
    if (!node) return;
  }
  Apply(node, form);
}

}  // namespace tillon::portavo
