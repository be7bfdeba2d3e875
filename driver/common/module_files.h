// The driver's module file: its path, folder and version, and whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::driver {

struct TVersionInfo {
  uint16_t MajorVersion = 0, MinorVersion = 0, Release = 0, Build = 0;
  friend bool operator==(const TVersionInfo&, const TVersionInfo&) = default;
};

// The version built into the driver's module; all zero when it has none.
TVersionInfo GetFileVersionInfo();
// The version of the module at `path`; all zero when it is missing or has no version.
TVersionInfo GetFileVersionInfo(const QString& path);
// "%d.%d.%d.%d" of GetFileVersionInfo().
QString GetFileVersionInfoStr();
QString GetModuleVersion();
// The width of the module as built, " (64-bit)" or " (32-bit)", as the driver's title and about
// box follow its version with it.
inline QString ModuleWidthText() {
  return sizeof(void*) == 8 ? QStringLiteral(" (64-bit)") : QStringLiteral(" (32-bit)");
}

QString GetModuleFileName();
// The module's folder with a final separator: where the files that come with it are read.
QString GetModulePath();
// Where the driver keeps `name` ("CashControl.cfg"), a file that it writes: ModuleDataPath of its
// module's folder.
QString GetModuleDataPath(QStringView name);
// The path as the system names it at length. Paths here have no short forms, so it is the path
// itself.
QString GetLongFileName(const QString& path);

// The whole file, read as the platform reads a file that a caller names; raises SystemError when it
// cannot be read or holds more than `most` bytes, the most that such a file may hold.
QByteArray ReadFileData(const QString& file_name, qsizetype most);
// Creates or replaces the file, atomically.
void WriteFileData(const QString& file_name, QByteArrayView data);
// Adds to the end of an existing file; creates nothing.
void WriteAppendFileData(const QString& file_name, QByteArrayView data);

}  // namespace tillon::driver
