// The text of a registry file, in UTF-8:
//
//   TILLON REGISTRY 1
//
//   [Software\Shop]
//   ""=text:the default value
//   "Port"=int32:1
//   "Total"=int64:5000000000
//   "Key"=hex:01 FF
//
//   END
//
// In names and texts "%XXXX" stands for one UTF-16 unit. The last line tells a whole file from a cut one.
#pragma once

#include "platform/storage/registry.h"

namespace tillon {

QByteArray FormatRegistry(const RegistryKey& root);

// Nothing when any of the text is damaged.
std::optional<RegistryKey> ParseRegistry(QByteArrayView bytes);

}  // namespace tillon
