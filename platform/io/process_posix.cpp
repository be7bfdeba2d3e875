#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <array>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/descriptor.h"
#include "platform/io/library.h"
#include "platform/io/process.h"

namespace tillon {
namespace {

// A child's end wakes no poll, so a wait looks for it this often.
constexpr Milliseconds kPollSlice = 5ms;
constexpr int kSignalExitBase = 128;

// -1, which poll skips, for a closed pipe.
int PollNumber(const Descriptor& pipe) { return pipe ? pipe.Number() : -1; }

struct Output {
  void Collect() {
    std::array<char, 65536> block;
    const ssize_t count = read(pipe.Number(), block.data(), block.size());
    if (count > 0) {
      unread.append(block.data(), count);
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
      pipe = {};
    }
  }

  Descriptor pipe;
  QByteArray unread;
};

// Writes without the SIGPIPE that would end the host program. Nothing when the reader is gone.
std::optional<qsizetype> WriteSome(int fd, QByteArrayView bytes) {
  sigset_t broken_pipe, previous;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous);
  const ssize_t count = write(fd, bytes.data(), bytes.size());
  const bool failed = count < 0 && errno != EAGAIN && errno != EINTR;
  const timespec no_wait{};
  sigtimedwait(&broken_pipe, nullptr, &no_wait);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (failed) return std::nullopt;
  return std::max<qsizetype>(count, 0);
}

QByteArrayList ChildEnvironment(const std::map<QString, QString>& extra) {
  QByteArrayList entries;
  for (char** entry = environ; *entry; ++entry) {
    if (!extra.contains(QFile::decodeName(*entry).section(u'=', 0, 0))) entries.append(*entry);
  }
  for (const auto& [name, value] : extra) entries.append(QFile::encodeName(name + u"=" + value));
  return entries;
}

std::vector<char*> NullTerminated(QByteArrayList& texts) {
  std::vector<char*> pointers;
  for (QByteArray& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

constexpr int kProgramDescriptor = 3;
static_assert(kProgramDescriptor == STDERR_FILENO + 1);

// The path that names the program checked, for running it by that path: where its folder lies as the
// system names it (no link on the way, and so the very folders that the check found no other account
// may change), and its name there, while that still leads to the file held. Empty where others may
// add entries to its folder (a sticky one), whose companions beside it would be theirs to plant, or
// where the path leads elsewhere by now: the held file is then run from its descriptor.
QString CheckedPath(const OwnCode& code) {
  QString real;
  try {
    if (!code.folder.OnlyOurs()) return {};
    real = code.folder.RealPath();
  } catch (const Error&) {
    return {};
  }
  if (!real.startsWith(u'/')) return {};
  const QString path = real == u"/" ? u'/' + code.name : real + u'/' + code.name;
  struct stat held {};
  struct stat named {};
  if (fstat(code.file.Descriptor(), &held) != 0 ||
      fstatat(AT_FDCWD, QFile::encodeName(path).constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    return {};
  return path;
}

// Prepares what a child starts with, and starts it. The child gets none of this process's other
// descriptors, blocked signals or ignored signals.
class Spawner {
 public:
  Spawner() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~Spawner() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  // Sets up the child's standard stream `fd`; when it is piped, `our_end` gets the other end.
  void Connect(int fd, ChildStream stream, Descriptor& our_end) {
    if (stream == ChildStream::kDiscarded) {
      posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_RDWR, 0);
    }
    if (stream == ChildStream::kToOutput && fd == STDERR_FILENO) {
      posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
    }
    if (stream != ChildStream::kPiped) return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw SystemError(u"Ошибка создания канала", errno);
    if (fd != STDIN_FILENO) std::swap(ends[0], ends[1]);
    child_ends_[fd] = Descriptor(ends[0]);
    our_end = Descriptor(ends[1]);
    fcntl(our_end.Number(), F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_adddup2(&actions_, child_ends_[fd].Number(), fd);
  }

  // With `code`, that program is run: by the path it was checked at while that still leads to it,
  // else from its open file, of which `program` is then only the name. With `in_its_folder`, the
  // child runs in the program's open folder.
  pid_t Start(const QString& program, const QStringList& args, const ProcessOptions& options,
              const OwnCode* code = nullptr, bool in_its_folder = false) {
    if (code && in_its_folder) {
      posix_spawn_file_actions_addfchdir_np(&actions_, code->folder.Descriptor());
    } else if (!options.working_folder.isEmpty()) {
      posix_spawn_file_actions_addchdir_np(&actions_, QFile::encodeName(options.working_folder).constData());
    }
    const QString checked = code ? CheckedPath(*code) : QString();
    const bool from_file = code && checked.isEmpty();
    // The file goes to the child as its descriptor 3, from a copy above it, so that the copy never
    // is 3 itself, whose close-on-exec flag a dup2 onto itself would keep.
    Descriptor copy;
    if (from_file) {
      copy = Descriptor(fcntl(code->file.Descriptor(), F_DUPFD_CLOEXEC, kProgramDescriptor + 1));
      if (!copy) throw SystemError(QString(u"Ошибка запуска " + program), errno);
      posix_spawn_file_actions_adddup2(&actions_, copy.Number(), kProgramDescriptor);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions_, (from_file ? kProgramDescriptor : STDERR_FILENO) + 1);
    QByteArrayList words{QFile::encodeName(checked.isEmpty() ? program : checked)};
    for (const QString& arg : args) words.append(QFile::encodeName(arg));
    QByteArrayList environment = ChildEnvironment(options.environment);
    const std::vector<char*> argv = NullTerminated(words);
    std::vector<char*> envp = NullTerminated(environment);
    pid_t pid = 0;
    int result = 0;
    const auto spawn = [&] {
      result = from_file
                   ? posix_spawn(&pid, "/proc/self/fd/3", &actions_, &attributes_, argv.data(), envp.data())
               : code ? posix_spawn(&pid, argv[0], &actions_, &attributes_, argv.data(), envp.data())
                      : posix_spawnp(&pid, argv[0], &actions_, &attributes_, argv.data(), envp.data());
    };
    if (options.idle_priority) {
      // The C library gives a child no idle scheduling, but a child takes the scheduling of the
      // thread that starts it: a thread of the moment takes it first, which lowering always may.
      std::jthread([&] {
        const sched_param none{};
        sched_setscheduler(0, SCHED_IDLE, &none);
        spawn();
      }).join();
    } else {
      spawn();
    }
    if (result != 0) throw SystemError(QString(u"Ошибка запуска " + program), result);
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  std::array<Descriptor, 3> child_ends_;
};

}  // namespace

struct ChildProcess::State {
  // Collects output until `done` holds; false when the deadline comes first.
  template <class Condition>
  bool PumpUntil(Deadline deadline, Condition done, bool writing = false) {
    const WaitLimit limit(deadline, {});
    while (!done()) {
      Pump(std::min(limit.Remaining().value_or(kPollSlice), kPollSlice), writing);
      if (limit.Reached()) return done();
    }
    return true;
  }

  void Pump(Milliseconds span, bool writing) {
    std::array<pollfd, 3> polled{{{PollNumber(output.pipe), POLLIN, 0},
                                  {PollNumber(errors.pipe), POLLIN, 0},
                                  {writing ? PollNumber(input) : -1, POLLOUT, 0}}};
    poll(polled.data(), polled.size(), static_cast<int>(span.count()));
    if (polled[0].revents) output.Collect();
    if (polled[1].revents) errors.Collect();
  }

  QByteArray ReadToEnd(Output& stream, Deadline deadline) {
    PumpUntil(deadline, [&] { return !stream.pipe; });
    return std::exchange(stream.unread, {});
  }

  // True once the child has ended. A host that reaps children itself leaves the code unknown: -1.
  bool Reap(int flags) {
    while (!exit_code) {
      int status = 0;
      const pid_t ended = waitpid(pid, &status, flags);
      if (ended == 0) return false;
      if (ended > 0) {
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalExitBase + WTERMSIG(status);
      } else if (errno != EINTR) {
        exit_code = -1;
      }
    }
    return true;
  }

  pid_t pid = 0;
  std::optional<int> exit_code;
  Descriptor input;
  Output output, errors;
};

ChildProcess::ChildProcess(const QString& program, const QStringList& args, const ProcessOptions& options)
    : state_(std::make_unique<State>()) {
  Spawner spawner;
  spawner.Connect(STDIN_FILENO, options.input, state_->input);
  spawner.Connect(STDOUT_FILENO, options.output, state_->output.pipe);
  spawner.Connect(STDERR_FILENO, options.error_output, state_->errors.pipe);
  state_->pid = spawner.Start(program, args, options);
}

ChildProcess::ChildProcess(const OwnCode& program, const QStringList& args, const ProcessOptions& options,
                           bool in_its_folder)
    : state_(std::make_unique<State>()) {
  Spawner spawner;
  spawner.Connect(STDIN_FILENO, options.input, state_->input);
  spawner.Connect(STDOUT_FILENO, options.output, state_->output.pipe);
  spawner.Connect(STDERR_FILENO, options.error_output, state_->errors.pipe);
  state_->pid = spawner.Start(program.file.Path(), args, options, &program, in_its_folder);
}

ChildProcess::~ChildProcess() { Kill(); }

OwnCode OpenOwnProgram(const QString& program) {
  if (program.contains(u'/') || program.contains(u'\\')) return OpenOwnCode(program);
  if (!program.isEmpty()) {
    for (const QByteArray& folder : qgetenv("PATH").split(':')) {
      // A relative folder of the PATH would be looked in wherever this process happens to be.
      if (!folder.startsWith('/')) continue;
      const QString path = QFile::decodeName(folder) + u'/' + program;
      try {
        return OpenOwnCode(path);
      } catch (const LibraryError&) {
        // Not in this folder.
      }
    }
  }
  throw LibraryError(u"Программа \"%1\" не найдена"_s.arg(program));
}

int ChildProcess::Id() const { return state_->pid; }

bool ChildProcess::Write(QByteArrayView bytes, Deadline deadline) {
  if (!state_->input) return false;
  const auto write_more = [&] {
    const std::optional<qsizetype> count = WriteSome(state_->input.Number(), bytes);
    if (count) bytes = bytes.sliced(*count);
    return !count || bytes.isEmpty();
  };
  state_->PumpUntil(deadline, write_more, /*writing=*/true);
  return bytes.isEmpty();
}

void ChildProcess::CloseInput() { state_->input = {}; }

std::optional<QByteArray> ChildProcess::ReadLine(Deadline deadline) {
  Output& output = state_->output;
  const auto line_is_whole = [&] { return output.unread.contains('\n') || !output.pipe; };
  if (!state_->PumpUntil(deadline, line_is_whole) || output.unread.isEmpty()) return std::nullopt;
  const qsizetype end = output.unread.indexOf('\n');
  if (end < 0) return std::exchange(output.unread, {});
  QByteArray line = output.unread.first(end);
  output.unread.remove(0, end + 1);
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

QByteArray ChildProcess::ReadAll(Deadline deadline) { return state_->ReadToEnd(state_->output, deadline); }

QByteArray ChildProcess::ReadAllErrors(Deadline deadline) {
  return state_->ReadToEnd(state_->errors, deadline);
}

std::optional<int> ChildProcess::Wait(Deadline deadline) {
  state_->PumpUntil(deadline, [&] { return state_->Reap(WNOHANG); });
  return state_->exit_code;
}

void ChildProcess::Kill() {
  if (state_->Reap(WNOHANG)) return;
  kill(state_->pid, SIGKILL);
  state_->Reap(0);
}

}  // namespace tillon
