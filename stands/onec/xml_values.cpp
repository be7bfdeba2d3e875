/*
 * Gives 1C scripts their text file, XML and value tree objects, and the XML text of plain values.
 * NewXmlOrTextValue picks a class by its lower-case type name, and scripts then reach the object
 * through its Members table. Text files are read or rewritten whole, so no file stays open between
 * calls. The XML reader and writer work on strings and must be opened by a call before they are
 * used. In a tree, ownership runs from the tree down to the rows, links upwards are weak, and one
 * column list is shared by them all.
 */
#include "stands/onec/xml_values.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "stands/onec/enumerations.h"

namespace tillon::onec {
namespace {

constexpr QStringView kNodeType = u"ТипУзлаXML";

Variant Enum(QStringView type, QStringView name) { return EnumerationValue(type, name); }

enum class Encoding { kUtf8, kAnsi, kOem };

// A value of КодировкаТекста, or a text that names an encoding; UTF-8 when none is given.
Encoding EncodingOf(const std::optional<Variant>& value) {
  if (!value || value->IsEmpty()) return Encoding::kUtf8;
  QString name;
  if (value->IsText()) {
    name = value->ToText();
  } else {
    name = EnumerationArgument(*value, u"КодировкаТекста")->Name();
  }
  if (SameText(name, u"UTF8") || SameText(name, u"UTF-8")) return Encoding::kUtf8;
  // Системная is treated as the ANSI code page, the same as windows-1251.
  if (SameText(name, u"ANSI") || SameText(name, u"windows-1251") || SameText(name, u"Системная"))
    return Encoding::kAnsi;
  if (SameText(name, u"OEM") || SameText(name, u"cp866")) return Encoding::kOem;
  // An unknown name raises instead of falling back to UTF-8, so a misspelt encoding can't quietly
  // garble a file.
  Raise(Format(u"Неизвестная кодировка: '%s'", name));
}

QByteArray Encoded(const QString& text, Encoding encoding) {
  switch (encoding) {
    case Encoding::kAnsi: return ToAnsi(text);
    case Encoding::kOem: return ToOem(text);
    default: return text.toUtf8();
  }
}

// A byte-order mark says UTF-8; otherwise UTF-8 when the bytes are valid UTF-8, else ANSI.
QString Recognised(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  // Stateless makes a sequence cut off at the end of the bytes count as an error, where a stateful
  // decoder would wait for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder returns a lazy result that is converted on assignment to QString. With auto here,
  // hasError() would be asked before anything was decoded. The windows-1251 bytes CF F0 ("Пр")
  // fail, since F0 can't follow the lead byte CF, and so are read as ANSI.
  QString text = decoder(bytes);
  return decoder.hasError() ? FromAnsi(bytes) : text;
}

// ЗаписьТекста: the file is made (or emptied) as the writer is, unless it is appended to; each line
// ends in the line separator (CR LF unless one is given), which the file gets as its own separator
// when that is given. A UTF-8 file that the writer starts begins with a byte-order mark, as the
// platform writes it.
class TextWriter final : public Automated<TextWriter>, public Value1C {
 public:
  static const MemberTable<TextWriter>& Members() {
    using Row = Member<TextWriter>;
    static const MemberTable<TextWriter> table{
        Row::Method(1, u"WriteLine", u"ЗаписатьСтроку",
                    [](TextWriter& self, const QString& line) { self.Append(line + self.separator_); }),
        Row::Method(2, u"Write", u"Записать",
                    [](TextWriter& self, const QString& text) { self.Append(text); }),
        Row::Method(3, u"Close", u"Закрыть", [](TextWriter& self) { self.open_ = false; }),
    };
    return table;
  }
  // Without append the file is written at once, so a bad path raises here and not at the first
  // write.
  TextWriter(QString path, Encoding encoding, QString separator = u"\r\n"_s, bool append = false,
             QString file_separator = {})
      : path_(std::move(path)),
        encoding_(encoding),
        separator_(std::move(separator)),
        file_separator_(std::move(file_separator)) {
    if (append) {
      // An existing file is taken over byte for byte: it gets no byte-order mark, its old text is
      // not converted to the chosen encoding, and it is not written until the first Append. If it
      // can't be read, the writer goes on below as for a new file.
      if (const std::optional<QByteArray> bytes = TryReadFile(path_)) {
        content_ = *bytes;
        return;
      }
    }
    Store(encoding_ == Encoding::kUtf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray());
  }
  QString Presentation() const override { return u"ЗаписьТекста"_s; }

 private:
  // Both write methods end here. The text is taken by value because the separator replacement
  // edits it in place.
  void Append(QString text) {
    if (!open_) Raise(u"Объект ЗаписьТекста закрыт");
    // This covers separators inside the caller's text too, not just the one that WriteLine adds.
    // With the default separator and LF as the file separator, writing the line "a" CR LF "b"
    // stores "a" LF "b" LF.
    if (!file_separator_.isEmpty()) text.replace(separator_, file_separator_);
    // Each write stores the whole file again, so the file is up to date after every call, at a
    // cost that grows with its size.
    Store(content_ + Encoded(text, encoding_));
  }
  void Store(const QByteArray& content) {
    try {
      ReplaceFile(path_, content);
    } catch (const Error&) {
      Raise(u"Ошибка при открытии файла: " + path_);
    }
    // Set after the file was replaced: if that raises, content_ still matches the last stored
    // state and a repeated write doesn't double the text.
    content_ = content;
  }

