// What the units of files.h share of the whole-file work.
#pragma once

#include <sys/types.h>

#include <QByteArrayView>
#include <QString>
#include <optional>

#include "platform/storage/files.h"

namespace tillon::file_calls {

// Writes `content` as the whole file that `path` names, as ReplaceFile does, and returns the
// published file's descriptor. A `mode` given is the new file's, whatever the old one's.
int Replace(QStringView path, QByteArrayView content, FileAccess access, std::optional<mode_t> mode = {});

}  // namespace tillon::file_calls
