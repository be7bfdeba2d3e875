/*
 * Decides from owners and mode bits whether another account could change a file or a folder above
 * it. Judge weighs one stat result; WhoElseMayChange applies it to the file, its folder and each
 * folder up to "/". RequireTaken turns a finding into an exception, and the functions that open or
 * read a file pass through it before they hand anything out.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/taken.h"

namespace tillon {

namespace {

// Why, and by whom, another account than this one and root may change what `status` describes.
std::optional<OthersMayChange> Judge(const struct stat& status, bool folder, const QString& path) {
  // The owner counts whatever the mode bits say, since an owner can change them at will. It is
  // tested before the sticky bit, so a sticky folder of another account does not pass.
  if (status.st_uid != geteuid() && status.st_uid != 0)
    return OthersMayChange{folder, path, u"принадлежит другой учётной записи (uid %1)"_s.arg(status.st_uid),
                           u"учётная запись %1"_s.arg(status.st_uid)};
  // In a sticky folder others may add entries of their own, but move or remove none of ours.
  if (folder && (status.st_mode & S_ISVTX) != 0) return std::nullopt;
  if ((status.st_mode & S_IWOTH) != 0)
    return OthersMayChange{folder, path, u"открыт для записи всем учётным записям"_s,
                           u"любая учётная запись"_s};
  // Group writing is allowed for this process's own effective group and for group 0. With both of
  // them 0, a root-owned file of mode 0664 and gid 100 is reported.
  if ((status.st_mode & S_IWGRP) != 0 && status.st_gid != getegid() && status.st_gid != 0)
    return OthersMayChange{folder, path,
                           u"открыт для записи группе другой учётной записи (gid %1)"_s.arg(status.st_gid),
                           u"группа %1"_s.arg(status.st_gid)};
  return std::nullopt;
}

// Closes the descriptor it holds when it goes.
struct Level {
  int descriptor;
  ~Level() {
    if (descriptor >= 0) close(descriptor);
  }
};

}  // namespace

QString OthersMayChange::Text() const {
  return (folder ? u"Каталог \"%1\" %2"_s : u"Файл \"%1\" %2"_s).arg(path, why);
}

std::optional<OthersMayChange> WhoElseMayChangeFile(int descriptor, const QString& path) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) throw SystemError(u"Ошибка чтения свойств файла " + path, errno);
  return Judge(status, false, path);
}

std::optional<OthersMayChange> WhoElseMayChange(const HeldFolder& folder, const HeldFile* file) {
  if (file) {
    if (auto judged = WhoElseMayChangeFile(file->Descriptor(), file->Path())) return judged;
  }
  // Each level is reached from the one below by "..", through descriptors: the folders checked are
  // those the file lies beneath now, whatever path it was opened by.
  Level at{fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0)};
  // The descriptor is a duplicate, because the loop closes each one it climbs from and the
  // caller's folder must stay open.
  if (at.descriptor < 0) throw SystemError(u"Ошибка чтения свойств папки " + folder.Path(), errno);
  QString shown = folder.Path();
  for (;;) {
    struct stat level {};
    if (fstat(at.descriptor, &level) != 0) throw SystemError(u"Ошибка чтения свойств папки " + shown, errno);
    // "/" is judged too, as the test for the end comes only after this one.
    if (auto judged = Judge(level, true, shown)) return judged;
    // O_PATH asks for no read permission on the parent, and is enough for fstat and the next "..".
    Level parent{openat(at.descriptor, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (parent.descriptor < 0) throw SystemError(u"Ошибка чтения свойств папки над " + shown, errno);
    struct stat above {};
    if (fstat(parent.descriptor, &above) != 0)
      throw SystemError(u"Ошибка чтения свойств папки над " + shown, errno);
    // The parent of "/" is "/" itself. Device and inode are compared together, as inode numbers
    // are unique only within one file system.
    if (above.st_dev == level.st_dev && above.st_ino == level.st_ino) return std::nullopt;  // "/"
    // After the swap `parent` holds the lower folder and closes it at the end of this turn.
    std::swap(at.descriptor, parent.descriptor);
    shown = FolderOf(shown).isEmpty() || shown == u"/" ? shown + u"/.." : FolderOf(shown);
  }
}

void RequireTaken(const HeldFolder& folder, const HeldFile* file, QStringView taken) {
  if (const auto others = WhoElseMayChange(folder, file)) {
    throw UntrustedFileError(u"Файл \"%1\" не принят: %2 \"%3\" %4; его может изменить %5"_s.arg(
        taken, others->folder ? u"каталог"_s : u"файл"_s, others->path, others->why, others->who));
  }
}

HeldFile OpenTakenFile(const HeldFolder& folder, QStringView relative) {
  const QString native = relative.toString().replace(u'\\', u'/');
  const QString above = FolderOf(native);
  // For "lists/a.txt" the folder "lists" is held, so that the check starts there and not at
  // `folder`, which would leave "lists" out.
  const HeldFolder parent = above.isEmpty() ? folder.Again() : folder.Folder(above);
  HeldFile file = parent.OpenFile(FileNameOf(native));
  // Judged after opening, through the descriptor that is returned, so a later change of the name
  // cannot put another file in its place.
  RequireTaken(parent, &file, file.Path());
  return file;
}

std::optional<QByteArray> TryReadTakenFile(const HeldFolder& folder, QStringView relative, qsizetype most) {
  // Only a missing entry gives nothing; one that others may change goes on to OpenTakenFile and
  // raises.
  if (!folder.Look(relative.toString().replace(u'\\', u'/'))) return std::nullopt;
  return OpenTakenFile(folder, relative).ReadAll(most);
}

std::optional<QByteArray> TryReadTakenFile(QStringView path, qsizetype most) {
  const QString native = path.toString().replace(u'\\', u'/');
  const QString above = FolderOf(native);
  // A bare name such as "list.txt" has no folder part, so the current folder is held and checked.
  std::optional<HeldFolder> folder = HeldFolder::TryOpen(above.isEmpty() ? u"."_s : above);
  if (!folder) return std::nullopt;
  return TryReadTakenFile(*folder, FileNameOf(native), most);
}

}  // namespace tillon