  QString path_;
  Encoding encoding_;
  QString separator_;
  // Empty means that separators go to the file unchanged.
  QString file_separator_;
  // The encoded bytes of the whole file as last read or stored, including a byte-order mark if it
  // has one.
  QByteArray content_;
  // Cleared by Закрыть, after which Append raises. Closing has nothing to flush, as each write is
  // already in the file.
  bool open_ = true;
};

// ЧтениеТекста: the whole file is read as the reader is made.
class TextReader final : public Automated<TextReader>, public Value1C {
 public:
  static const MemberTable<TextReader>& Members() {
    using Row = Member<TextReader>;
    static const MemberTable<TextReader> table{
        // The rest of the text; Undefined once everything was read.
        Row::Method(1, u"Read", u"Прочитать",
                    [](TextReader& self) {
                      // The flag, not the text, marks the end: an empty file gives an empty string
                      // on the first call and Undefined on the next.
                      if (self.read_) return Variant();
                      self.read_ = true;
                      return Variant(self.text_);
                    }),
        Row::Method(2, u"Close", u"Закрыть", [](TextReader&) {}),
    };
    return table;
  }
  TextReader(const QString& path, const std::optional<Variant>& encoding) {
    const std::optional<QByteArray> bytes = TryReadFile(path);
    if (!bytes) Raise(u"Ошибка при открытии файла: " + path);
    // A byte-order mark outweighs the encoding that the caller names: such a file goes to
    // Recognised, which reads it as UTF-8 and drops the mark.
    if (encoding && !encoding->IsEmpty() && !bytes->startsWith("\xEF\xBB\xBF")) {
      switch (EncodingOf(encoding)) {
        case Encoding::kAnsi: text_ = FromAnsi(*bytes); break;
        case Encoding::kOem: text_ = FromOem(*bytes); break;
        // With UTF-8 named outright there is no fallback to ANSI; invalid bytes become replacement
        // characters.
        default: text_ = QString::fromUtf8(*bytes);
      }
    } else {
      text_ = Recognised(*bytes);
    }
  }
  QString Presentation() const override { return u"ЧтениеТекста"_s; }

 private:
  QString text_;
  bool read_ = false;
};

// ЧтениеXML over a file or a text. Blank text between elements is skipped, as the platform skips
// it by default; an element's namespace declarations count among its attributes, first.
class XmlReader final : public Automated<XmlReader>, public Value1C {
 public:
  static const MemberTable<XmlReader>& Members() {
    using Row = Member<XmlReader>;
    static const MemberTable<XmlReader> table{
        Row::Method(1, u"OpenFile", u"ОткрытьФайл",
                    [](XmlReader& self, const QString& path) {
                      const std::optional<QByteArray> bytes = TryReadFile(path);
                      if (!bytes) Raise(u"Ошибка при открытии файла: " + path);
                      // The bytes are decoded here, before parsing, so Start gets the same kind of
                      // text from a file as from УстановитьСтроку.
                      self.Start(Decoded(*bytes));
                    }),
        Row::Method(2, u"SetString", u"УстановитьСтроку",
                    [](XmlReader& self, const QString& text) { self.Start(text); }),
        Row::Method(3, u"Read", u"Прочитать", [](XmlReader& self) { return self.Next(); }),
        Row::ReadOnly(4, u"NodeType", u"ТипУзла",
                      [](XmlReader& self) { return Enum(kNodeType, self.Current().type); }),
        Row::ReadOnly(5, u"Name", u"Имя", [](XmlReader& self) { return self.Current().name; }),
        Row::ReadOnly(6, u"LocalName", u"ЛокальноеИмя",
                      [](XmlReader& self) {
                        const QString name = self.Current().name;
                        // Without a colon indexOf gives -1, so mid(0) returns the whole name. For
                        // "xs:element" it gives 2, and mid(3) returns "element".
                        return name.mid(name.indexOf(u':') + 1);
                      }),
        Row::ReadOnly(7, u"Value", u"Значение", [](XmlReader& self) { return self.Current().value; }),
        Row::Method(8, u"AttributeCount", u"КоличествоАтрибутов",
                    [](XmlReader& self) { return static_cast<int>(self.node_.attributes.size()); }),
        Row::Method(9, u"AttributeName", u"ИмяАтрибута",
                    [](XmlReader& self, int index) { return self.Attribute(index).first; }),
        Row::Method(10, u"AttributeValue", u"ЗначениеАтрибута",
                    [](XmlReader& self, const Variant& index_or_name) {
                      // A text is looked up as the full name with its prefix, matched exactly, and
                      // a missing attribute gives Undefined. Anything else is taken as an index,
                      // which raises when out of range. Both search node_, so they still work
                      // after ПрочитатьАтрибут has moved on to an attribute.
                      if (index_or_name.IsText()) {
                        for (const auto& [name, value] : self.node_.attributes)
                          if (name == index_or_name.ToText()) return Variant(value);
                        return Variant();
                      }
                      return Variant(self.Attribute(index_or_name.To<int32_t>()).second);
                    }),
        // Moves to the element's next attribute: Имя and Значение are then the attribute's.
        Row::Method(11, u"ReadAttribute", u"ПрочитатьАтрибут",
                    [](XmlReader& self) {
                      // node_ remains the element while its attributes are walked, so this holds
                      // on each step and not just the first.
                      if (self.node_.type != u"НачалоЭлемента" && self.node_.type != u"Атрибут") return false;
                      const size_t next = self.attribute_ ? *self.attribute_ + 1 : 0;
                      // attribute_ is left on the last attribute, so Имя and Значение keep giving
                      // it until the next Read. With two attributes the calls return true, true,
                      // then false.
                      if (next >= self.node_.attributes.size()) return false;
                      self.attribute_ = next;
                      return true;
                    }),
        Row::Method(12, u"Close", u"Закрыть", [](XmlReader& self) { self.reader_.reset(); }),
    };
    return table;
  }
  QString Presentation() const override { return u"ЧтениеXML"_s; }

