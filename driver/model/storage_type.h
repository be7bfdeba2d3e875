// Which registry root holds the driver's settings: 0 the machine's, any other value the user's
// (1, the default). The choice is kept per user in "Fiskora.xml" in the per-user folder, so that
// it is known before the registry is opened, and read at most once a process.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/storage/registry.h"

namespace tillon::driver {

// The file "Fiskora.xml": a "Root" element holding "StorageType".
class TXmlDriverParams {
 public:
  int32_t FStorageType = 1;

  void SetDefaults() { FStorageType = 1; }
  static QString GetFileName();
  // Raise when the file is missing or has no "Root"; a value that is no number reads as 1.
  void Load();
  // Replaces the file in one step.
  void Save() const;
};

// The cached type, read from the file the first time; a missing or damaged file is logged and
// gives 1. A file that is there but cannot be read is logged and raises SystemError, and is read
// again by the next call.
int32_t GetStorageType();
// Caches the value, unchecked, and writes the file; a failed write is logged and raised, and the
// cache keeps the value for this process.
void SetStorageType(int32_t value);
int32_t LoadStorageType();
void SaveStorageType(int32_t value);
// The root of the cached type, without reading the file (an unread cache gives the user's).
RegistryRoot GetStorageRoot();
// Forgets the cache, as a new process would.
void ResetStorageTypeCache();

}  // namespace tillon::driver
