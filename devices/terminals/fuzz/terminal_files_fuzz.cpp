// Any bytes as a file that the editors and the driver read: a form description, a task form, a
// menu and a task file for a terminal that acknowledges everything. The first byte picks which;
// a file is either read whole or refused with FormFileError, and a task file either loads or
// fails with a result code, never half of it reported as loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/terminals/form_file.h"
#include "devices/terminals/fuzz/scripted_terminal.h"
#include "devices/terminals/task_form_file.h"
#include "devices/terminals/terminal_link.h"
#include "platform/core/clock.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::terminals;
  if (size == 0) return 0;
  const QString path = JoinPath(qEnvironmentVariable("TILLON_HOME"), u"file.tsf");
  ReplaceFile(path,
              QByteArrayView(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
  try {
    switch (data[0] % 4) {
      case 0:
        for (const QByteArray& line : ReadFormFile(path)) (void)FieldLine(ParseFieldLine(line));
        break;
      case 1: {
        const QByteArrayList lines = ReadTaskFile(path);
        if (!lines.isEmpty()) (void)TaskHeaderLine(ParseTaskHeader(lines.first()));
        break;
      }
      case 2: (void)ReadTextLines(path, 0, 14, 99999); break;
      default: {
        ManualClock clock(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
        ScriptedTerminal terminal({}, kAck);
        TProtocolTerminals link;
        link.AttachPort(&terminal);
        (void)link.LoadTaskFile(path, false);
        break;
      }
    }
  } catch (const FormFileError&) {
  } catch (const Error&) {
    // A task file that ends inside a section.
  }
  return 0;
}
