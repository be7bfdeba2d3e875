#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <paths.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/text.h"
#include "platform/io/descriptor.h"
#include "platform/io/logon.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/session_windows.h"

namespace tillon {

LogonRefused::~LogonRefused() = default;

namespace {

constexpr char16_t kRefused[] = u"Неизвестное имя пользователя или неверный пароль.";
constexpr char kPlainPath[] = "PATH=/usr/local/bin:/usr/bin:/bin";
// What of this process's environment the account's program gets: the screen it shows its windows on.
// The cookie file that opens it is this account's own, which another account cannot read: the
// display admits that account by name instead.
constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY"};
constexpr char kDisplayCookie[] = "XAUTHORITY";
constexpr auto kReapSlice = std::chrono::milliseconds(5);
constexpr int kSignalExitBase = 128;
// How long su may take to ask for the password and start the program: the service's pause after a
// wrong password is some seconds.
constexpr auto kSuTime = std::chrono::seconds(30);
// How long a program that su was told to end may take to be gone: su gives it two seconds to end by
// itself before it ends it by force.
constexpr auto kEndTime = std::chrono::seconds(5);
// What the shell under the account writes before it starts the program: the mark, its process
// number, the mark. No service's message holds the mark.
constexpr char kStartMark = '\x1e';
constexpr int kCannotRun = 126;
constexpr int kNotFound = 127;

// The folder of the logon service's rules when the setting names one, else nothing: the system's
// own. The rules decide whether a password is asked at all, so a program started with more rights
// than its caller's never takes them from its environment.
QByteArray RulesFolder() {
  const char* folder = secure_getenv("TILLON_PAM_DIR");
  return folder ? QByteArray(folder) : QByteArray();
}

// Answers every prompt that hides what is typed with the password; the login was given at the
// start, so a prompt that would show its answer has none.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  auto* answers = static_cast<pam_response*>(calloc(count, sizeof(pam_response)));
  if (!answers) return PAM_BUF_ERR;
  const auto& password = *static_cast<const QByteArray*>(data);
  for (int i = 0; i < count; ++i) {
    const int style = messages[i]->msg_style;
    if (style == PAM_PROMPT_ECHO_OFF) answers[i].resp = strdup(password.constData());
    if (style == PAM_PROMPT_ECHO_ON || (style == PAM_PROMPT_ECHO_OFF && !answers[i].resp)) {
      for (int j = 0; j < i; ++j) {
        if (answers[j].resp) {
          explicit_bzero(answers[j].resp, strlen(answers[j].resp));
          free(answers[j].resp);
        }
      }
      free(answers);
      return style == PAM_PROMPT_ECHO_ON ? PAM_CONV_ERR : PAM_BUF_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  QByteArray name, home, shell;
};

Account FindAccount(const QByteArray& name) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  int code = 0;
  while ((code = getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (!found) {
    if (code != 0) throw SystemError(u"Ошибка чтения учетной записи " + QString::fromUtf8(name), code);
    throw LogonRefused(kRefused);
  }
  Account account{.uid = entry.pw_uid,
                  .gid = entry.pw_gid,
                  .groups = {},
                  .name = entry.pw_name,
                  .home = entry.pw_dir,
                  .shell = entry.pw_shell};
  int count = 32;
  account.groups.resize(count);
  while (getgrouplist(account.name.constData(), account.gid, account.groups.data(), &count) < 0) {
    account.groups.resize(count);
  }
  account.groups.resize(count);
  return account;
}

bool Defines(const QByteArrayList& environment, const QByteArray& name) {
  for (const QByteArray& entry : environment) {
    if (entry.startsWith(name + '=')) return true;
  }
  return false;
}

QByteArrayList AccountEnvironment(pam_handle_t* pam, const Account& account, bool own_account) {
  QByteArrayList environment;
  if (char** list = pam_getenvlist(pam)) {
    for (char** entry = list; *entry; ++entry) {
      environment.append(*entry);
      free(*entry);
    }
    free(list);
  }
  const std::pair<const char*, QByteArray> own[] = {
      {"HOME", account.home}, {"USER", account.name}, {"LOGNAME", account.name}, {"SHELL", account.shell}};
  for (const auto& [name, value] : own) {
    if (!Defines(environment, name)) environment.append(name + QByteArray("=") + value);
  }
  if (!Defines(environment, "PATH")) environment.append(kPlainPath);
  for (const char* name : kDisplayVariables) {
    if (const char* value = getenv(name); value && !Defines(environment, name)) {
      environment.append(name + QByteArray("=") + value);
    }
  }
  if (const char* cookie = getenv(kDisplayCookie);
      cookie && own_account && !Defines(environment, kDisplayCookie)) {
    environment.append(kDisplayCookie + QByteArray("=") + cookie);
  }
  return environment;
}

// One word for the shell, whatever it holds: between single quotes, each quote closed, escaped and
// opened again.
QByteArray ShellWord(const QByteArray& text) {
  QByteArray word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + '\'';
}

// The system's own program of that name, looked for in the system's folders and never in the PATH
// of whoever started this process.
QByteArray SystemProgram(const char* name) {
  for (const QByteArray& folder : QByteArray(_PATH_STDPATH).split(':')) {
    const QByteArray path = folder + '/' + name;
    if (access(path.constData(), X_OK) == 0) return path;
  }
  return {};
}

// What the shell that su starts under the account runs: it checks that the account may run the
// program, writes its process number between marks, waits for the line that lets it go on, and
// becomes the program with the launcher's own input and outputs (descriptors 3 to 5). Every piece
// of the settings is one quoted word.
QByteArray SuCommand(const Account& account, const QByteArray& program, const QByteArrayList& args) {
  const QByteArray run = ShellWord(program);
  QByteArray command = program.contains('/') ? "[ -f " + run + " ] && [ -x " + run + " ] || exit 126; "
                                             : "command -v " + run + " >/dev/null || exit 127; ";
  command += "SHELL=" + ShellWord(account.shell) + "; export SHELL; printf '\\036%s\\036' \"$$\"; " +
             "read -r go || exit 125; exec " + run;
  for (const QByteArray& arg : args) command += ' ' + ShellWord(arg);
  return command + " <&3 >&4 2>&5 3<&- 4>&- 5>&-";
}

// The process's command line as the system shows it to every account; empty once it has ended, or
// where the system shows it to none.
QByteArray CommandLineOf(pid_t pid) {
  QFile line(u"/proc/" + QString::number(pid) + u"/cmdline");
  return line.open(QIODevice::ReadOnly) ? line.readAll() : QByteArray();
}

// Whether the process is gone: no longer there, or ended and waiting for its parent to take it.
bool Gone(pid_t pid) {
  QFile status(u"/proc/" + QString::number(pid) + u"/stat");
  if (!status.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = status.readAll();
  const qsizetype name_end = line.lastIndexOf(')');
  const char state = name_end >= 0 && name_end + 2 < line.size() ? line[name_end + 2] : 'X';
  return state == 'Z' || state == 'X';
}

std::vector<char*> NullTerminated(QByteArrayList& texts) {
  std::vector<char*> pointers;
  for (QByteArray& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What a child that could not become the program tells its parent through the pipe.
struct ChildFault {
  int step;  // an index into kChildSteps
  int code;
};
constexpr const char16_t* kChildSteps[] = {u"Ошибка смены групп", u"Ошибка смены группы",
                                           u"Ошибка смены пользователя", u"Ошибка запуска",
                                           u"Ошибка создания сеанса"};
constexpr int kStartStep = 3;
constexpr int kSessionStep = 4;

[[noreturn]] void ReportChildFault(int report, int step) {
  const ChildFault fault{step, errno};
  [[maybe_unused]] const ssize_t written = write(report, &fault, sizeof fault);
  _exit(127);
}

// In the forked child: the signals as a new program expects them.
void ResetSignals() {
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  for (int number = 1; number < NSIG; ++number) sigaction(number, &usual, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the forked child: the standard stream `number` as the program under another account gets it.
// A terminal is this process's account's, whose input the program could read or push lines into
// (TIOCSTI): the program gets nothing there instead. A pipe or a file it keeps.
bool NoTerminalAt(int number) {
  if (!isatty(number)) return true;
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return false;
  const bool replaced = dup2(nothing, number) == number;
  close(nothing);
  return replaced;
}

// In the forked child: every descriptor from `first` on closes as the next program starts. A kernel
// without the call gets each descriptor marked one by one.
void CloseOnStart(unsigned first, int descriptor_limit) {
  if (syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int number = static_cast<int>(first); number < descriptor_limit; ++number) {
      fcntl(number, F_SETFD, FD_CLOEXEC);
    }
  }
}

int DescriptorLimit() {
  rlimit descriptors{};
  return getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY
             ? static_cast<int>(std::min<rlim_t>(descriptors.rlim_cur, 1 << 20))
             : 1 << 16;
}

// Runs in the forked child, which may make only the calls that are safe there; it never returns.
[[noreturn]] void BecomeProgram(const Account& account, bool change_identity, const char* folder,
                                const char* home, char* const* argv, char* const* envp, int report,
                                int descriptor_limit) {
  const auto fail = [&](int step) { ReportChildFault(report, step); };
  ResetSignals();
  if (change_identity) {
    // A session of its own, with no controlling terminal and none of this process's terminals as
    // its streams, so that nothing it does reaches the terminal of whoever started the launcher.
    if (setsid() < 0) fail(kSessionStep);
    for (int number = 0; number < 3; ++number) {
      if (!NoTerminalAt(number)) fail(kSessionStep);
    }
    if (setgroups(account.groups.size(), account.groups.data()) != 0) fail(0);
    if (setgid(account.gid) != 0) fail(1);
    if (setuid(account.uid) != 0) fail(2);
  }
  if (chdir(folder) != 0 && chdir(home) != 0 && chdir("/") != 0) fail(kStartStep);
  // None of the launcher's files, sockets or pipes reaches the program; the report pipe closes as
  // the program starts.
  CloseOnStart(3, descriptor_limit);
  if (strchr(argv[0], '/')) {
    execve(argv[0], argv, envp);
  } else {
    execvpe(argv[0], argv, envp);
  }
  ReportChildFault(report, kStartStep);
}

// Runs in the forked child: becomes su in a session of its own whose terminal is `device`, the
// launcher's input and outputs kept as descriptors 3 to 5 for the program; it never returns.
[[noreturn]] void BecomeSu(const char* su, const char* device, const char* folder, char* const* argv,
                           char* const* envp, int report, int descriptor_limit) {
  ResetSignals();
  // Out of the way of the descriptors that the program takes.
  report = fcntl(report, F_DUPFD_CLOEXEC, 10);
  if (report < 0) _exit(127);
  const auto fail = [&] { ReportChildFault(report, kStartStep); };
  // The program gets none of the launcher's terminals (NoTerminalAt).
  for (int number = 0; number < 3; ++number) {
    if (!isatty(number) && dup2(number, number + 3) == number + 3) continue;
    // A stream that the launcher lacks is nothing for the program too; the lowest free number is
    // that stream's own.
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing < 0 || dup2(nothing, number + 3) != number + 3) fail();
  }
  if (setsid() < 0) fail();
  const int terminal = open(device, O_RDWR);  // the session's terminal from now on
  if (terminal < 0) fail();
  for (int number = 0; number < 3; ++number) {
    if (terminal != number && dup2(terminal, number) != number) fail();
  }
  if (terminal > 5) close(terminal);
  if (chdir(folder) != 0 && chdir("/") != 0) fail();
  CloseOnStart(6, descriptor_limit);
  execve(su, argv, envp);
  ReportChildFault(report, kStartStep);
}

}  // namespace

struct AccountProcess::State {
  ~State() {
    End();
    CloseSession();
    EndGrant();
  }

  // Once the program is gone, or never started, the display no longer admits its account by name.
  void Grant(const QByteArray& account) {
    if (GrantDisplay(QString::fromUtf8(account))) granted = QString::fromUtf8(account);
  }
  void EndGrant() noexcept {
    if (granted.isEmpty()) return;
    try {
      EndDisplayGrant(std::exchange(granted, {}));
    } catch (const std::exception&) {
      // A server that refuses to take it back keeps it until it resets, as it would without this.
    }
  }

  // Ends the program at once if it still runs and reaps it. Through su, which alone may signal a
  // program of another account, it is asked to end and ended by force two seconds later.
  void End() {
    if (pid <= 0 || exit_code) return;
    if (!terminal) {
      kill(pid, SIGKILL);
      Reap(0);
      return;
    }
    if (Reap(WNOHANG)) return;
    kill(pid, client > 0 ? SIGTERM : SIGKILL);
    Reap(0);
    for (const Deadline gone = Deadline::After(kEndTime); client > 0 && !Gone(client) && !gone.Passed();) {
      std::this_thread::sleep_for(kReapSlice);
    }
  }

  // Through su: starts it on a terminal of its own, answers its password question, and waits for
  // the program to have started in the account.
  void StartThroughSu(const Account& account, const QString& login, QByteArray& secret,
                      const QString& program, const QStringList& args);
  void SpawnSu(const Account& account, const QString& program, const QStringList& args);
  void AnswerSu(const QString& login, const QString& program, QByteArray& secret);
  void AwaitClient(const Account& account, const QString& login, const QString& program);
  // su ended before the program started: the shell could not start it, or su refused.
  [[noreturn]] void SuEnded(const QString& login, const QString& program);
  [[noreturn]] void SuRefused(const QString& login, const QString& reason);
  // The last line that su wrote on its terminal.
  QString SuLastWords() const;

  // Ends the service's part once the program is gone, or when it never started.
  void CloseSession() {
    if (!pam) return;
    if (session) pam_close_session(pam, 0);
    if (credentials) pam_setcred(pam, PAM_DELETE_CRED);
    pam_end(pam, status);
    pam = nullptr;
  }

  // True once the program has ended.
  bool Reap(int flags) {
    while (!exit_code) {
      int result = 0;
      const pid_t ended = waitpid(pid, &result, flags);
      if (ended == 0) return false;
      if (ended > 0) {
        exit_code = WIFEXITED(result) ? WEXITSTATUS(result) : kSignalExitBase + WTERMSIG(result);
      } else if (errno != EINTR) {
        exit_code = -1;  // reaped by someone else: the code is unknown
      }
    }
    CloseSession();
    EndGrant();
    return true;
  }

  // Raises LogonRefused or SystemError for a step of the service that failed.
  void Require(int result, const QString& login) {
    status = result;
    if (result == PAM_SUCCESS) return;
    switch (result) {
      case PAM_AUTH_ERR:
      case PAM_USER_UNKNOWN:
      case PAM_MAXTRIES:
      case PAM_CRED_INSUFFICIENT:
      case PAM_PERM_DENIED: throw LogonRefused(kRefused);
      default:
        throw LogonRefused(u"Учетная запись \"" + login + u"\" не может войти в систему: " +
                           QString::fromLocal8Bit(pam_strerror(pam, result)));
    }
  }

  pam_handle_t* pam = nullptr;
  int status = PAM_SUCCESS;
  bool credentials = false;
  bool session = false;
  pid_t pid = 0;  // the program, or su when su started it
  std::optional<int> exit_code;
  // Through su: the terminal it asks on and the program's own process.
  std::unique_ptr<PseudoTerminal> terminal;
  QByteArray said;  // what su has written on its terminal
  pid_t client = 0;
  QString granted;  // the account that this process's grant of the display admits
};

void AccountProcess::State::StartThroughSu(const Account& account, const QString& login, QByteArray& secret,
                                           const QString& program, const QStringList& args) {
  SpawnSu(account, program, args);
  AnswerSu(login, program, secret);
  AwaitClient(account, login, program);
}

void AccountProcess::State::SpawnSu(const Account& account, const QString& program, const QStringList& args) {
  const QByteArray su = SystemProgram("su");
  if (su.isEmpty()) throw SystemError(u"Ошибка запуска su"_s, ENOENT);
  terminal = std::make_unique<PseudoTerminal>(PseudoTerminal::Line::kTyped);
  const QByteArray device = QFile::encodeName(terminal->DevicePath());
  QByteArrayList arg_words;
  for (const QString& arg : args) arg_words.append(QFile::encodeName(arg));
  // The account's shell may be any; the command is the standard shell's.
  QByteArrayList words{
      "su", "-s",        "/bin/sh", "-c", SuCommand(account, QFile::encodeName(program), arg_words),
      "--", account.name};
  QByteArrayList environment{kPlainPath};
  for (const char* name : kDisplayVariables) {
    if (const char* value = getenv(name)) environment.append(name + QByteArray("=") + value);
  }
  const std::vector<char*> argv = NullTerminated(words);
  const std::vector<char*> envp = NullTerminated(environment);
  const QByteArray folder = QFile::encodeName(QDir::currentPath());
  const int descriptor_limit = DescriptorLimit();

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw SystemError(u"Ошибка создания канала", errno);
  Descriptor reading(ends[0]), writing(ends[1]);
  const pid_t started = fork();
  if (started < 0) throw SystemError(u"Ошибка запуска su"_s, errno);
  if (started == 0) {
    BecomeSu(su.constData(), device.constData(), folder.constData(), argv.data(), envp.data(),
             writing.Number(), descriptor_limit);
  }
  pid = started;
  writing = {};
  ChildFault fault{};
  ssize_t count = 0;
  do {
    count = read(reading.Number(), &fault, sizeof fault);
  } while (count < 0 && errno == EINTR);
  if (count == sizeof fault) {
    Reap(0);
    throw SystemError(u"Ошибка запуска "_s + QFile::decodeName(su), fault.code);
  }
}

void AccountProcess::State::AnswerSu(const QString& login, const QString& program, QByteArray& secret) {
  // su asks for the password with the echo of its terminal off; it is answered once. A second
  // question (a password to change, say) is not the launcher's to answer.
  bool answered = false, echoed_since = false;
  for (const Deadline deadline = Deadline::After(kSuTime);;) {
    said += terminal->ReadSome(4096, Deadline::After(kReapSlice));
    if (const qsizetype mark = said.indexOf(kStartMark); mark >= 0) {
      const qsizetype end = said.indexOf(kStartMark, mark + 1);
      bool number = false;
      if (end > mark) client = said.mid(mark + 1, end - mark - 1).toInt(&number);
      if (number && client > 0) break;
      client = 0;
    }
    if (Reap(WNOHANG)) {
      if (answered && *exit_code == 1) throw LogonRefused(kRefused);
      SuEnded(login, program);
    }
    const bool echoes = terminal->Echoes();
    if (!echoes && !answered) {
      terminal->Write(secret);
      terminal->Write("\n");
      explicit_bzero(secret.data(), secret.size());
      answered = true;
    } else if (echoes && answered) {
      echoed_since = true;
    } else if (!echoes && echoed_since) {
      SuRefused(login, SuLastWords());
    }
    if (deadline.Passed())
      SuRefused(login, u"su не ответила за "_s + QString::number(kSuTime.count()) + u" с");
  }
}

void AccountProcess::State::AwaitClient(const Account& account, const QString& login,
                                        const QString& program) {
  // The account is in; its program may now show its windows here, and then starts. It has started
  // once the shell's command line has given way to the program's: a program that the account
  // cannot start after all (an interpreter missing, a file that is no program) ends the shell with
  // the shell's code for it instead. A program that started and ended at once ends su with its own.
  try {
    Grant(account.name);
    const QByteArray shell_line = CommandLineOf(client);
    terminal->Write("\n");
    for (const Deadline deadline = Deadline::After(kSuTime); !shell_line.isEmpty();) {
      if (Reap(WNOHANG)) {
        if (*exit_code == kCannotRun || *exit_code == kNotFound) SuEnded(login, program);
        break;
      }
      const QByteArray line = CommandLineOf(client);
      if (!line.isEmpty() && line != shell_line) break;
      if (deadline.Passed())
        SuRefused(login, u"su не ответила за "_s + QString::number(kSuTime.count()) + u" с");
      std::this_thread::sleep_for(kReapSlice);
    }
  } catch (...) {
    End();
    throw;
  }
}

QString AccountProcess::State::SuLastWords() const {
  const QList<QByteArray> lines = said.trimmed().split('\n');
  return QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last().trimmed());
}

void AccountProcess::State::SuRefused(const QString& login, const QString& reason) {
  End();
  throw LogonRefused(u"Учетная запись \"" + login + u"\" не может войти в систему: " + reason);
}

void AccountProcess::State::SuEnded(const QString& login, const QString& program) {
  const int code = *exit_code;
  if (code == kCannotRun || code == kNotFound) {
    throw SystemError(u"Ошибка запуска " + program + u" от имени пользователя \"" + login + u'"',
                      code == kCannotRun ? EACCES : ENOENT);
  }
  throw LogonRefused(u"Учетная запись \"" + login + u"\" не может войти в систему: " + SuLastWords() +
                     u" (код " + QString::number(code) + u')');
}

AccountProcess::AccountProcess(const QString& service, const QString& login, QString password,
                               const QString& program, const QStringList& args)
    : state_(std::make_unique<State>()) {
  QByteArray secret = password.toUtf8();
  password.fill(u'\0');  // in place when this copy is the text's only one; the caller wipes its own
  // Whatever way this step is left, the password's bytes go with it.
  const struct Wiper {
    QByteArray& bytes;
    ~Wiper() { explicit_bzero(bytes.data(), bytes.size()); }
  } wiper{secret};
  // No account's password holds a NUL, which would cut it short: it is a wrong password, never the
  // part before it.
  if (secret.contains('\0')) throw LogonRefused(kRefused);
  const auto holds_nul = [](const QString& text) { return text.contains(QChar(u'\0')); };
  if (holds_nul(login) || holds_nul(program) || std::any_of(args.begin(), args.end(), holds_nul)) {
    throw Error(u"Имя пользователя, программа или ее параметр содержат символ NUL"_s);
  }
  const pam_conv conversation{&Converse, &secret};
  const QByteArray user = login.toUtf8();
  // Without root's right the logon service cannot even check another account's password: the
  // system's su checks it and takes the account's identity. The launcher's own account, or one that
  // only the service knows, is the service's.
  if (geteuid() != 0) {
    std::optional<Account> named;
    try {
      named = FindAccount(user);
    } catch (const LogonRefused&) {
      // unknown here: the service decides, as a module may know the name
    }
    if (named && (named->uid != geteuid() || named->gid != getegid())) {
      // su reads the password as one line: one that holds a line's end is not the one it would check.
      if (secret.contains('\n')) throw LogonRefused(kRefused);
      state_->StartThroughSu(*named, login, secret, program, args);
      return;
    }
  }
  const QByteArray rules = RulesFolder();
  const int started =
      rules.isEmpty() ? pam_start(service.toUtf8().constData(), user.constData(), &conversation, &state_->pam)
                      : pam_start_confdir(service.toUtf8().constData(), user.constData(), &conversation,
                                          rules.constData(), &state_->pam);
  if (started != PAM_SUCCESS) {
    state_->pam = nullptr;
    throw SystemError(u"Ошибка обращения к службе входа " + service, EACCES);
  }
  const int checked = pam_authenticate(state_->pam, 0);
  explicit_bzero(secret.data(), secret.size());
  state_->Require(checked, login);
  state_->Require(pam_acct_mgmt(state_->pam, 0), login);
  state_->Require(pam_setcred(state_->pam, PAM_ESTABLISH_CRED), login);
  state_->credentials = true;
  state_->Require(pam_open_session(state_->pam, 0), login);
  state_->session = true;

  // A module may have mapped the name given to the account's own.
  const void* mapped = nullptr;
  pam_get_item(state_->pam, PAM_USER, &mapped);
  const Account account = FindAccount(mapped ? QByteArray(static_cast<const char*>(mapped)) : user);
  // The launcher's own account keeps its identity: it has no right to set even its own groups.
  const bool change_identity = geteuid() == 0 || account.uid != geteuid() || account.gid != getegid();
  if (change_identity) state_->Grant(account.name);
  QByteArrayList environment = AccountEnvironment(state_->pam, account, !change_identity);
  QByteArrayList words{QFile::encodeName(program)};
  for (const QString& arg : args) words.append(QFile::encodeName(arg));
  const std::vector<char*> argv = NullTerminated(words);
  const std::vector<char*> envp = NullTerminated(environment);
  const QByteArray folder = QFile::encodeName(QDir::currentPath());
  const int descriptor_limit = DescriptorLimit();

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw SystemError(u"Ошибка создания канала", errno);
  Descriptor reading(ends[0]), writing(ends[1]);
  const pid_t pid = fork();
  if (pid < 0) throw SystemError(u"Ошибка запуска " + program, errno);
  if (pid == 0) {
    BecomeProgram(account, change_identity, folder.constData(), account.home.constData(), argv.data(),
                  envp.data(), writing.Number(), descriptor_limit);
  }
  state_->pid = pid;
  writing = {};
  ChildFault fault{};
  ssize_t count = 0;
  do {
    count = read(reading.Number(), &fault, sizeof fault);
  } while (count < 0 && errno == EINTR);
  if (count == sizeof fault) {
    state_->Reap(0);
    const int step = std::clamp(fault.step, 0, kSessionStep);
    throw SystemError(QString::fromUtf16(kChildSteps[step]) + u' ' + (step >= kStartStep ? program : login),
                      fault.code);
  }
}

AccountProcess::~AccountProcess() = default;

int AccountProcess::Id() const { return state_->client > 0 ? state_->client : state_->pid; }

std::optional<int> AccountProcess::Wait(Deadline deadline) {
  const WaitLimit limit(deadline, {});
  while (!state_->Reap(WNOHANG)) {
    if (limit.Reached()) return std::nullopt;
    std::this_thread::sleep_for(std::min(limit.Remaining().value_or(kReapSlice), Milliseconds(kReapSlice)));
  }
  return state_->exit_code;
}

void AccountProcess::Kill() { state_->End(); }

}  // namespace tillon
