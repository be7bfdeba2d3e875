#include "platform/testing/planted_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/storage/paths.h"
#include "platform/testing/swaps.h"

namespace tillon {

using namespace Qt::StringLiterals;

const char* Name(Planted what) {
  switch (what) {
    case Planted::kLinkToRootsFile: return "a link to root's file";
    case Planted::kPipe: return "a pipe";
    case Planted::kDevice: return "a device";
    case Planted::kHugeFile: return "a huge sparse file";
  }
  return "?";
}

void Plant(OthersFolder& folder, QStringView name, Planted what, const QString& roots_file, Ownership owner) {
  if (what == Planted::kPipe) return folder.PutPipe(name);
  const QString path = folder.PathOf(name);
  const QByteArray at = NativePath(path).toUtf8();
  bool made = false;
  switch (what) {
    case Planted::kLinkToRootsFile:
      made =
          symlink(NativePath(roots_file.isEmpty() ? JoinPath(folder.RootsFolder(), u"secret"_s) : roots_file)
                      .toUtf8()
                      .constData(),
                  at.constData()) == 0;
      break;
    case Planted::kDevice:
      made = mknod(at.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;  // as /dev/zero
      break;
    case Planted::kHugeFile: {
      const int file = open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      made = file >= 0 && ftruncate(file, int64_t(64) << 30) == 0;
      if (file >= 0) close(file);
      break;
    }
    case Planted::kPipe: break;
  }
  if (!made) throw Error(u"Cannot put "_s + QString::fromLatin1(Name(what)) + u" at "_s + path);
  if (lchown(at.constData(), owner.account, owner.group) != 0) throw Error(u"Cannot give away "_s + path);
}

int64_t PeakMemoryOf(int process_id) {
  const std::optional<QByteArray> status =
      TryReadFile(u"/proc/"_s + QString::number(process_id) + u"/status"_s, 1 << 20);
  if (!status) return -1;
  for (const QByteArray& line : status->split('\n')) {
    if (!line.startsWith("VmHWM:")) continue;
    bool ok = false;
    const int64_t kilobytes = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? kilobytes * 1024 : -1;
  }
  return -1;
}

}  // namespace tillon
