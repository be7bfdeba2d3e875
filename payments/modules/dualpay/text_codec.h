// The module's own conversions between single-byte text and the UTF-16 of the terminal component.
// They agree with code page 1251 on the Russian letters, Ё, ё and №, and on nothing else above 0x7F:
// the settings file, the journal and the log depend on exactly this mapping.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::dualpay {

QString ToUtf16(QByteArrayView bytes);
QByteArray ToBytes(QStringView text);

}  // namespace tillon::dualpay
