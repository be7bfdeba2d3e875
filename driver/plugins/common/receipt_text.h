// The pieces of receipt text that the plug-ins lay out as the register prints them. Amounts and
// quantities always take "." as the decimal separator, whatever the locale; widths count UTF-16
// units, as the register counts characters.
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::driver {

class TDriverState;

// "%.2f" and "%.3f".
QString AmountToStr(double Value);
QString QuantityToStr(double Value);
// "=" and the amount.
QString Summ2Str(double Value);

// Tax group 1 "А", 2 "Б", 3 "В", 4 "Г"; any other nothing.
QString GetTaxLetter(int32_t Tax);
// The letters of Tax1 to Tax4, stopping at the first that is not above 0, after a "_"; empty when
// there is none.
QString GetTaxData(const TDriverState& State);

// One line of `Width` characters: `Left`, blanks, `Right`, when at least one blank fits between
// them; otherwise `Left` cut to the width and `Right` lost.
QString FormatStr(const QString& Left, const QString& Right, int32_t Width);

}  // namespace tillon::driver
