// Any bytes as an update script: each line is decoded as the script reader does (code page 1251,
// or UTF-8 after a byte order mark on the first line) and parsed into its command, which is never
// null. Commands are not run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/script_commands.h"
#include "launcher/text_functions.h"
#include "launcher/workstation.h"
#include "platform/core/error.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::posgate;
  CLauncherPaths paths;
  paths.database_folder = u"/base"_s;
  paths.update_folder = u"/base/upd"_s;
  paths.cashier_user = u"cashier"_s;
  paths.pos_number = 3;
  Workstation workstation;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  LineEncoding encoding = LineEncoding::kUndecided;
  for (QByteArray line : bytes.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const QString text = ReadTextLine(line, encoding);
    try {
      if (!ParseScriptLine(paths, workstation, text)) std::abort();
    } catch (const Error&) {
    }
    (void)UnescapeControlChars(text);
    (void)ExpandScriptPath(paths, text);
  }
  return 0;
}
