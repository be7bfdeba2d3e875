#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/services.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"

namespace tillon {

QString ServiceDefinitionPath(const QString& name);

namespace {

constexpr int kStopTries = 100;
constexpr Milliseconds kStopPause = 20ms;

QString PidPath(const QString& name) {
  QString path = ServiceDefinitionPath(name);
  path.chop(4);
  return path + u".pid"_s;
}

// The process group of the running service, or 0.
pid_t RunningGroup(const QString& name) {
  const auto text = TryReadFile(PidPath(name));
  if (!text) return 0;
  bool ok = false;
  const auto pid = static_cast<pid_t>(text->trimmed().toLong(&ok));
  if (!ok || pid <= 0) return 0;
  if (kill(pid, 0) != 0 && errno == ESRCH) return 0;
  // A service that this process started and that has ended is reaped here.
  if (waitpid(pid, nullptr, WNOHANG) == pid) return 0;
  // An ended service that nobody has reaped yet is gone all the same.
  const auto stat = TryReadFile(u"/proc/" + QString::number(pid) + u"/stat");
  if (stat) {
    const qsizetype end = stat->lastIndexOf(')');
    if (end >= 0 && stat->mid(end + 2, 1) == "Z") return 0;
  }
  return pid;
}

}  // namespace

ServiceState ServiceGetStatus(const QString& name) {
  if (!ServiceInstalled(name)) return ServiceState::kStopped;
  return RunningGroup(name) != 0 ? ServiceState::kRunning : ServiceState::kStopped;
}

bool ServiceStart(const QString& name) {
  if (!ServiceInstalled(name)) return false;
  IniFile definition(ServiceDefinitionPath(name));
  if (RunningGroup(name) == 0) {
    const QString program = UnQuotedStr(definition.Text(u"service", u"Program"), u'"');
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& arg : SplitCommandLine(definition.Text(u"service", u"Arguments")))
      words.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // A session of its own, so that it outlives whoever started it and its group can be ended
    // whole; an ended one that is this process's child is reaped by the status query.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int stream : {0, 1, 2})
      posix_spawn_file_actions_addopen(&files, stream, "/dev/null", O_RDWR, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t service = 0;
    const int error = posix_spawnp(&service, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) throw SystemError(u"posix_spawn", error);
    ReplaceFile(PidPath(name), QByteArray::number(service));
  }
  definition.SetText(u"service", u"Start", u"auto");
  definition.Save();
  return ServiceRunning(name);
}

bool ServiceStop(const QString& name) {
  if (!ServiceInstalled(name)) return false;
  const pid_t group = RunningGroup(name);
  if (group == 0) return true;
  if (kill(-group, SIGTERM) != 0 && errno != ESRCH) throw SystemError(u"kill", errno);
  for (int i = 0; i < kStopTries && RunningGroup(name) != 0; ++i) {
    if (i == kStopTries / 2) kill(-group, SIGKILL);
    // Real time: the service ends in its own time, whatever the process's clock says.
    usleep(static_cast<useconds_t>(kStopPause.count() * 1000));
  }
  if (RunningGroup(name) != 0) return false;
  RemoveFile(PidPath(name));
  return true;
}

}  // namespace tillon
