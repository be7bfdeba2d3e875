// What the units of one update step (update_service.h) share: the names it gives in the update,
// database and backup folders, and the looks and reads of what another account may change there.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tillon {
class HeldFolder;
}

namespace tillon::posgate::update_step {

inline constexpr char16_t kErrorCaption[] = u"Posgate: Ошибка";
inline constexpr char16_t kScriptName[] = u"update.run";
inline constexpr char16_t kStartSemaphore[] = u"start.sem";
inline constexpr char16_t kBeginMarker[] = u"begin-au.sem";
inline constexpr char16_t kBackupName[] = u"BackupForUpdate";
inline constexpr char16_t kBackupArchive[] = u"BackupForUpdate.zip";
// Where an archived backup is unpacked, inside the database folder, before it takes the database's
// place: on the same file system, and never itself packed or cleaned away.
inline constexpr char16_t kRestoreStaging[] = u".posgate-restore";
inline constexpr char16_t kIncludeList[] = u"posgateer_include_backuplist.lst";
inline constexpr char16_t kExcludeList[] = u"posgateer_exclude_backuplist.lst";
inline constexpr char16_t kAfterPhase[] = u"AFTER_FINISH";

// The launcher's own logs, which it holds open: never packed, copied, cleaned or restored over.
const QStringList& LogFiles();
// Whether anything but a folder stands at `path`, looked at beneath its folder, held, without
// following a link: the update folder lies in the cashier's database folder. What stands there is
// then read beneath the folder too, where a link, a pipe or a device refuses the step.
bool FileBeneath(const QString& path);
// The lines of a semaphore file of the update folder, which another account may change: read beneath
// the folder, at most 64 KiB, so that a link, a pipe or a hard link that it put at the name is read
// as no file and nothing of another file is read or logged. Empty when there is no such file.
QList<QByteArray> SemaphoreLines(const std::function<HeldFolder()>& folder, const QString& name);
// Where a package is copied to be checked and run: the launcher's own state folder, which no other
// account may write, unlike the database folder, where the package lies.
QString CheckedCopyFolder();
void RemoveCheckedCopy();

}  // namespace tillon::posgate::update_step
