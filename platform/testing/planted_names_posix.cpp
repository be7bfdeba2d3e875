/*
 * Puts a file that root must not trust into another account's folder, through that folder's own
 * Put calls, and reads a process's peak memory from /proc, so that a test can tell whether opening
 * such a file made the process hold too much.
 */
#include "platform/testing/planted_names.h"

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

void Plant(OthersFolder& folder, QStringView name, Planted what, const QString& roots_file) {
  switch (what) {
    case Planted::kLinkToRootsFile:
      return folder.PutLink(name,
                            roots_file.isEmpty() ? JoinPath(folder.RootsFolder(), u"secret"_s) : roots_file);
    case Planted::kPipe: return folder.PutPipe(name);
    case Planted::kDevice: return folder.PutDevice(name);
    case Planted::kHugeFile: return folder.PutHugeFile(name);
  }
}

int64_t PeakMemoryOf(int process_id) {
  const std::optional<QByteArray> status =
      TryReadFile(u"/proc/"_s + QString::number(process_id) + u"/status"_s, 1 << 20);
  if (!status) return -1;
  for (const QByteArray& line : status->split('\n')) {
    if (!line.startsWith("VmHWM:")) continue;
    bool ok = false;
    const int64_t kilobytes = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
    // A line "VmHWM:    5120 kB" loses its six-character label and its blanks, leaves "5120" as
    // the first word and gives 5242880 bytes.
    return ok ? kilobytes * 1024 : -1;
  }
  return -1;
}

}  // namespace tillon
