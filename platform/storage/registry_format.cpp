/*
 * Writes a tree of keys as lines of text and reads such text back into a tree. FormatKey goes down
 * the tree depth first and heads each key it writes with its full path, so the reader only has to
 * remember the key of the last bracketed line, to which ParseValueLine adds values. One line that
 * cannot be parsed gives up the whole text.
 */
#include "platform/storage/registry_format.h"

#include "platform/core/bytes.h"
#include "platform/core/text.h"

namespace tillon {
namespace {

constexpr QStringView kFirstLine = u"TILLON REGISTRY 1";
constexpr QStringView kLastLine = u"END";
constexpr qsizetype kEscapeDigits = 4;

// A line break becomes %000A, so a value stays on one line, and an escaped quote cannot end a name
// early. Surrogates go unit by unit, since an unpaired one has no UTF-8 form.
QString Escape(QStringView text) {
  QString escaped;
  for (const QChar c : text) {
    if (c < u' ' || c == u'%' || c == u'"' || c.isSurrogate()) {
      escaped += u"%" + QString::fromLatin1(ToBigEndian(c.unicode(), 2).toHex().toUpper());
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<QString> Unescape(QStringView text) {
  QString plain;
  for (qsizetype mark = text.indexOf(u'%'); mark >= 0; mark = text.indexOf(u'%')) {
    const auto unit = TryFromHex(text.mid(mark + 1, kEscapeDigits));
    if (!unit || unit->size() != 2) return std::nullopt;
    plain.append(text.first(mark)).append(QChar(static_cast<char16_t>(ReadBigEndian(*unit, 0, 2))));
    text = text.sliced(mark + 1 + kEscapeDigits);
  }
  return plain.append(text);
}

struct ValueFormatter {
  QString operator()(const QString& text) const { return u"text:" + Escape(text); }
  QString operator()(int32_t number) const { return u"int32:" + QString::number(number); }
  QString operator()(int64_t number) const { return u"int64:" + QString::number(number); }
  QString operator()(const QByteArray& bytes) const { return u"hex:" + ToHex(bytes, ' '); }
};

std::optional<RegistryValue> ParseValue(QStringView text) {
  // Without a colon indexOf gives -1, so the type is empty and matches nothing below. Only the
  // first colon counts: "text:a:b" holds "a:b".
  const QStringView type = text.first(text.indexOf(u':') + 1);
  const QStringView data = text.sliced(type.size());
  if (type == u"text:") return Unescape(data);
  if (type == u"int32:") return TryStrToInt(data);
  if (type == u"int64:") return TryStrToInt64(data);
  if (type == u"hex:") return TryFromHex(data);
  return std::nullopt;
}

void FormatKey(const RegistryKey& key, const QString& path, QString& out) {
  const QStringList values = key.ValueNames();
  const QStringList subkeys = key.KeyNames();
  // Create makes missing parents on reading, so a key with subkeys alone needs no line; one with
  // nothing in it does, or it would be lost.
  const bool implied_by_subkeys = values.isEmpty() && !subkeys.isEmpty();
  if (!implied_by_subkeys) out += u"\n[" + Escape(path) + u"]\n";
  for (const QString& name : values) {
    out += u"\"" + Escape(name) + u"\"=" + std::visit(ValueFormatter(), *key.Value(name)) + u"\n";
  }
  for (const QString& name : subkeys)
    FormatKey(*key.Find(name), path.isEmpty() ? name : path + u"\\" + name, out);
}

bool ParseValueLine(QStringView line, RegistryKey& key) {
  // Searching from 1 skips the opening quote, so a line that starts with ""= gives the empty name.
  const qsizetype name_end = line.indexOf(u"\"=", 1);
  if (!line.startsWith(u'"') || name_end < 0) return false;
  const auto name = Unescape(line.sliced(1, name_end - 1));
  auto value = ParseValue(line.sliced(name_end + 2));
  if (!name || !value) return false;
  key.SetValue(*name, std::move(*value));
  return true;
}

}  // namespace

QByteArray FormatRegistry(const RegistryKey& root) {
  QString text = kFirstLine.toString() + u"\n";
  FormatKey(root, {}, text);
  return (text + u"\n" + kLastLine + u"\n").toUtf8();
}

std::optional<RegistryKey> ParseRegistry(QByteArrayView bytes) {
  // Checked first, because fromUtf8 would quietly put replacement characters for bad bytes.
  if (!bytes.isValidUtf8()) return std::nullopt;
  QStringList lines = SplitLines(QString::fromUtf8(bytes));
  lines.removeAll(QString());
  if (lines.size() < 2 || lines.takeFirst() != kFirstLine || lines.takeLast() != kLastLine)
    return std::nullopt;

  RegistryKey root;
  // Values before the first bracketed line go to the root.
  RegistryKey* key = &root;
  for (const QStringView line : lines) {
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      const auto path = Unescape(line.sliced(1).chopped(1));
      if (!path) return std::nullopt;
      key = &root.Create(*path);
    } else if (!ParseValueLine(line, *key)) {
      return std::nullopt;
    }
  }
  return root;
}

}  // namespace tillon