 private:
  // A copy of one token in plain strings, since the views that QXmlStreamReader hands out don't
  // outlive its next step.
  struct Node {
    // The name of a value of ТипУзлаXML. The default is what the reader shows before the first
    // Read and after the end.
    QString type = u"Ничего"_s;
    QString name;
    QString value;
    // Full names with their values; the script's attribute indexes are positions in this list.
    std::vector<std::pair<QString, QString>> attributes;
  };

  // The text of a file as its declaration names it: windows-1251 or UTF-8.
  static QString Decoded(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    // [^>]* keeps the match inside the declaration, so the word encoding further on in the
    // document doesn't count. Any other declared encoding is read as UTF-8.
    static const QRegularExpression declared(u"^<\\?xml[^>]*encoding\\s*=\\s*[\"']windows-1251[\"']"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so the head can be searched before the real
    // encoding is known. A declaration that names its encoding beyond the first 200 bytes is not
    // noticed.
    const QString head = QString::fromLatin1(bytes.left(200));
    return declared.match(head).hasMatch() ? FromAnsi(bytes) : QString::fromUtf8(bytes);
  }

  void Start(const QString& text) {
    // The declaration's encoding is already applied; the reader must not apply it again.
    static const QRegularExpression encoding(u"^(<\\?xml[^>]*?)\\s+encoding\\s*=\\s*[\"'][^\"']*[\"']"_s);
    QString plain = text;
    plain.replace(encoding, u"\\1"_s);
    // A fresh parser, with the node and attribute cleared below, lets one reader object be opened
    // again at any point without traces of the earlier text.
    reader_ = std::make_unique<QXmlStreamReader>(plain);
    node_ = {};
    attribute_.reset();
  }

  QXmlStreamReader& Reader() {
    if (!reader_) Raise(u"Объект ЧтениеXML не открыт");
    return *reader_;
  }

  // Moves to the next token that has a node type of its own and copies it into node_. Returns
  // false at the end of the document and raises on malformed or cut-off XML.
  bool Next() {
    QXmlStreamReader& reader = Reader();
    // The index belongs to the attributes of the node being left, so it has to go before node_
    // changes.
    attribute_.reset();
    // atEnd() is also true after a parse error, so another Read after a failure skips the loop and
    // raises the same error again.
    while (!reader.atEnd()) {
      const QXmlStreamReader::TokenType token = reader.readNext();
      if (reader.hasError()) break;
      // Built apart from node_, so a parse error leaves the previous node in place.
      Node node;
      switch (token) {
        case QXmlStreamReader::StartElement:
          node.type = u"НачалоЭлемента"_s;
          node.name = reader.qualifiedName().toString();
          // Qt keeps namespace declarations out of attributes(), so they are merged in by hand.
          // For <a id="1" xmlns:x="v"> the name at index 0 is "xmlns:x" and at index 1 "id".
          for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
            const QString prefix = declaration.prefix().toString();
            node.attributes.emplace_back(prefix.isEmpty() ? u"xmlns"_s : u"xmlns:" + prefix,
                                         declaration.namespaceUri().toString());
          }
          for (const QXmlStreamAttribute& attribute : reader.attributes())
            node.attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
          break;
        case QXmlStreamReader::EndElement:
          node.type = u"КонецЭлемента"_s;
          node.name = reader.qualifiedName().toString();
          break;
        case QXmlStreamReader::Characters:
          // Inside the switch, continue goes on with the while loop, to the next token.
          if (reader.isWhitespace()) continue;
          // Qt reports a CDATA section as Characters too, so only isCDATA() tells the two apart.
          node.type = reader.isCDATA() ? u"СекцияCDATA"_s : u"Текст"_s;
          node.value = reader.text().toString();
          break;
        case QXmlStreamReader::Comment:
          node.type = u"Комментарий"_s;
          node.value = reader.text().toString();
          break;
        case QXmlStreamReader::ProcessingInstruction:
          node.type = u"ИнструкцияОбработки"_s;
          node.name = reader.processingInstructionTarget().toString();
          node.value = reader.processingInstructionData().toString();
          break;
        case QXmlStreamReader::DTD:
          node.type = u"ОпределениеТипаДокумента"_s;
          node.value = reader.text().toString();
          break;
        // The start and end of the document and unresolved entity references give no node: the
        // first Read of <?xml version="1.0"?><a/> already stands on the element.
        default: continue;
      }
      node_ = std::move(node);
      return true;
    }
    if (reader.hasError()) {
      Raise(Format(u"Ошибка разбора XML: - [%d,%d] %s", static_cast<int>(reader.lineNumber()),
                   static_cast<int>(reader.columnNumber()), reader.errorString()));
    }
    // Past the end the type is "Ничего" again and the last element's attributes are gone.
    node_ = {};
    return false;
  }

