// Posgate, the program the cashier starts: the settings dialog with "--config", else one launch.

#include <QStringList>

#include "launcher/dialogs.h"
#include "launcher/flow.h"
#include "launcher/launcher_log.h"
#include "launcher/status.h"
#include "launcher/workstation.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"

namespace tillon::posgate {
namespace {

bool OpensSettings(const QString& argument) {
  // The first literal ends in the Cyrillic letter es, the second in the Latin c: the two look
  // alike, and both must stay.
  return argument == u"-с" || argument == u"-c" || argument == u"--config";
}

int InitInstance(const QStringList& arguments) {
  try {
    if (!arguments.isEmpty() && OpensSettings(arguments.first())) {
      LoadPosgateDialogs().EditSettings({}, TheWorkstation());
      return 0;
    }
    GuiObject status;
    // Nothing is called on `flow`, so the launch runs within its lifetime; `status`, declared
    // before it, is destroyed after it.
    CLauncherFlow flow(arguments, {.workstation = TheWorkstation(), .status = status, .program_folder = {}});
  } catch (const std::exception& error) {
    const QString text = ErrorText(error).left(290);
    // The text stands as the format with no values, so a "{}" inside an error message is logged
    // unchanged.
    LogError(GetLauncherLogger(u"Application"_s), text);
    ui::ShowError(u"Posgate: Ошибка", text);
  }
  // A failure caught above also ends with exit code 0.
  return 0;
}

}  // namespace
}  // namespace tillon::posgate

int main(int argc, char** argv) {
  QStringList arguments;
  // Starting at 1 skips the program's name, so `first()` is the first real argument.
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return tillon::posgate::InitInstance(arguments);
}
