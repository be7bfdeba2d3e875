#include "stands/onec/documents.h"

#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "stands/onec/enumerations.h"

namespace tillon::onec {
namespace {

enum class Encoding { kUtf8, kAnsi, kOem };

Encoding EncodingOf(const std::optional<Variant>& name) {
  if (!name || name->IsEmpty()) return Encoding::kUtf8;
  const QString text =
      name->IsObject() ? EnumerationArgument(*name, u"КодировкаТекста")->Name() : name->To<QString>();
  if (SameText(text, u"UTF-8") || SameText(text, u"UTF8")) return Encoding::kUtf8;
  if (SameText(text, u"ANSI") || SameText(text, u"windows-1251")) return Encoding::kAnsi;
  if (SameText(text, u"OEM") || SameText(text, u"cp866")) return Encoding::kOem;
  // The enumeration's other values are encodings that the stand does not write.
  if (name->IsObject()) Raise(Format(u"Кодировка не поддерживается стендом: '%s'", text));
  Raise(Format(u"Неизвестная кодировка: '%s'", text));
}

QByteArray Encode(const QString& text, Encoding encoding) {
  switch (encoding) {
    case Encoding::kAnsi: return ToAnsi(text);
    case Encoding::kOem: return ToOem(text);
    default: return "\xEF\xBB\xBF" + text.toUtf8();
  }
}

QString Decode(QByteArray bytes, Encoding encoding) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  switch (encoding) {
    case Encoding::kAnsi: return FromAnsi(bytes);
    case Encoding::kOem: return FromOem(bytes);
    default: return QString::fromUtf8(bytes);
  }
}

}  // namespace

const MemberTable<File>& File::Members() {
  using Row = Member<File>;
  static const MemberTable<File> table{
      Row::ReadOnly(1, u"Name", u"Имя", [](File& self) { return QFileInfo(self.path_).fileName(); }),
      Row::ReadOnly(2, u"BaseName", u"ИмяБезРасширения",
                    [](File& self) { return QFileInfo(self.path_).completeBaseName(); }),
      Row::ReadOnly(3, u"Extension", u"Расширение",
                    [](File& self) {
                      const QString suffix = QFileInfo(self.path_).suffix();
                      return suffix.isEmpty() ? suffix : u'.' + suffix;
                    }),
      Row::ReadOnly(4, u"FullName", u"ПолноеИмя", [](File& self) { return self.path_; }),
      Row::ReadOnly(5, u"Path", u"Путь",
                    [](File& self) {
                      const QString folder = QFileInfo(self.path_).path();
                      return folder.endsWith(u'/') ? folder : folder + u'/';
                    }),
      Row::Method(6, u"Exist", u"Существует", [](File& self) { return QFileInfo::exists(self.path_); }),
      Row::Method(7, u"IsDirectory", u"ЭтоКаталог", [](File& self) { return FolderExists(self.path_); }),
      Row::Method(8, u"IsFile", u"ЭтоФайл", [](File& self) { return FileExists(self.path_); }),
      Row::Method(9, u"Size", u"Размер", [](File& self) { return FileSize(self.path_); }),
  };
  return table;
}

const MemberTable<TextDocument>& TextDocument::Members() {
  using Row = Member<TextDocument>;
  static const MemberTable<TextDocument> table{
      Row::Method(1, u"AddLine", u"ДобавитьСтроку",
                  [](TextDocument& self, const QString& line) {
                    self.lines_.append(SplitLines(line).value(0));
                    for (const QString& more : SplitLines(line).mid(1)) self.lines_.append(more);
                  }),
      Row::Method(2, u"InsertLine", u"ВставитьСтроку",
                  [](TextDocument& self, int n, const QString& line) {
                    if (n < 1 || n > self.lines_.size() + 1) Raise(u"Неверный номер строки");
                    self.lines_.insert(n - 1, line);
                  }),
      Row::Method(3, u"GetLine", u"ПолучитьСтроку", [](TextDocument& self, int n) { return self.Line(n); }),
      Row::Method(4, u"ReplaceLine", u"ЗаменитьСтроку",
                  [](TextDocument& self, int n, const QString& line) { self.Line(n) = line; }),
      Row::Method(5, u"DeleteLine", u"УдалитьСтроку",
                  [](TextDocument& self, int n) {
                    self.Line(n);
                    self.lines_.removeAt(n - 1);
                  }),
      Row::Method(6, u"LineCount", u"КоличествоСтрок",
                  [](TextDocument& self) { return static_cast<int>(self.lines_.size()); }),
      Row::Method(7, u"GetText", u"ПолучитьТекст",
                  [](TextDocument& self) { return self.lines_.join(u'\n'); }),
      Row::Method(8, u"SetText", u"УстановитьТекст",
                  [](TextDocument& self, const QString& text) { self.lines_ = SplitLines(text); }),
      Row::Method(9, u"Clear", u"Очистить", [](TextDocument& self) { self.lines_.clear(); }),
      // The lines end in CR LF unless a separator is given.
      Row::Method(10, u"Write", u"Записать",
                  [](TextDocument& self, const QString& path, const std::optional<Variant>& encoding,
                     const std::optional<QString>& separator) {
                    const QString text = separator ? self.lines_.join(*separator) : JoinLines(self.lines_);
                    ReplaceFile(path, Encode(text, EncodingOf(encoding)));
                  }),
      Row::Method(11, u"Read", u"Прочитать",
                  [](TextDocument& self, const QString& path, const std::optional<Variant>& encoding) {
                    const std::optional<QByteArray> bytes = TryReadFile(path);
                    if (!bytes) Raise(Format(u"Ошибка при открытии файла: '%s'", path));
                    self.lines_ = SplitLines(Decode(*bytes, EncodingOf(encoding)));
                  }),
  };
  return table;
}

QString& TextDocument::Line(int n) {
  if (n < 1 || n > lines_.size()) Raise(u"Неверный номер строки");
  return lines_[n - 1];
}

const MemberTable<Uuid>& Uuid::Members() {
  static const MemberTable<Uuid> table{};
  return table;
}

bool Uuid::SameAs(const Variant& other) const {
  const auto uuid = other.As<Uuid>();
  return uuid && uuid->id_ == id_;
}

}  // namespace tillon::onec
