#include "payments/kit/card_data.h"

namespace tillon::payments {
namespace {

template <typename Char>
bool IsDigit(Char c) {
  return c >= '0' && c <= '9';
}
template <typename Char>
bool IsLetter(Char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename Text>
Text Masked(Text masked) {
  constexpr qsizetype kLast = 4, kFirst = 6, kShortestWithFirst = 13;
  // The number begins after a start sentinel ("%" of track 1, ";" of track 2) and the format code
  // of track 1, each there or not, and runs to the first character that is no digit.
  qsizetype begin = 0;
  if (begin < masked.size() && (masked[begin] == '%' || masked[begin] == ';')) ++begin;
  if (begin + 1 < masked.size() && IsLetter(masked[begin]) && IsDigit(masked[begin + 1])) ++begin;
  qsizetype end = begin;
  while (end < masked.size() && IsDigit(masked[end])) ++end;
  const qsizetype length = end - begin;
  const qsizetype first = begin + (length >= kShortestWithFirst ? kFirst : 0);
  // The separator that ends the number shows which form the data has; nothing after it shows.
  const bool separator =
      end < masked.size() && (masked[end] == '=' || masked[end] == '^' || masked[end] == 'D');
  for (qsizetype i = 0; i < masked.size(); ++i) {
    const bool shown =
        (i >= begin && i < first) || (i >= end - kLast && i >= begin && i < end) || (i == end && separator);
    if (!shown) masked[i] = '*';
  }
  return masked;
}

}  // namespace

QString MaskedCardData(QStringView card) { return Masked(card.toString()); }
QByteArray MaskedCardData(QByteArrayView card) { return Masked(card.toByteArray()); }

}  // namespace tillon::payments