  // The node that the reader stands on, or the attribute that ПрочитатьАтрибут moved to.
  Node Current() const {
    if (!attribute_) return node_;
    Node attribute;
    attribute.type = u"Атрибут"_s;
    attribute.name = node_.attributes[*attribute_].first;
    attribute.value = node_.attributes[*attribute_].second;
    return attribute;
  }

  // The reference points into node_ and is good until the next Read or a new opening; the callers
  // copy from it at once.
  const std::pair<QString, QString>& Attribute(int index) const {
    // The sign is tested first, since a negative index would turn into a huge size_t.
    if (index < 0 || size_t(index) >= node_.attributes.size())
      Raise(u"Индекс находится за границами диапазона");
    return node_.attributes[index];
  }

  // Null until a file or string is opened and again after Закрыть; Reader() turns that into a 1C
  // error.
  std::unique_ptr<QXmlStreamReader> reader_;
  Node node_;
  // A position in node_.attributes, or empty while the reader stands on the node itself. It must
  // be cleared whenever node_ is replaced.
  std::optional<size_t> attribute_;
};

// ЗаписьXML into a string. An element without content is closed as "<name .../>"; attribute values
// are escaped as the platform escapes them.
class XmlWriter final : public Automated<XmlWriter>, public Value1C {
 public:
  static const MemberTable<XmlWriter>& Members() {
    using Row = Member<XmlWriter>;
    static const MemberTable<XmlWriter> table{
        Row::Method(1, u"SetString", u"УстановитьСтроку",
                    [](XmlWriter& self, const std::optional<Variant>& encoding) {
                      // The encoding is just the name that the declaration will show. The result
                      // stays a string, so nothing is converted to it.
                      self.encoding_ = encoding && encoding->IsText() ? encoding->ToText() : u"UTF-8"_s;
                      // An empty string, unlike an empty optional, marks the writer as open.
                      // Calling this again drops whatever was written so far.
                      self.text_ = QString();
                      self.open_.clear();
                      self.tag_pending_ = false;
                    }),
        Row::Method(2, u"WriteRaw", u"ЗаписатьБезОбработки",
                    [](XmlWriter& self, const QString& text) {
                      // Content must not land inside an unfinished start tag, so its ">" is
                      // written first. The text itself goes in unescaped.
                      self.CloseTag();
                      self.Text() += text;
                    }),
        Row::Method(3, u"WriteXMLDeclaration", u"ЗаписатьОбъявлениеXML",
                    [](XmlWriter& self) {
                      // This is added wherever the text stands, so it has to be the first thing
                      // written: XML allows the declaration only at the very start.
                      self.Text() += u"<?xml version=\"1.0\" encoding=\"" + self.encoding_ + u"\"?>";
                    }),
        Row::Method(4, u"Close", u"Закрыть",
                    [](XmlWriter& self) {
                      // A pending start tag is covered too, as its name is already in open_.
                      if (!self.open_.isEmpty()) Raise(u"Не закрыт элемент " + self.open_.back());
                      // The text is copied out before the reset. From then on the writer raises
                      // until УстановитьСтроку opens it again.
                      const QString text = self.Text();
                      self.text_.reset();
                      return text;
                    }),
        Row::Method(5, u"WriteStartElement", u"ЗаписатьНачалоЭлемента",
                    [](XmlWriter& self, const QString& name, const std::optional<QString>&) {
                      if (name.isEmpty()) Raise(u"Неверное имя элемента");
                      // Finishes the parent's start tag, which may still lack its ">".
                      self.CloseTag();
                      // The ">" is held back until it is known whether anything follows. Start a,
                      // start b, end, end gives <a>, then <b/>, then </a>; start a, end gives
                      // <a/>.
                      self.Text() += u"<" + name;
                      self.open_.append(name);
                      self.tag_pending_ = true;
                    }),
        Row::Method(
            6, u"WriteAttribute", u"ЗаписатьАтрибут",
            [](XmlWriter& self, const QString& name, const Variant& value) {
              // Once text or a child element was written the start tag is finished, and an
              // attribute would fall into the content.
              if (!self.tag_pending_) Raise(u"Атрибут можно записать только в начале элемента");
              // Numbers, dates and booleans take their XML form, for example true and not a
              // localised word.
              QString text = value.IsText() ? value.ToText() : XmlString(value);
              // The ampersand has to go first, or the one in a fresh &lt; would be escaped again.
              // The value a<"b" becomes a&lt;&quot;b&quot;.
              text.replace(u"&"_s, u"&amp;"_s).replace(u"<"_s, u"&lt;"_s).replace(u"\""_s, u"&quot;"_s);
              self.Text() += u" " + name + u"=\"" + text + u"\"";
            }),
        Row::Method(7, u"WriteEndElement", u"ЗаписатьКонецЭлемента",
                    [](XmlWriter& self) {
                      if (self.open_.isEmpty()) Raise(u"Нет открытого элемента");
                      if (self.tag_pending_) {
                        self.Text() += u"/>";
                        self.tag_pending_ = false;
                      } else {
                        // The name comes from the stack, so end tags match their start tags in the
                        // right order.
                        self.Text() += u"</" + self.open_.back() + u">";
                      }
                      self.open_.removeLast();
                    }),
        Row::Method(
            8, u"WriteText", u"ЗаписатьТекст",
            [](XmlWriter& self, const QString& text) {
              // This happens for an empty text too, so start a, text "", end gives <a></a> and not
              // <a/>.
              self.CloseTag();
              QString escaped = text;
              self.Text() +=
                  escaped.replace(u"&"_s, u"&amp;"_s).replace(u"<"_s, u"&lt;"_s).replace(u">"_s, u"&gt;"_s);
            }),
        Row::Method(
            9, u"WriteNamespaceMapping", u"ЗаписатьСоответствиеПространстваИмен",
            [](XmlWriter& self, const QString& prefix, const QString& uri) {
              // The mapping is written as an attribute, so the same rule holds as for
              // ЗаписатьАтрибут. An empty prefix declares the default namespace.
              if (!self.tag_pending_) Raise(u"Пространство имен можно записать только в начале элемента");
              QString text = uri;
              text.replace(u"&"_s, u"&amp;"_s).replace(u"<"_s, u"&lt;"_s).replace(u"\""_s, u"&quot;"_s);
              self.Text() += (prefix.isEmpty() ? u" xmlns"_s : u" xmlns:" + prefix) + u"=\"" + text + u"\"";
            }),
    };
    return table;
  }
  QString Presentation() const override { return u"ЗаписьXML"_s; }

