// The payment modules' own conversions between single-byte text and UTF-16. They agree with code
// page 1251 on ASCII, the Russian letters, Ё, ё and №, and keep only the low byte of anything else:
// the modules' settings files, journals and logs depend on exactly this mapping.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::payments {

QString ModuleBytesToText(QByteArrayView bytes);
QByteArray TextToModuleBytes(QStringView text);

}  // namespace tillon::payments
