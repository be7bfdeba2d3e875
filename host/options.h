// The command line of tillhost.
#pragma once

#include <QStringList>
#include <optional>

namespace tillon::host {

struct Options {
  bool help = false;
  bool window = false;                // show the application window (see application_window.h)
  bool stands = false;                // serve all the stands of lib/stands (see installed_stands.h)
  std::optional<QString> input_file;  // nothing: standard input
  std::optional<QString> shop_file;   // nothing: the example shop beside the build
};

// Takes the arguments after the program's name. Raises Error for one that it does not know.
Options ParseOptions(const QStringList& args);

const char* HelpText();

}  // namespace tillon::host
