// Protection of stored secrets, bound to this installation: AES-256-GCM under a random key that the
// first ProtectData puts in the state folder with mode 0600.
#pragma once

#include <QByteArray>

namespace tillon {

// `entropy` is not stored, and must be given again to get the data back.
QByteArray ProtectData(QByteArrayView data, QByteArrayView entropy = {});

// Raises Error when the bytes were altered, or protected elsewhere or with other entropy.
QByteArray UnprotectData(QByteArrayView sealed, QByteArrayView entropy = {});

// A secret kept in a settings file or key as text: the Base64 form of ProtectData.
QByteArray SealSetting(QByteArrayView secret);
// A stored value that does not unseal was written in clear and is taken as it stands.
QByteArray UnsealSetting(QByteArrayView stored);

}  // namespace tillon
