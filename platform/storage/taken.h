// What a process takes as instructions: settings, a script, a list, a key, a program or a library.
// Root works over folders that another account owns (the cashier's database folder), and what it
// takes from there decides what root does: such a file is taken only when no account but this one
// and root may change it or any folder above it, up to "/", so that nobody else can have written it,
// put it at its name or moved a folder of root's away and another in its place. A sticky folder
// (as /tmp) lets others add entries of their own, but move or remove none of ours, and passes.
//
// This is the one rule for every flow; the door (beneath.h) decides how a file is reached, and this
// decides whether what was reached may be taken.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

#include "platform/storage/beneath.h"

namespace tillon {

// Why a file may not be taken: the nearest of it and the folders above it that another account may
// change.
struct OthersMayChange {
  bool folder = false;  // a folder above the file, not the file itself
  QString path;         // the file's or that folder's path, as it was opened or reached from it
  QString why;  // "принадлежит другой учётной записи (uid 65534)", "открыт для записи всем ..."
  QString who;  // who may change it: "учётная запись 65534", "любая учётная запись", "группа 100"

  // "Каталог "/db" принадлежит другой учётной записи (uid 65534)", or the same of the file.
  QString Text() const;
};

// Who but this account and root may change `file` (when given), `folder` or a folder above it,
// nearest first, looked at through their descriptors. Nothing when no one may. Raises SystemError
// when a level cannot be looked at.
std::optional<OthersMayChange> WhoElseMayChange(const HeldFolder& folder, const HeldFile* file = nullptr);
// The same for the open file alone, for a caller within the platform that opened it itself.
std::optional<OthersMayChange> WhoElseMayChangeFile(int descriptor, const QString& path);

// Raises UntrustedFileError, naming `taken` and who may change it, unless WhoElseMayChange finds no
// one for `folder` (and `file`).
void RequireTaken(const HeldFolder& folder, const HeldFile* file, QStringView taken);

// The file `relative` beneath `folder` (either separator, several levels), opened as
// HeldFolder::OpenFile opens it (a regular file, never through a link, a pipe never waited on) and
// taken only as RequireTaken allows.
HeldFile OpenTakenFile(const HeldFolder& folder, QStringView relative);
// Its content, at most `most` bytes (a longer file raises SystemError EFBIG). Nothing when no entry
// stands at the name; a folder there raises.
std::optional<QByteArray> TryReadTakenFile(const HeldFolder& folder, QStringView relative, qsizetype most);
// The same for the file at `path` (either separator), its folder held as HeldFolder::Open holds one.
// Nothing when the file or its folder is missing.
std::optional<QByteArray> TryReadTakenFile(QStringView path, qsizetype most);

}  // namespace tillon
