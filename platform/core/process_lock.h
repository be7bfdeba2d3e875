// Locks shared by every module of the process. A module's own static lock is its module's alone: two
// modules built from one static library each hold a copy of it, so what must happen once for the
// whole process, whichever module comes first, is guarded here, in the library that every module
// links once.
#pragma once

#include <functional>
#include <string_view>

namespace tillon {

// Runs `body` on the calling thread while it holds the process's lock named `name`; a caller of the
// same name on another thread, in this module or another, waits until `body` has returned or
// raised. What `body` raises reaches the caller. `body` may take a lock of another name, never its
// own.
void WithProcessLock(std::string_view name, const std::function<void()>& body);

}  // namespace tillon
