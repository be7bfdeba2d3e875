// Paths made absolute as text, for a caller that compares or shows them: nothing is looked at on the
// disk and no link is resolved, so that the answer says nothing of what lies at the path.
#pragma once

#include <QString>

namespace tillon {

// `path` (either separator) against the current folder unless it is absolute, with its "." and ".."
// levels and doubled separators taken out; native. An empty path stays empty.
QString AbsolutePath(QStringView path);

}  // namespace tillon
