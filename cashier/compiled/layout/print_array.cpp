/*
 * Turns receipt text into print arrays, whose elements are runs of text with their attributes and
 * line number. Template text first has its condition blocks resolved, is then cut into lines at ¶,
 * and each line is split recursively at its tags, inner runs inheriting the attributes around
 * them. Plain text takes a shorter path: one element per line, with no tags read. The searches
 * that return int32_t count positions from 1, with 0 for "not found", while QString counts from 0,
 * so callers convert.
 */
#include "cashier/compiled/layout/print_array.h"

#include "platform/core/text.h"

namespace tillon::cashier {
namespace {

constexpr QChar kLineSeparator = QChar(0x00B6);
constexpr QChar kRuleMark = QChar(0x221E);

// The alignment tags that may open a line, as the test on its first characters sees them.
struct AlignmentTag {
  QStringView begins;
  QStringView code;
  // Can exceed the length of `begins`: "<CENTE" is tested, but the 8 characters of "<CENTER>" are
  // removed.
  qsizetype removed;
};
constexpr AlignmentTag kAlignmentTags[] = {
    {u"<LEFT>", u"L", 6}, {u"<RIGHT", u"R", 7},  {u"<CENTE", u"C", 8},
    {u"<WIDTH", u"W", 7}, {u"<CUT>", u"CUT", 5},
};

// The platform's integer reading: blanks before, a sign, "$", "x" or "0x" for hexadecimal; anything
// else gives 0.
int32_t IntegerOrZero(QString text) {
  qsizetype at = 0;
  while (at < text.size() && text[at] == u' ') ++at;
  text = text.mid(at);
  bool negative = false;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    negative = text.startsWith(u'-');
    text = text.mid(1);
  }
  int base = 10;
  // The prefix is read after the sign, so "-0x10" gives -16.
  if (text.startsWith(u'$') || text.startsWith(u'x') || text.startsWith(u'X')) {
    base = 16;
    text = text.mid(1);
  } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
    base = 16;
    text = text.mid(2);
  }
  // toLongLong would accept a sign or a trailing blank itself; refusing them first makes "--5" and
  // "12 " give 0.
  if (text.isEmpty() || text.startsWith(u'+') || text.startsWith(u'-') || text.back().isSpace()) return 0;
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok, base);
  // The negative range reaches one further: -2147483648 is read, while 2147483648 gives 0.
  if (!ok || value > 0x7fffffffLL + (negative ? 1 : 0)) return 0;
  return static_cast<int32_t>(negative ? -value : value);
}

Value NewArray() { return NewObject(u"массив"); }

void AddAll(const Value& array, std::initializer_list<Value> values) {
  for (const Value& value : values) array.Call(u"добавить", value);
}

// The "<HR>x</HR>" pairs of the first such pair's content become the rule mark and the content.
QString ReplaceRules(const QString& text) {
  const qsizetype open = text.indexOf(u"<HR>");
  if (open < 0) return text;
  const qsizetype close = text.indexOf(u"</HR>");
  if (close < open) return text;
  const QString content = text.mid(open + 4, close - open - 4);
  // "<HR>-</HR>" becomes the rule mark followed by "-".
  return GenStrReplace(text, u"<HR>" + content + u"</HR>", kRuleMark + content);
}

}  // namespace

void _addtoprintarray(Value& destination, const QString& text, const PrintAttributes& a,
                      int32_t line_number) {
  // The array is made with its first element, so a destination that stays Empty tells the caller
  // nothing was added.
  if (destination.IsEmpty()) destination = NewArray();
  const Value element = NewArray();
  // Readers find the attributes by position, so the order is fixed. A cell of 0, meaning no cell
  // was opened, is stored as 1.
  AddAll(element, {a.alignment, a.bold, a.italic, a.underline, line_number, text, a.strike, a.h1, a.h2,
                   a.cell == 0 ? 1 : a.cell, a.width, a.font, a.code_kind});
  destination.Call(u"добавить", element);
}

