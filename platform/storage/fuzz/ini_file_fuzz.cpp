// Any bytes read as an ini file: nothing may crash, and what is saved reads back the same.
#include <cstddef>
#include <cstdint>

#include "platform/core/error.h"
#include "platform/storage/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  IniFile ini = IniFile::FromBytes(bytes);
  const QStringList sections = ini.SectionNames();
  for (const QString& section : sections) {
    for (const QString& key : ini.KeyNames(section)) {
      (void)ini.Integer(section, key);
      (void)ini.StrictInteger(section, key);
      (void)ini.Bool(section, key);
    }
    (void)ini.SectionLines(section);
  }
  // Unchanged lines are saved as they were, so the saved file holds the same sections.
  const IniFile again = IniFile::FromBytes(ini.ToBytes());
  if (again.SectionNames() != sections) __builtin_trap();
  // A change keeps the rest readable.
  try {
    ini.SetText(u"Fuzz", u"Key", u"Value");
    if (IniFile::FromBytes(ini.ToBytes()).Text(u"Fuzz", u"Key") != u"Value") __builtin_trap();
  } catch (const Error&) {
  }
  return 0;
}
