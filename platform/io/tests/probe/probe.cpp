// A module for the tests of SharedLibrary.
#include "platform/core/export.h"

TILLON_EXPORT int Twice(int value) { return 2 * value; }
