#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::hallmap {

// The bytes of a picture in the text form in which 1C writes a value's raw data: the base64 text
// between the first "#base64:" and the first "}" after it, line breaks allowed. Empty when either
// mark is missing.
QByteArray PictureData(const QString& text);

}  // namespace tillon::hallmap
