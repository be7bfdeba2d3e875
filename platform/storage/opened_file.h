// A QFile on a file opened through the platform's door, for code that reads or writes a file in
// place with QFile's own calls (seek, read, write, resize) once it is open.
#pragma once

#include <QFile>
#include <QStringView>

#include "platform/storage/files.h"

namespace tillon {

// Opens `file` on the file at `path` in `mode` as OpenFollowingOwnLinks does: a regular file only,
// never a pipe or a device, and a link at its name followed only where this account or root put it
// in a folder no other account may change. Made, when the mode writes and says not
// QIODevice::ExistingOnly, with `access`. False when there is no such file, or the file refuses the
// descriptor (the reason in its errorString); any other refusal raises SystemError.
bool OpenFile(QFile& file, QStringView path, QIODevice::OpenMode mode,
              FileAccess access = FileAccess::kShared);

}  // namespace tillon
