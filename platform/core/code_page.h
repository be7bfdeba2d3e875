// The single-byte code pages: "ANSI" is 1251 and "OEM" is 866, whatever the machine's locale.
// Every one of the 256 bytes goes to text and back unchanged; a character that the page lacks
// becomes "?".
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon {

QByteArray ToAnsi(QStringView text);
QString FromAnsi(QByteArrayView bytes);

QByteArray ToOem(QStringView text);
QString FromOem(QByteArrayView bytes);

}  // namespace tillon
