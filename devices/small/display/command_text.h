// The command text of a display's settings: bytes written as groups "#$HH", a hexadecimal byte after
// "#$", four characters a byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/core/text.h"

namespace tillon::glintel {

// Nothing when a group is malformed.
std::optional<QByteArray> DecodeCommandText(QStringView text);
// Each byte as "#$" and two capital hexadecimal digits.
QString EncodeCommandText(QByteArrayView bytes);

}  // namespace tillon::glintel
