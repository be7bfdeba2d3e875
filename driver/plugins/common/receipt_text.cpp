#include "driver/plugins/common/receipt_text.h"

#include "driver/model/driver_state.h"
#include "platform/core/text.h"

namespace tillon::driver {

QString AmountToStr(double Value) { return QString::number(Value, 'f', 2); }

QString QuantityToStr(double Value) { return QString::number(Value, 'f', 3); }

QString Summ2Str(double Value) { return u"="_s + AmountToStr(Value); }

QString GetTaxLetter(int32_t Tax) {
  static const char16_t* const kLetters[] = {u"А", u"Б", u"В", u"Г"};
  if (Tax < 1 || Tax > 4) return {};
  return QString::fromUtf16(kLetters[Tax - 1]);
}

QString GetTaxData(const TDriverState& State) {
  QString letters;
  for (const int32_t tax : {State.Tax1, State.Tax2, State.Tax3, State.Tax4}) {
    if (tax <= 0) break;
    letters += GetTaxLetter(tax);
  }
  return letters.isEmpty() ? letters : u"_"_s + letters;
}

QString FormatStr(const QString& Left, const QString& Right, int32_t Width) {
  const qsizetype blanks = Width - Left.size() - Right.size();
  if (blanks >= 1) return Left + QString(blanks, u' ') + Right;
  return Left.left(std::max<qsizetype>(Width, 0));
}

}  // namespace tillon::driver
