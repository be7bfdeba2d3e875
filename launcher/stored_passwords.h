// The passwords of the settings file. They are sealed under this installation's key (platform
// secrets: AES-256-GCM, the key in the state folder with mode 0600) and never stand in the file in
// clear. Two older forms are still read, and are sealed at the next save: a value written in clear,
// and the enciphered form of earlier installations (four hexadecimal digits for each UTF-16 unit of
// RC4 under the MD5 of a pass phrase), which opens only when the installation gives that phrase.
#pragma once

#include <QString>

namespace tillon::posgate {

// The stored form of `plain`; an empty password is stored as an empty text.
QString SealPassword(const QString& plain);

// The plain password of a stored value in any of the three forms.
QString OpenPassword(const QString& stored);

// The earlier installations' form, for the pass phrase `phrase`: exposed for the tests and for
// reading files of those installations.
QString LegacyEncipher(const QString& plain, const QString& phrase);
QString LegacyDecipher(const QString& stored, const QString& phrase);

}  // namespace tillon::posgate
