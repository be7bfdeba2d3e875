// Secrets planted for a test to look for: a password, key, card number or track that must never
// reach a log, a trace or any other file that the till writes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace tillon {

// Every file under `folder` (but those under the subfolders named in `skip`, relative to it, such
// as the stands' own state) that holds one of the `secrets` in any of the forms a log may write it:
// as it stands, in UTF-16, in code page 1251, and as hexadecimal digits of either case, with blanks
// between the bytes or without. Each finding reads "file: secret (form)", the file relative to
// `folder`.
QStringList FindPlanted(const QString& folder, const std::vector<QString>& secrets,
                        const QStringList& skip = {});

// How many files under `folder` FindPlanted would read, skipping the same subfolders: a search that
// read nothing proves nothing.
int CountFiles(const QString& folder, const QStringList& skip = {});

}  // namespace tillon
