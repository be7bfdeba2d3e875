/* Writes the mark as soon as it is loaded, before anything of it is called. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void WriteMark(void) {
  const char* mark = getenv("TILLON_PLANTED_MARK");
  if (!mark) return;
  const int file = open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return;
  const char text[] = "planted library ran\n";
  if (write(file, text, sizeof text - 1) < 0) {
  }
  close(file);
}

__attribute__((visibility("default"))) int PlantedLibraryLoaded(void) { return 1; }
