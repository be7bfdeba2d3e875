// A module for the tests of SharedLibrary that needs a library beside itself.
#include "platform/core/export.h"

extern "C" int ProbeBeside(int value);

TILLON_EXPORT int Thrice(int value) { return 3 * value + ProbeBeside(0) - 1; }
