// Any bytes as a data collection terminal's answers to one of the link's operations: the first
// byte picks the operation and the family of terminal, the rest is what the terminal sends. No
// answer makes the link read past it, loop for ever or keep a record that did not come.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/terminals/fuzz/scripted_terminal.h"
#include "devices/terminals/terminal_link.h"
#include "platform/core/clock.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::terminals;
  if (size == 0) return 0;
  ManualClock clock(DateTime::Make(2024, 3, 15, 10), ManualClock::Sleepers::kAllMoveTime);
  ScriptedTerminal terminal(
      QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
  TProtocolTerminals link;
  link.AttachPort(&terminal);
  link.terminal_type = (data[0] & 0x80) ? "OPL-9728" : "PDx-10";
  link.form_number = (data[0] >> 4) & 7;
  QByteArray text;
  switch (data[0] & 0x0f) {
    case 0: link.ReceiveBlock(text); break;
    case 1: link.ReadSystemInfo(); break;
    case 2: link.ReadClock(ClockPart::kDate, text); break;
    case 3: link.ReadClock(ClockPart::kTime, text); break;
    case 4: link.ReadDecoderSettings(); break;
    case 5: link.ReadPrefixSuffix(); break;
    case 6: link.ReadFormData(); break;
    case 7: link.ReadFormDataByKey(); break;
    case 8: link.ReadFormDataByRange(); break;
    case 9:
      if (link.OpenReport(ReportKind::kAll) == 0) {
        for (int i = 0; i < 1000 && link.NextRecord() == 0; ++i) {
        }
        link.CloseReport();
      }
      break;
    case 10: link.CheckFormsEmpty(); break;
    case 11: {
      const QString target = JoinPath(qEnvironmentVariable("TILLON_HOME"), u"fetched.dat");
      link.FetchFile("DATA.DAT", target);
      RemoveFile(target);
      break;
    }
    case 12: link.WakeUp(); break;
    case 13: link.SendBlock("abc"); break;
    case 14: link.SendCommand("CS"); break;
    default: link.Ping(); break;
  }
  if (link.records.size() > static_cast<qsizetype>(size)) std::abort();
  return 0;
}
