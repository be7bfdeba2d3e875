// Paths as text; nothing here touches the disk. "\" and "/" both separate, and a leading
// separator makes a path absolute.
#pragma once

#include <QString>

namespace tillon {

// The path as the system takes it: every "\" becomes "/".
QString NativePath(QStringView path);

bool IsAbsolutePath(QStringView path);

// A native path with one separator between the two, even when `name` starts with one. When either
// is empty, the other.
QString JoinPath(QStringView folder, QStringView name);

// `path` itself when it is absolute, else the path inside `folder`; native either way.
QString ResolvePath(QStringView folder, QStringView path);

// The parts of "logs\till.1.txt": "logs" (native; empty for a bare name, "/" for the root),
// "till.1.txt", "till.1" and ".txt" (empty when the name has no dot).
QString FolderOf(QStringView path);
QString FileNameOf(QStringView path);
QString StemOf(QStringView path);
QString ExtensionOf(QStringView path);

// `extension` brings its own dot; an empty one removes the old extension.
QString ChangeExtension(QStringView path, QStringView extension);

// True when `text` can only name an entry directly inside a folder: it is not empty, "." or ".."
// and has no separator, colon or control character. Ask this of every name that comes from outside.
bool IsPlainFileName(QStringView text);

}  // namespace tillon
