#include <QTemporaryDir>
#include <cstdio>

#include "platform/automation/registration.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/files.h"

namespace tillon {
namespace {

constexpr char kUsage[] = R"(Usage: tillreg [--unregister] [--user] MODULE
       tillreg --list MODULE

Registers the classes of a module, so that they can be created wherever the module is kept.
A module that lies beside the platform library with its class list needs no registration.

  --unregister  remove the registration
  --user        for the current user instead of the machine
  --list        write the module's class list beside it, and register nothing
  --help        print this text
)";

constexpr int kFailure = 1;
constexpr int kBadUsage = 2;

// A module in the current folder is taken before one of that name among our own.
SharedLibrary Load(const QString& module) {
  return SharedLibrary(FileExists(module) ? AbsolutePath(module) : module);
}

void Install(const SharedLibrary& module, bool install, bool for_user) {
  const HResult status = module.Require<DllInstallFunction>("DllInstall")(install, for_user ? u"user" : u"");
  if (Failed(status))
    throw Error(u"Cannot change the registration of " + module.Path() + u": " + HResultText(status));
}

// The module registers itself in a registry of its own, so the list cannot differ from the registration.
void List(const QString& name) {
  const QTemporaryDir home;
  if (!home.isValid()) throw Error(u"Cannot make a temporary folder: " + home.errorString());
  qputenv("TILLON_HOME", QFile::encodeName(home.path()));
  const SharedLibrary module = Load(name);
  Install(module, true, false);
  WriteClassList(module.Path());
}

int Run(QStringList arguments) {
  if (arguments.contains(u"--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool list = arguments.removeAll(u"--list") > 0;
  const bool unregister = arguments.removeAll(u"--unregister") > 0;
  const bool for_user = arguments.removeAll(u"--user") > 0;
  if (arguments.size() != 1 || arguments.first().startsWith(u'-') || (list && (unregister || for_user))) {
    std::fputs(kUsage, stderr);
    return kBadUsage;
  }
  if (list) {
    List(arguments.first());
  } else {
    Install(Load(arguments.first()), !unregister, for_user);
  }
  return 0;
}

}  // namespace
}  // namespace tillon

int main(int argc, char** argv) {
  try {
    QStringList arguments;
    for (int index = 1; index < argc; ++index) arguments.append(QFile::decodeName(argv[index]));
    return tillon::Run(arguments);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tillreg: %s\n", error.what());
    return tillon::kFailure;
  }
}