 private:
  // Access to the output goes through here, so using a writer that is not open raises instead of
  // reading an empty optional.
  QString& Text() {
    if (!text_) Raise(u"Объект ЗаписьXML не открыт");
    return *text_;
  }
  // Has to run before anything is written as element content. ЗаписатьКонецЭлемента leaves it out,
  // since it ends a pending tag with "/>".
  void CloseTag() {
    if (!tag_pending_) return;
    Text() += u">";
    tag_pending_ = false;
  }

  QString encoding_;
  std::optional<QString> text_;
  // Names of the elements not yet ended, outermost first.
  QStringList open_;
  // True while the last start tag still lacks its ">", that is, while attributes can be added.
  bool tag_pending_ = false;
};

// ДеревоЗначений. Rows hold their values by column place; a column added later reads Undefined in
// the rows made before it.
class ValueTree;
class ValueTreeRow;

// The columns of a tree, which its rows share: a row that outlives its tree still reads its cells.
struct TreeColumns {
  // A column's position here is also the position of its cell in each row, so names may be
  // appended but not moved or removed without changing the rows as well.
  QStringList names;

  std::optional<int> IndexOf(QStringView name) const {
    for (qsizetype i = 0; i < names.size(); ++i)
      if (SameText(names[i], name)) return static_cast<int>(i);
    return std::nullopt;
  }
};

// One level of rows: either the top of a tree or the children of one row. It owns its rows, while
// the links to the tree and the parent row are weak, so that no cycle keeps them alive.
class ValueTreeRows final : public Automated<ValueTreeRows>, public Value1C {
 public:
  static const MemberTable<ValueTreeRows>& Members();
  ValueTreeRows(std::shared_ptr<TreeColumns> columns, std::weak_ptr<ValueTree> tree,
                std::weak_ptr<ValueTreeRow> parent)
      : columns_(std::move(columns)), tree_(std::move(tree)), parent_(std::move(parent)) {}
  QString Presentation() const override { return u"КоллекцияСтрокДереваЗначений"_s; }
  std::unique_ptr<Enumerator> NewEnum() override;

  std::vector<std::shared_ptr<ValueTreeRow>> rows;

 private:
  // Own rows, then with `deep` each one's subtree after it.
  void Walk(bool deep, const std::function<void(const std::shared_ptr<ValueTreeRow>&)>& visit) const;

