#include "payments/kit/card_data.h"

namespace tillon::payments {
namespace {

template <typename Text>
Text Masked(Text masked) {
  constexpr qsizetype kLast = 4, kFirst = 6, kShortestWithFirst = 13;
  qsizetype number = masked.indexOf('=');
  if (number < 0) number = masked.size();
  const qsizetype first = number >= kShortestWithFirst ? kFirst : 0;
  for (qsizetype i = 0; i < masked.size(); ++i)
    if (i > number || (i >= first && i < number - kLast)) masked[i] = '*';
  return masked;
}

}  // namespace

QString MaskedCardData(QStringView card) { return Masked(card.toString()); }
QByteArray MaskedCardData(QByteArrayView card) { return Masked(card.toByteArray()); }

}  // namespace tillon::payments
