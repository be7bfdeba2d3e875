// The text conversions of a customer display: what its character generator shows for a Windows-1251
// text. The list texts are those of the settings form.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/core/text.h"

namespace tillon::glintel {

inline constexpr int kConversionCount = 8;
extern const char16_t* const kConversionNames[kConversionCount];

// The bytes of `text` under conversion `conversion` (0..7); any other value converts nothing.
QByteArray ConvertText(QStringView text, int conversion);

}  // namespace tillon::glintel
