// The driver's own texts (command names, device errors, modes, register names) are written here
// in Russian, the default interface language. GetRes gives one in the language of the interface.
#pragma once

#include <QString>
#include <functional>

namespace tillon::driver {

// The text in the interface language: through the translation that the settings dialogs install,
// or the text itself while there is none, as a message catalogue without the text would give it.
QString GetRes(QStringView text);

// Installs the translation of the driver's texts; an empty function removes it. Any thread.
void SetResourceTranslation(std::function<QString(QStringView)> translation);

}  // namespace tillon::driver