  std::shared_ptr<TreeColumns> columns_;
  std::weak_ptr<ValueTree> tree_;
  // The row whose children these are, empty at the top level. Added rows get it as their own
  // parent.
  std::weak_ptr<ValueTreeRow> parent_;
};

class ValueTree final : public Automated<ValueTree>, public Value1C {
 public:
  static const MemberTable<ValueTree>& Members();
  // Trees must be made here: a plainly constructed one has neither columns nor rows. The columns
  // come first because the row collection shares them.
  static std::shared_ptr<ValueTree> Make() {
    auto tree = std::make_shared<ValueTree>();
    tree->columns = std::make_shared<TreeColumns>();
    tree->rows_ = std::make_shared<ValueTreeRows>(tree->columns, tree, std::weak_ptr<ValueTreeRow>());
    tree->self_ = tree;
    return tree;
  }
  QString Presentation() const override { return u"ДеревоЗначений"_s; }

  std::optional<int> ColumnIndex(QStringView name) const { return columns->IndexOf(name); }

  std::shared_ptr<TreeColumns> columns;

 private:
  std::shared_ptr<ValueTreeRows> rows_;
  // Lets the tree hand out links to itself. A strong pointer here would keep the tree alive for
  // ever.
  std::weak_ptr<ValueTree> self_;
};

// A row's columns act as its properties: the key methods below turn a column name into a position
// in values_.
class ValueTreeRow final : public KeyedObject<ValueTreeRow>, public Value1C {
 public:
  static const MemberTable<ValueTreeRow>& Members();
  QString Presentation() const override { return u"СтрокаДереваЗначений"_s; }

  static std::shared_ptr<ValueTreeRow> Make(const std::shared_ptr<TreeColumns>& columns,
                                            std::weak_ptr<ValueTree> tree,
                                            std::weak_ptr<ValueTreeRow> parent) {
    auto row = std::make_shared<ValueTreeRow>();
    row->columns_ = columns;
    row->tree_ = tree;
    row->parent_ = std::move(parent);
    // The child collection needs a weak link to this row, which exists only once make_shared has
    // returned, so the row is filled in here and not in a constructor. The tree link is copied
    // above because it is needed again here.
    row->rows_ = std::make_shared<ValueTreeRows>(columns, tree, row);
    return row;
  }

  // Raises 1C's refusal for a column that the tree lacks.
  Variant Cell(QStringView column) {
    const auto at = FindKey(column);
    if (!at) Raise(Format(u"Поле объекта не обнаружено (%s)", column));
    return GetKey(*at);
  }
  const std::shared_ptr<ValueTreeRows>& Rows() const { return rows_; }

 private:
  std::shared_ptr<ValueTree> Tree() const {
    auto tree = tree_.lock();
    if (!tree) Raise(u"Дерево значений удалено");
    return tree;
  }
  std::optional<int> FindKey(QStringView name) override { return columns_->IndexOf(name); }
  QString KeyName(int key) override { return columns_->names[key]; }
  // values_ may be shorter than the column list, so a missing cell is a normal case and not an
  // error.
  Variant GetKey(int key) override { return size_t(key) < values_.size() ? values_[key] : Variant(); }
  void SetKey(int key, const Variant& value) override {
    // Grows just far enough for this cell: setting key 2 in an empty row makes three cells, with 0
    // and 1 left Undefined.
    if (values_.size() <= size_t(key)) values_.resize(key + 1);
    values_[key] = value;
  }

  std::shared_ptr<TreeColumns> columns_;
  std::weak_ptr<ValueTree> tree_;
  std::weak_ptr<ValueTreeRow> parent_;
  std::shared_ptr<ValueTreeRows> rows_;
  VariantArray values_;
};

// Колонки of a tree: enough to name them.
class ValueTreeColumns final : public Automated<ValueTreeColumns>, public Value1C {
 public:
  static const MemberTable<ValueTreeColumns>& Members() {
    using Row = Member<ValueTreeColumns>;
    static const MemberTable<ValueTreeColumns> table{
        Row::Method(1, u"Add", u"Добавить",
                    [](ValueTreeColumns& self, const QString& name, const std::optional<Variant>&,
                       const std::optional<Variant>&, const std::optional<Variant>&) {
                      const auto tree = self.Tree();
                      // IndexOf returns the first match, so the cells of a second column with the
                      // same name could not be reached by name.
                      if (name.isEmpty() || tree->ColumnIndex(name))
                        Raise(Format(u"Неверное имя колонки: '%s'", name));
                      // Existing rows need no change, because GetKey gives Undefined for places
                      // beyond their stored values.
                      tree->columns->names.append(name);
                    }),
        Row::Method(
            2, u"Count", u"Количество",
            [](ValueTreeColumns& self) { return static_cast<int>(self.Tree()->columns->names.size()); }),
        Row::Method(3, u"Find", u"Найти",
                    [](ValueTreeColumns& self, const QString& name) {
                      return self.Tree()->ColumnIndex(name).has_value();
                    }),
    };
    return table;
  }
  explicit ValueTreeColumns(std::weak_ptr<ValueTree> tree) : tree_(std::move(tree)) {}
  QString Presentation() const override { return u"КоллекцияКолонокДереваЗначений"_s; }

