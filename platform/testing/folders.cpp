/*
 * Resolves test, source and build paths against their root folders and writes files for tests.
 */
#include "platform/testing/folders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tillon {
namespace {

// An empty `relative` gives the folder itself; an absolute one comes back unchanged, as
// QDir::filePath does.
QString Inside(const QString& folder, const QString& relative) {
  return relative.isEmpty() ? folder : QDir(folder).filePath(relative);
}

}  // namespace

QString TestPath(const QString& relative) { return Inside(qEnvironmentVariable("TILLON_HOME"), relative); }
QString SourcePath(const QString& relative) { return Inside(TILLON_SOURCE_DIR, relative); }
QString BuildPath(const QString& relative) { return Inside(TILLON_BUILD_DIR, relative); }

void WriteFile(const QString& path, const QByteArray& data, bool executable) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A fatal assertion only leaves this function: the caller runs on with the failure recorded.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(data);
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

}  // namespace tillon
