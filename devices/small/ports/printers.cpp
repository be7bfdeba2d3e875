#include "devices/small/ports/printers.h"

#include <optional>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/io/process.h"

namespace tillon::portavo {
namespace {

constexpr Milliseconds kLongestWait = 5min;

// The output of a tool that ended well, or nothing.
std::optional<QString> Run(const QString& program, const QStringList& args) {
  try {
    const ProcessResult result = RunProcess(program, args);
    if (result.exit_code != 0) return std::nullopt;
    return QString::fromUtf8(result.output);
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

}  // namespace

bool SetDefaultPrinter(const QString& name) {
  if (!Printers().contains(name)) return false;
  return Run(u"lpoptions"_s, {u"-d"_s, name}).has_value();
}

QString GetDefaultPrinter() {
  const std::optional<QString> answer = Run(u"lpstat"_s, {u"-d"_s});
  if (!answer) return {};
  const qsizetype colon = answer->indexOf(u':');
  if (colon < 0) return {};
  return Trim(answer->mid(colon + 1)).left(1024);
}

bool PrinterProperties(const QString&) { return false; }

QString GetPrinterList() { return Printers().join(u'\n'); }

void WaitForPrinter(const QString& name) {
  if (!Printers().contains(name)) return;
  const std::optional<int> start = JobCount(name);
  const Deadline deadline = Deadline::After(kLongestWait);
  while (!deadline.Passed()) {
    Sleep(1000ms);
    if (JobCount(name) != start) return;
  }
}

QString StrFontWidth(const QString&, const QString&) { return {}; }

}  // namespace tillon::portavo