 private:
  std::shared_ptr<ValueTree> Tree() const {
    auto tree = tree_.lock();
    if (!tree) Raise(u"Дерево значений удалено");
    return tree;
  }
  // Weak, so a column collection kept by the script doesn't hold the tree; its methods raise once
  // the tree is gone.
  std::weak_ptr<ValueTree> tree_;
};

// Defined outside the class because it creates ValueTreeColumns, which is declared after
// ValueTree. Each access to Колонки makes a new object, so that class must keep no state besides
// its link.
const MemberTable<ValueTree>& ValueTree::Members() {
  using Row = Member<ValueTree>;
  static const MemberTable<ValueTree> table{
      Row::ReadOnly(1, u"Columns", u"Колонки",
                    [](ValueTree& self) { return std::make_shared<ValueTreeColumns>(self.self_); }),
      Row::ReadOnly(2, u"Rows", u"Строки", [](ValueTree& self) { return self.rows_; }),
  };
  return table;
}

const MemberTable<ValueTreeRow>& ValueTreeRow::Members() {
  using Row = Member<ValueTreeRow>;
  static const MemberTable<ValueTreeRow> table{
      Row::ReadOnly(1, u"Rows", u"Строки", [](ValueTreeRow& self) { return self.rows_; }),
      Row::ReadOnly(2, u"Parent", u"Родитель",
                    [](ValueTreeRow& self) {
                      // Undefined for a top-level row, and also when the parent no longer exists.
                      const auto parent = self.parent_.lock();
                      return parent ? Variant(parent) : Variant();
                    }),
      Row::Method(3, u"Level", u"Уровень",
                  [](ValueTreeRow& self) {
                    int level = 0;
                    // Counts the parents upwards: a top-level row gives 0, its child 1, its
                    // grandchild 2.
                    for (auto parent = self.parent_.lock(); parent; parent = parent->parent_.lock()) ++level;
                    return level;
                  }),
      Row::Method(4, u"Owner", u"Владелец", [](ValueTreeRow& self) { return Variant(self.Tree()); }),
  };
  return table;
}

// Turns "А, Б" into trimmed column names; without a list, or with a blank one, all columns are
// meant. An empty item, as in "А,,Б", raises, since no column has an empty name.
QStringList ColumnList(const std::optional<QString>& columns, const TreeColumns& tree) {
  if (!columns || Trim(*columns).isEmpty()) return tree.names;
  QStringList names;
  for (const QString& name : columns->split(u',')) {
    if (!tree.IndexOf(Trim(name))) Raise(Format(u"Колонка не найдена: '%s'", Trim(name)));
    names.append(Trim(name));
  }
  return names;
}

const MemberTable<ValueTreeRows>& ValueTreeRows::Members() {
  using Row = Member<ValueTreeRows>;
  static const MemberTable<ValueTreeRows> table{
      Row::Method(1, u"Add", u"Добавить",
                  [](ValueTreeRows& self) {
                    auto row = ValueTreeRow::Make(self.columns_, self.tree_, self.parent_);
                    self.rows.push_back(row);
                    return row;
                  }),
      Row::Method(2, u"Count", u"Количество",
                  [](ValueTreeRows& self) { return static_cast<int>(self.rows.size()); }),
      Row::Method(3, u"Get", u"Получить",
                  [](ValueTreeRows& self, int index) {
                    if (index < 0 || size_t(index) >= self.rows.size())
                      Raise(u"Индекс находится за границами диапазона");
                    return self.rows[index];
                  }),
      Row::Method(4, u"Find", u"Найти",
                  [](ValueTreeRows& self, const Variant& value, const std::optional<QString>& columns,
                     const std::optional<bool>& deep) {
                    const QStringList names = ColumnList(columns, *self.columns_);
                    Variant found;
                    // A row matches when at least one of the listed columns holds the value. The
                    // result is the first such row in walking order, or Undefined.
                    self.Walk(deep.value_or(false), [&](const std::shared_ptr<ValueTreeRow>& row) {
                      // Walk can't be stopped early, so the rows after the first match are visited
                      // but left alone.
                      if (!found.IsEmpty()) return;
                      for (const QString& name : names)
                        if (SameValue(row->Cell(name), value)) found = Variant(row);
                    });
                    return found;
                  }),
      Row::Method(5, u"FindRows", u"НайтиСтроки",
                  [](ValueTreeRows& self, const Variant& filter, const std::optional<bool>& deep) {
                    const auto structure = ObjectOf<Structure>(filter, u"Структура");
                    VariantArray found;
                    self.Walk(deep.value_or(false), [&](const std::shared_ptr<ValueTreeRow>& row) {
                      // Here each pair of the structure must match, unlike in Найти. The return
                      // rejects just this row and the walk goes on; an empty structure matches
                      // every row.
                      for (const Variant& item : Variant(structure))
                        if (!SameValue(row->Cell(item.Get(u"Ключ").ToText()), item.Get(u"Значение"))) return;
                      found.push_back(Variant(row));
                    });
                    return Array::Make(std::move(found));
                  }),
      Row::Method(6, u"Delete", u"Удалить",
                  [](ValueTreeRows& self, const Variant& row_or_index) {
                    // A number is a position in this collection; anything else has to be a row
                    // object.
                    if (row_or_index.IsNumber()) {
                      const int index = row_or_index.To<int32_t>();
                      if (index < 0 || size_t(index) >= self.rows.size())
                        Raise(u"Индекс находится за границами диапазона");
                      self.rows.erase(self.rows.begin() + index);
                      return;
                    }
                    const auto row = ObjectOf<ValueTreeRow>(row_or_index, u"СтрокаДереваЗначений");
                    // Compares pointers, so it finds exactly this row and not one with equal
                    // cells. Only this level is searched: a row deeper down has to be deleted from
                    // its own collection.
                    const auto it = std::find(self.rows.begin(), self.rows.end(), row);
                    if (it == self.rows.end()) Raise(u"Строка не принадлежит коллекции");
                    self.rows.erase(it);
                  }),
      Row::ReadOnly(7, u"Parent", u"Родитель",
                    [](ValueTreeRows& self) {
                      const auto parent = self.parent_.lock();
                      return parent ? Variant(parent) : Variant();
                    }),
  };
  return table;
}

// The loop runs over a copy of the list, so a script may add or delete rows inside it without
// disturbing the loop.
std::unique_ptr<Enumerator> ValueTreeRows::NewEnum() {
  VariantArray items;
  for (const auto& row : rows) items.push_back(Variant(row));
  return EnumerateItems(std::move(items));
}

// If A has the child A1 and is followed by B, the deep order is A, A1, B. The visitor must not add
// or delete rows, as that would invalidate the iteration.
void ValueTreeRows::Walk(bool deep,
                         const std::function<void(const std::shared_ptr<ValueTreeRow>&)>& visit) const {
  for (const auto& row : rows) {
    visit(row);
    if (deep) row->Rows()->Walk(true, visit);
  }
}

}  // namespace

// Names are compared exactly, so the type has to come in lower case. An empty result means that
// the type is not one of these, which differs from a wrong argument: that raises.
std::optional<Variant> NewXmlOrTextValue(QStringView type, Args arguments) {
  const auto most = [&](size_t count) {
    if (arguments.size() > count) Raise(Format(u"Неверное количество параметров конструктора: %s", type));
  };
  // An argument left empty counts as not given, so a caller can skip one in the middle and still
  // get its default.
  const auto argument = [&](size_t index) {
    return index < arguments.size() && !arguments[index].IsEmpty() ? std::optional<Variant>(arguments[index])
                                                                   : std::nullopt;
  };
  // The comma operator runs the count check before the object is made.
  if (type == u"деревозначений") return most(0), Variant(ValueTree::Make());
  if (type == u"чтениеxml") return most(0), Variant(std::make_shared<XmlReader>());
  if (type == u"записьxml") return most(0), Variant(std::make_shared<XmlWriter>());
  if (type == u"записьтекста") {
    most(5);
    if (arguments.empty() || !arguments[0].IsText()) Raise(u"Не задано имя файла");
    const std::optional<Variant> separator = argument(2);
    const std::optional<Variant> append = argument(3);
    const std::optional<Variant> file_separator = argument(4);
    // Without arguments the file is UTF-8, is emptied first, has CR LF between lines and gets no
    // separator replacement.
    return Variant(std::make_shared<TextWriter>(
        arguments[0].ToText(), EncodingOf(argument(1)), separator ? separator->ToText() : u"\r\n"_s,
        append && append->ToBool(), file_separator ? file_separator->ToText() : QString()));
  }
  if (type == u"чтениетекста") {
    most(4);
    if (arguments.empty() || !arguments[0].IsText()) Raise(u"Не задано имя файла");
    return Variant(std::make_shared<TextReader>(arguments[0].ToText(), argument(1)));
  }
  return std::nullopt;
}

QString XmlString(const Variant& value) {
  if (value.IsEmpty()) return {};
  if (value.IsBool()) return value.ToBool() ? u"true"_s : u"false"_s;
  // In the pattern nn stands for minutes, as mm is already the month.
  if (value.IsDate()) return value.ToDate().Format(u"yyyy-mm-ddThh:nn:ss");
  if (value.IsNumber()) {
    // The dot is passed in explicitly because XML needs it whatever the local decimal separator
    // is.
    QString text = value.ToCurrency().ToString(u'.');
    // Zeros are cut only behind a dot, or 100 would shrink to 1. A text of 12.5000 becomes 12.5,
    // and 3.0000 loses its zeros and then the dot, leaving 3.
    if (text.contains(u'.')) {
      while (text.endsWith(u'0')) text.chop(1);
      if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
  }
  if (value.IsText()) return value.ToText();
  // Objects give the name they present themselves with, for example ДеревоЗначений, and not their
  // contents.
  if (const auto object = value.As<Value1C>()) return object->Presentation();
  Raise(u"Неверный тип параметра XMLСтрока");
}

}  // namespace tillon::onec