// Splits at the first tag and calls itself for the text before, inside and after it: "a<b>x</b>c"
// gives "a", a bold "x" and "c". Each part is shorter than the line, so the recursion ends.
void findtegs(const QString& line, const PrintAttributes& incoming, int32_t line_number, Value& destination) {
  QString text = ReplaceRules(line);
  PrintAttributes a = incoming;

  bool aligned = false;
  bool cut = false;
  // All leading alignment tags are removed, but the first one sets the alignment. Five characters
  // is the length of the shortest, "<CUT>".
  for (bool removed = true; removed && text.size() >= 5;) {
    removed = false;
    for (const AlignmentTag& tag : kAlignmentTags) {
      if (!text.startsWith(tag.begins)) continue;
      if (!aligned) {
        a.alignment = tag.code.toString();
        cut = tag.code == u"CUT";
        aligned = true;
      }
      text = text.mid(tag.removed);
      removed = true;
      break;
    }
  }

  const qsizetype v = text.indexOf(u'<');
  if (v < 0) {
    // A line left empty adds nothing, except after "<CUT>", where the element itself carries the
    // command.
    if (!text.isEmpty() || cut) _addtoprintarray(destination, text, a, line_number);
    return;
  }

  // The tag ends at the first ">" from its "<" on; one without it is no tag.
  const qsizetype tag_end = text.indexOf(u'>', v);
  const QString opening = text.mid(v, 3).toLower();
  PrintAttributes inner = a;
  bool known = tag_end >= 0;
  if (opening == u"<b>") {
    inner.bold = true;
  } else if (opening == u"<i>") {
    inner.italic = true;
  } else if (opening == u"<u>") {
    inner.underline = true;
  } else if (opening == u"<s>") {
    inner.strike = true;
  } else if (opening == u"<s2") {
    if (known && text.mid(v, 5) == u"<s2d ") {
      // The code kind is stored in upper case: "<s2d ean13>" gives "EAN13". Without a kind the
      // inherited one stays.
      const QString kind = text.mid(v + 5, tag_end - v - 5).trimmed().toUpper();
      if (!kind.isEmpty()) inner.code_kind = kind;
    } else {
      inner.code_kind = u"qr"_s;
    }
  } else if (opening == u"<h1") {
    inner.h1 = true;
  } else if (opening == u"<h2") {
    inner.h2 = true;
  } else if (opening == u"<td") {
    // Cells are numbered onward from the surrounding text, so a second cell on the line gets the
    // next number.
    inner.cell = a.cell + 1;
    const qsizetype equals = text.indexOf(u'=', v);
    // The "=" must lie inside the tag, or one from the cell's text would be taken. The tag <td
    // width="30"> gives 30, and a tag without "=" gives 0.
    inner.width = known && equals >= 0 && equals < tag_end
                      ? IntegerOrZero(text.mid(equals + 1, tag_end - equals - 1).remove(u'"'))
                      : 0;
  } else if (opening == u"<fo") {
    if (known && text.mid(v, 5).toLower() == u"<font") {
      const QString font = text.mid(v + 5, tag_end - v - 5);
      if (!font.isEmpty()) inner.font = IntegerOrZero(font);
    }
  } else {
    known = false;
  }
  // An unknown tag ends the splitting: the text is added as written, with any tags that follow.
  if (!known) {
    _addtoprintarray(destination, text, a, line_number);
    return;
  }

  const QString before = text.left(v);
  // The closing tag is known by its first letter, in the case of the opening one: "<B>" is closed
  // by "</B". Without it the content runs to the end of the line.
  const QString closing = u"</"_s + text[v + 1];
  const qsizetype content_start = tag_end + 1;
  const qsizetype close = text.indexOf(closing, content_start);
  QString content;
  QString after;
  if (close < 0) {
    content = text.mid(content_start);
  } else {
    content = text.mid(content_start, close - content_start);
    // The closing tag ends at its own ">".
    const qsizetype close_end = text.indexOf(u'>', close);
    if (close_end >= 0) after = text.mid(close_end + 1);
  }

  PrintAttributes around = a;
  // The text around takes over the cell and width, so that the next cell counts on from this one.
  around.cell = inner.cell;
  around.width = inner.width;
  if (!before.isEmpty()) findtegs(before, around, line_number, destination);
  if (!content.isEmpty()) findtegs(content, inner, line_number, destination);
  if (!after.isEmpty()) findtegs(after, around, line_number, destination);
}

// Cuts the first part off `text` and returns how many characters were taken. "a\nb" gives "a",
// leaves "b" and returns 2. One character is skipped at the cut, so the separator must be one
// character long.
int32_t wsdevide_инт(QString& text, QString& part, QStringView separator) {
  const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
  if (at < 0) {
    part = text;
    text.clear();
    return static_cast<int32_t>(part.size());
  }
  part = text.left(at);
  text = text.mid(at + 1);
  return static_cast<int32_t>(at + 1);
}

