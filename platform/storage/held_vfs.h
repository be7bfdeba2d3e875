// The file system that SQLite reaches a database through beneath its held folder, for the units of
// this folder that open databases: Database for the system's SQLite, LoadedSqlite for a library
// loaded at run time.
#pragma once

#include <QByteArray>
#include <QStringView>

struct sqlite3_vfs;

namespace tillon {

class HeldFolder;

// `system`'s own file system, named `name`, but that a database named by HeldDatabaseName, and its
// journals, are opened as the regular files looked at beneath the held folder, never through a link
// nor as a pipe, and that a write the emulated small disk has no room for fails as SQLite's own does
// on a full disk. The caller registers it with the library that `system` belongs to.
sqlite3_vfs HeldVfsOver(sqlite3_vfs* system, const char* name);

// The name under which the file system above reaches `name` beneath `folder`, for as long as the
// folder is held.
QByteArray HeldDatabaseName(const HeldFolder& folder, QStringView name);

}  // namespace tillon
