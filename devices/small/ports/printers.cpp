/*
 * Asks the system about its printers in two ways. The list, the default and the job counts are
 * text parsed from tools that Run starts; Run turns a failed start or a non-zero exit code into
 * nothing, and each caller picks its own fallback for that. The properties window and the font
 * widths come from the object that Dialogs loads. No printer data is kept here between calls, so
 * each call asks again.
 */
#include "devices/small/ports/printers.h"

#include <optional>

#include "devices/small/ports/log.h"
#include "devices/small/ports/printer_dialogs.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/io/dialog_library.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"

namespace tillon::portavo {
namespace {

constexpr Milliseconds kLongestWait = 5min;

// The output of a tool that ended well, or nothing. The tool is found on the PATH as code is taken:
// one that another account may change is never run, as root least of all.
std::optional<QString> Run(const QString& program, const QStringList& args) {
  try {
    ChildProcess tool(OpenOwnProgram(program), args,
                      {.input = ChildStream::kDiscarded, .error_output = ChildStream::kDiscarded});
    // Read to the end before the wait: a tool blocked on a full pipe would never end.
    const QByteArray output = tool.ReadAll();
    if (tool.Wait() != 0) return std::nullopt;
    return QString::fromUtf8(output);
  } catch (const Error&) {
    return std::nullopt;
  }
}

QStringList Printers() {
  const std::optional<QString> names = Run(u"lpstat"_s, {u"-e"_s});
  return names ? SplitLines(*names) : QStringList();
}

std::optional<int> JobCount(const QString& name) {
  const std::optional<QString> jobs = Run(u"lpstat"_s, {u"-o"_s, name});
  if (!jobs) return std::nullopt;
  return static_cast<int>(SplitLines(*jobs).size());
}

PrinterDialogs& Dialogs() {
  return LoadDialogs<PrinterDialogs>(u"PortavoDialogs", "GetPortavoDialogs",
                                     reinterpret_cast<const void*>(&Run));
}

// Raises Error when `font` is no object with these properties.
PrinterFont FontOf(const Variant& font) {
  return {.name = font.Get(u"Name").ToText(),
          .points = font.Get(u"Size").ToDouble(),
          .bold = font.Get(u"Bold").ToBool(),
          .italic = font.Get(u"Italic").ToBool(),
          .underline = font.Get(u"Underline").ToBool(),
          .strike_out = font.Get(u"StrikeOut").ToBool()};
}

}  // namespace

bool SetDefaultPrinter(const QString& name) {
  // The name must equal a listed one, case included; any other never reaches lpoptions.
  if (!Printers().contains(name)) return false;
  return Run(u"lpoptions"_s, {u"-d"_s, name}).has_value();
}

QString GetDefaultPrinter() {
  const std::optional<QString> answer = Run(u"lpstat"_s, {u"-d"_s});
  if (!answer) return {};
  // "system default destination: Till" gives "Till"; an answer that names no default has no colon
  // and gives an empty text.
  const qsizetype colon = answer->indexOf(u':');
  if (colon < 0) return {};
  return Trim(answer->mid(colon + 1)).left(1024);
}

bool PrinterProperties(const QString& name) {
  try {
    return Dialogs().ShowProperties(name);
  } catch (const ui::NoDisplayError&) {
    LogError(kAddInLogger, u"The properties of printer " + name + u" are not shown: there is no display");
    return false;
  }
}

QString GetPrinterList() { return Printers().join(u'\n'); }

void WaitForPrinter(const QString& name) {
  if (!Printers().contains(name)) return;
  // The count that later ones are compared with. Only inequality is tested, so a new job ends the
  // wait as a finished one does.
  const std::optional<int> start = JobCount(name);
  const Deadline deadline = Deadline::After(kLongestWait);
  while (!deadline.Passed()) {
    Sleep(1000ms);
    if (JobCount(name) != start) return;
  }
}

QString StrFontWidth(const QString& printer, const QString& text, const Variant& font) {
  PrinterFont wanted;
  try {
    // Read first, so that a value that is no font ends the call before the dialog module is asked
    // for.
    wanted = FontOf(font);
  } catch (const Error&) {
    return {};
  }
  QStringList texts;
  if (text.isEmpty()) texts = {u"AA"_s, u"A"_s};
  for (const QChar character : text) texts << QString(character);
  const std::optional<std::vector<double>> widths = Dialogs().TextWidths(printer, texts, wanted);
  if (!widths) return {};
  // Both widths are rounded before the subtraction: 482.6 for "AA" and 241.3 for "A" become 483
  // and 241, and the answer is 242.
  if (text.isEmpty()) return QString::number(qRound(widths->at(0)) - qRound(widths->at(1)));
  QStringList lines;
  for (const double width : *widths) lines << QString::number(qRound(width));
  return lines.join(u'\n');
}

}  // namespace tillon::portavo