// `depth` is the number of tags already open before `start`. In "x</cond>" with depth 1 the name
// is found at 4 and the result is 2, the place of "<".
int32_t wsfindclosingtag(const QString& text, QStringView name, int32_t start, int32_t depth) {
  if (name.isEmpty()) return 0;
  qsizetype from = std::max<qsizetype>(start, 1) - 1;
  int32_t found = 0;
  do {
    const qsizetype p = text.indexOf(name, from);
    if (p < 0) return 0;
    from = p + name.size();
    found = static_cast<int32_t>(p + 1);
    const QChar previous = p > 0 ? text[p - 1] : QChar();
    if (previous == u'<') {
      ++depth;
    } else if (previous == u'/') {
      --depth;
      found -= 2;
    }
  } while (depth > 0);
  return found;
}

// Each turn resolves the first condition block. "a<cond [X]>b</cond>c" becomes "abc" when X holds
// and "ac" otherwise. A block without its closing tag ends the search and stays in the text.
QString findcondition(const QString& source) {
  static constexpr QStringView kOpen = u"<cond [";
  static constexpr qsizetype kCloseLength = 7;  // "</cond>"
  QString text = source;
  while (true) {
    const qsizetype a = text.indexOf(kOpen);
    if (a < 0) return text;
    const qsizetype bracket = text.indexOf(u'[', a);
    const qsizetype bracket_end = text.indexOf(u']', a);
    if (bracket_end < 0) return text;
    Value condition = text.mid(bracket + 1, bracket_end - bracket - 1);
    const Value form =
        AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.Форма");
    const bool holds = GenToBoolean(form.Call(u"проверкаусловия", ByRef(condition)));
    if (holds) {
      qsizetype g = text.indexOf(u'>', bracket_end + 1);
      if (g < 0) g = text.size();
      const int32_t f = wsfindclosingtag(text, u"cond", static_cast<int32_t>(g + 1), 1);
      if (f == 0) return text;
      const QString content = text.mid(g + 1, f - 1 - (g + 1));
      // Nested blocks are resolved within the kept content.
      text = text.left(a) + findcondition(content) + text.mid(f - 1 + kCloseLength);
    } else {
      const int32_t f = wsfindclosingtag(text, u"cond", static_cast<int32_t>(bracket_end + 2), 1);
      if (f == 0) return text;
      // The whole block goes, so conditions nested in it are not evaluated.
      text = text.left(a) + text.mid(f - 1 + kCloseLength);
    }
  }
}

Value convertkkmstringtoptintarray(const QString& source) {
  // This stands outside the try below, so an error raised by a condition reaches the caller.
  QString text = findcondition(source);
  const Value result = NewArray();
  int32_t line_number = 0;
  while (!text.isEmpty()) {
    QString line;
    wsdevide_инт(text, line, QStringView(&kLineSeparator, 1));
    // Empty lines are skipped without using up a line number.
    if (line.isEmpty()) continue;
    ++line_number;
    Value elements;
    try {
      findtegs(line, PrintAttributes{}, line_number, elements);
    } catch (const Error&) {
      // A line that fails is reported with its text and left out; the other lines still print.
      const Value global = AppDispatch();
      const Value values = NewObject(u"структура", u"п1", line);
      global.Call(u"интерфошибка", global.Call(u"получитьязыковуюстроку", 250, values));
      continue;
    }
    if (elements.IsEmpty()) continue;
    for (const Value element : elements) result.Call(u"добавить", element);
  }
  return result;
}

Value converteasystringtoprintarray(const QString& source, bool add_cut) {
  // Removing the carriage returns lets "\r\n" and "\n" divide lines alike.
  QString text = QString(source).remove(u'\r');
  Value result;
  int32_t line_number = 0;
  PrintAttributes plain;
  plain.cell = 1;
  while (!text.isEmpty()) {
    QString line;
    wsdevide_инт(text, line, u"\n");
    // Unlike in the template path, an empty line gets an element and a number of its own.
    _addtoprintarray(result, line, plain, ++line_number);
  }
  // An empty text gets no cut and returns an Empty value, not an empty array.
  if (add_cut && !result.IsEmpty()) {
    PrintAttributes cut = plain;
    cut.alignment = u"CUT"_s;
    _addtoprintarray(result, {}, cut, line_number + 1);
  }
  return result;
}

void clearprintarray(Value& array) {
  if (array.IsEmpty()) return;
  while (GenToInteger(array.Call(u"количество")) > 0) array.Call(u"удалить", 0);
  // The caller's variable becomes Empty, so a second call returns at once.
  array = Value();
}

}  // namespace tillon::cashier
