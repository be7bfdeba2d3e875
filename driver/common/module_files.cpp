/*
 * Finds the path, folder and version of the driver's module and hands whole-file reads and writes
 * to the platform. The path, the folder and the version without an argument all start from
 * `GetDllFileName`, so they speak of the same module.
 */
#include "driver/common/module_files.h"

#include "driver/common/driver_types.h"
#include "platform/core/format.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::driver {

TVersionInfo GetFileVersionInfo(const QString& path) {
  const QStringList parts = ModuleFileVersion(path).split(u'.');
  // The version needs exactly four parts, each a number up to 65535, the most that a field holds.
  // One bad part makes the whole version zero rather than a cut number: "2.1.70000.5" gives
  // 0.0.0.0.
  if (parts.size() != 4) return {};
  uint16_t numbers[4] = {};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const uint value = parts[i].toUInt(&ok);
    if (!ok || value > 0xFFFF) return {};
    numbers[i] = static_cast<uint16_t>(value);
  }
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

TVersionInfo GetFileVersionInfo() { return GetFileVersionInfo(GetDllFileName()); }

QString GetFileVersionInfoStr() {
  const TVersionInfo version = GetFileVersionInfo();
  return Format(u"%d.%d.%d.%d", version.MajorVersion, version.MinorVersion, version.Release, version.Build);
}

QString GetModuleVersion() { return GetFileVersionInfoStr(); }

QString GetModuleFileName() { return GetDllFileName(); }

QString GetModulePath() { return GetLongFileName(FolderOf(GetModuleFileName())) + u'/'; }

QString GetModuleDataPath(QStringView name) { return ModuleDataPath(GetModulePath(), name); }

QString GetLongFileName(const QString& path) { return path; }

QByteArray ReadFileData(const QString& file_name, qsizetype most) { return ReadFile(file_name, most); }

void WriteFileData(const QString& file_name, QByteArrayView data) { ReplaceFile(file_name, data); }

void WriteAppendFileData(const QString& file_name, QByteArrayView data) {
  // When the file is missing the call returns quietly and the data is written nowhere.
  if (FileExists(file_name)) AppendToFile(file_name, data);
}

}  // namespace tillon::driver
