#include "cashier/compiled/layout/block_tags.h"

namespace tillon::cashier {
namespace {

constexpr QStringView kConditionOpen = u"<cond [";

// Where `at` stands inside the condition of an open "<cond [", whether it also stands inside a
// text literal that the template opened there.
struct ConditionPlace {
  bool in_condition = false;
  bool in_literal = false;
};

ConditionPlace PlaceOf(const QString& text, qsizetype at) {
  const QStringView before = QStringView(text).left(at);
  const qsizetype open = before.lastIndexOf(kConditionOpen);
  if (open < 0) return {};
  const QStringView condition = before.mid(open + kConditionOpen.size());
  if (condition.contains(u']')) return {};
  return {true, condition.count(u'"') % 2 == 1};
}

}  // namespace

// The blank of an opening "<cond [" becomes a no-break space, which the condition resolver does not
// take for one and the register prints the same; so does a closing blank that the block's next text
// could complete.
QString OutsideText(const Value& value) {
  QString text = GenStrReplace(GenString(value), u"<cond ["_s, u"<cond\u00a0["_s);
  if (text.endsWith(u"<cond ")) text.back() = u'\u00a0';
  return text;
}

// Inside a condition the configuration evaluates, outside text goes in as a text literal of 1C:
// its quotes doubled, and quoted too unless the template already quoted the tag. Everywhere else
// it goes in as written.
void PutOutside(QString& text, QStringView tag, const Value& value) {
  if (tag.isEmpty()) return;
  const QString plain = OutsideText(value);
  const QString quoted = QString(plain).replace(u'"', u"\"\""_s);
  QString result;
  qsizetype from = 0;
  for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, from)) {
    result += QStringView(text).mid(from, at - from);
    const ConditionPlace place = PlaceOf(text, at);
    if (!place.in_condition)
      result += plain;
    else if (place.in_literal)
      result += quoted;
    else
      result += u'"' + quoted + u'"';
    from = at + tag.size();
  }
  result += QStringView(text).mid(from);
  text = result;
}

}  // namespace tillon::cashier
