#pragma once

#include <QByteArray>
#include <QString>

namespace tillon {

// A path inside the running test's own folder, which is also $TILLON_HOME and goes when it ends.
QString TestPath(const QString& relative = {});

// A path inside the checkout, as "examples/tablora.jsonl".
QString SourcePath(const QString& relative);

// A path inside the build folder, as "bin/tillhost" or "lib/Tablora.so".
QString BuildPath(const QString& relative);

// Writes `data` to the file `path` as it stands, with the folders above it, and makes it executable
// for its owner when `executable`; a file that cannot be written fails the test.
void WriteFile(const QString& path, const QByteArray& data, bool executable = false);

}  // namespace tillon
