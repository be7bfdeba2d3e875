#include "payments/modules/loyalix/slip.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>

#include "platform/core/text.h"

namespace tillon::loyalix {
namespace {

constexpr qsizetype kMaxCode = 2, kMaxFormat = 32;

// Flags, a width and a precision of at most two digits each, and the one conversion; an amount may
// say "l", which printf takes as the same double.
const QRegularExpression kAmountFormat(u"^%[-+ 0#]*[0-9]{0,2}(\\.[0-9]{0,2})?l?[fFeEgG]$"_s);
const QRegularExpression kTextFormat(u"^%-?[0-9]{0,2}(\\.[0-9]{0,2})?s$"_s);

enum class Kind { kAmount, kText, kUnknown };

struct Code {
  QStringView name;
  Kind kind;
  std::optional<int64_t> (*amount)(const SlipValues&);
};

const Code kCodes[] = {
    {u"SU", Kind::kAmount, [](const SlipValues& v) -> std::optional<int64_t> { return v.cheque_total; }},
    {u"SB", Kind::kAmount,
     [](const SlipValues& v) -> std::optional<int64_t> { return v.cheque_total - v.bonus_paid; }},
    {u"CN", Kind::kText, nullptr},
    {u"BC", Kind::kAmount, [](const SlipValues& v) -> std::optional<int64_t> { return v.bonus_accrued; }},
    {u"BD", Kind::kAmount, [](const SlipValues& v) -> std::optional<int64_t> { return v.bonus_written_off; }},
    {u"BB", Kind::kAmount, [](const SlipValues& v) { return v.card_balance; }},
};

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The next run of at most `limit` non-blank characters after blanks, as scanf's "%<limit>s" reads it.
QStringView NextWord(QStringView body, qsizetype& at, qsizetype limit) {
  while (at < body.size() && IsBlank(body[at])) ++at;
  const qsizetype start = at;
  while (at < body.size() && at - start < limit && !IsBlank(body[at])) ++at;
  return body.mid(start, at - start);
}

// The value of one placeholder's body; nothing for a format of the wrong kind.
std::optional<QString> FormatValue(QStringView body, const SlipValues& values) {
  qsizetype at = 0;
  const QStringView name = NextWord(body, at, kMaxCode);
  const QString format = NextWord(body, at, kMaxFormat).toString();
  const Code* code = nullptr;
  for (const Code& row : kCodes) {
    if (row.name == name) code = &row;
  }
  if (!code) return QString();
  if (code->kind == Kind::kText) {
    if (!kTextFormat.match(format).hasMatch()) return std::nullopt;
    return QString::asprintf(format.toLatin1().constData(), values.card_number.toUtf8().constData());
  }
  if (!kAmountFormat.match(format).hasMatch()) return std::nullopt;
  const std::optional<int64_t> kopecks = code->amount(values);
  if (!kopecks) return QString();
  return QString::asprintf(QString(format).remove(u'l').toLatin1().constData(), double(*kopecks) / 100);
}

}  // namespace

QString AmountText(int64_t kopecks) {
  const int64_t size = std::llabs(kopecks);
  return u"%1.%2"_s.arg(size / 100).arg(size % 100, 2, 10, QChar(u'0'));
}

int64_t DecimalKopecks(QStringView text) {
  qsizetype at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int64_t whole = 0;
  int fraction = 0, fraction_digits = 0;
  bool digits = false;
  for (; at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++at, digits = true) {
    if (whole < INT64_MAX / 1000) whole = whole * 10 + (text[at].unicode() - u'0');
  }
  if (at < text.size() && text[at] == u'.') {
    for (++at; at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++at, digits = true) {
      if (fraction_digits < 2) fraction = fraction * 10 + (text[at].unicode() - u'0'), ++fraction_digits;
    }
  }
  if (!digits) return 0;
  for (; fraction_digits < 2; ++fraction_digits) fraction *= 10;
  const int64_t kopecks = whole * 100 + fraction;
  return negative ? -kopecks : kopecks;
}

std::optional<QString> RenderSlip(const QString& slip_template, const SlipValues& values) {
  QString slip = slip_template;
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = slip_template.indexOf(u'&', from);
    if (open < 0) break;
    const qsizetype close = slip_template.indexOf(u'&', open + 1);
    if (close < 0) break;
    from = close + 1;
    std::optional<QString> value =
        FormatValue(QStringView(slip_template).mid(open + 1, close - open - 1), values);
    if (!value) return std::nullopt;
    const qsizetype width = close - open + 1;
    if (value->size() < width) value->prepend(QString(width - value->size(), u' '));
    slip.replace(open, std::min(value->size(), slip.size() - open), value->left(slip.size() - open));
  }
  return slip;
}

QString DefaultSlipTemplate() {
  static const char* const kLines[] = {
      "",
      "****************************************",
      "*    Добро пожаловать в программу      *",
      "*                Мидора                *",
      "****************************************",
      "* № чека                               *",
      "* Дата чека:                           *",
      "* К оплате:    &SU%0.2f   & руб.       *",
      "* К оплате с учетом бонусов:           *",
      "*              &SB%0.2f   & руб.       *",
      "****************************************",
      "* № Вашей карты: &CN%16s&              *",
      "* Начислено бонусов за покупку         *",
      "*                         &BC%0.2f  &  *",
      "* Списано бонусов в счет покупки       *",
      "*                         &BD%0.2f  &  *",
      "* Баланс бонусов по карте (до покупки) *",
      "*                         &BB%0.2f  &  *",
      "****************************************",
      "* При предъявлении карты,              *",
      "  Вам начисляется 5% бонусов           *",
      "* от суммы Вашей покупки.              *",
      "* 1 бонус=1 рубль                      *",
      "* Оплачивайте бонусами                 *",
      "* до 50% от суммы покупки.             *",
      "****************************************",
      "* БЛАГОДАРИМ ЗА ПОКУПКУ!               *",
      "* Узнать подробнее об условиях         *",
      "* программы и текущих акциях           *",
      "*          www.midora.example          *",
      "****************************************",
  };
  QStringList lines;
  for (const char* line : kLines) lines << QString::fromUtf8(line);
  return lines.join(u'\n');
}

}  // namespace tillon::loyalix
