// The library that LibraryProbeUser needs beside itself.
extern "C" int ProbeBeside(int value) { return value + 1; }
