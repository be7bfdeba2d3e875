// A register password that the driver keeps in the registry: stored as the hexadecimal text of its
// encryption under the settings' password key, never as the number itself. Earlier versions stored
// the plain number, which is still read and is replaced by the sealed text at the next save.
//
// Without the key nothing can be sealed or opened, and nothing is lost for that: a load keeps the
// password that stood before, and a save writes back what the registry held, answering an error
// only when that loses a password the user changed.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/storage/registry.h"

namespace tillon::driver {

struct TSealedPassword {
  std::optional<RegistryValue> Stored;  // what the registry held, as it held it
  int32_t Password = 0;                 // the password that it gave, or that stood when it gave none
};

// Opens `value`, stored as `name`, into `password`, and remembers it in `sealed`. A value of another
// type raises; a text that does not open leaves `password` as it was and gives the reason.
QString LoadSealedPassword(const RegistryValue& value, QStringView name, int32_t& password,
                           TSealedPassword& sealed);

// What to store for `password`: its sealed text, or, when it cannot be sealed, what the registry
// held (nothing when it held nothing). `unsaved` gets the reason when `password` is then lost.
std::optional<RegistryValue> SaveSealedPassword(int32_t password, TSealedPassword& sealed, QString& unsaved);

}  // namespace tillon::driver
