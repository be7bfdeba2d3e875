// The 1C client: where its program is, the command line with the launch parameter string that the
// cashier configuration and its component read, and one run of it.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "launcher/launcher_log.h"

namespace tillon::posgate {

class CLauncherSettings;
class StartedProgram;
class Workstation;

// The client's program for the setting `1cver`: versions 0 to 3 through the registry entry of the
// platform's automation server, any other the file of `exefile1c`. Empty, after a message box,
// when it cannot be found.
QString GetOneCExeFileNameByVersion(int version, const CLauncherSettings& settings);
QString GetClientExecutable(const CLauncherSettings& settings);

// 64 under an emulation of 32-bit programs on a 64-bit system, else 32. This system runs the
// launcher natively.
int GetBitness();

// The client's parameters after reloading `settings`; `extra` is a further launch item ("AFTERPACK=…")
// or empty. With `masked`, the passwords are written as "***", for the log.
QString BuildClientCommandLine(CLauncherSettings& settings, const QString& extra, bool masked = false);
// The same parameters as the words that the client is started with. The folder, the users and the
// passwords stand each inside its own word as it is: a quotation mark or a blank in one of them
// neither ends its word nor swallows the next.
QStringList BuildClientArguments(CLauncherSettings& settings, const QString& extra);

// The words of a command line built with kValueMark(i) standing for values[i], split under the
// client's rules, each mark then replaced by its value.
inline QChar kValueMark(int i) { return QChar(char16_t(0xE000 + i)); }
QStringList SplitWithValues(const QString& line, const QStringList& values);

struct CLauncherPaths;

// One run of the client, as the current user or as another one. Every start of the client, the
// cashier's and those of the maintenance, the re-index and the scripts, goes through Start, so that
// none runs as the launcher's account while the settings name another.
class COneCProcess {
 public:
  COneCProcess(Workstation& workstation, QString executable, QStringList arguments, QString run_login,
               QString run_password, bool run_as_user);
  // The account and its sealed password as the path record holds them.
  COneCProcess(Workstation& workstation, QString executable, QStringList arguments,
               const CLauncherPaths& paths);
  ~COneCProcess();

  enum class Failure { kShown, kLogged };
  // The started client, or null after logging why it did not start, and with kShown telling the
  // user in a box.
  std::unique_ptr<StartedProgram> Start(Failure failure = Failure::kShown);
  // Brings the client's window to the front; false when none could be.
  bool RestoreWindow();
  uint32_t ProcessId() const { return process_id_; }

 private:
  Workstation& workstation_;
  QString executable_;
  QStringList arguments_;
  QString run_login_, run_password_;
  bool run_as_user_;
  uint32_t process_id_ = 0;
  Logger logger_;
};

}  // namespace tillon::posgate
