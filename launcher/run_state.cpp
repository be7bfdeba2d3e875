#include "launcher/run_state.h"

#include <array>
#include <optional>

#include "launcher/launcher_log.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

struct FinishFlagEntry {
  int code;
  const char* word;
};

constexpr std::array<FinishFlagEntry, 5> kFinishWords = {{
    {kShutdown, "SHUTDOWN"},
    {kLogout, "LOGOUT"},
    {kExit, "EXIT"},
    {kRestart, "RESTART"},
    {kReboot, "REBOOT"},
}};

// Whether nothing stands at the name any more: a marker removed since it was listed.
bool Gone(const HeldFolder& folder, const QString& name) {
  try {
    return !folder.Look(name);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int FinishFlagCode(QStringView text) {
  for (const FinishFlagEntry& entry : kFinishWords) {
    if (text.startsWith(QLatin1StringView(entry.word), Qt::CaseSensitive)) return entry.code;
  }
  return kExit;
}

QString MakeFinishFlagName(const QString& folder, int pos_number) {
  return JoinPath(folder, FinishFlagFileName(pos_number));
}

QString FinishFlagFileName(int pos_number) {
  return QString::number(static_cast<uint32_t>(pos_number)) + u".zfn";
}

CFileLock::CFileLock() = default;
CFileLock::~CFileLock() = default;

int CFileLock::Lock(const HeldFolder& folder) {
  held_.clear();
  names_.clear();
  std::vector<HeldFolder::Entry> listed;
  try {
    listed = ListMatching(folder, u"*.xfn");
  } catch (const std::exception&) {
    return -1;
  }
  // What is no file now is no marker the component keeps; a pipe is never opened to find out.
  for (const HeldFolder::Entry& entry : listed) {
    if (entry.kind != HeldFolder::Entry::kFolder) names_ << entry.name;
  }
  if (names_.isEmpty()) return 0;
  for (const QString& name : names_) {
    try {
      HeldFile marker = folder.OpenFile(name);
      if (!TryLockExclusive(marker)) {
        held_.clear();
        return -1;
      }
      held_.push_back(std::move(marker));
    } catch (const std::exception&) {
      if (Gone(folder, name)) continue;
      held_.clear();
      return -1;
    }
  }
  return held_.empty() ? 0 : 1;
}

void CFileLock::Unlock() { held_.clear(); }

int CFileLock::ReadFinishFlag(const HeldFolder& folder, int pos_number) {
  const QString name = FinishFlagFileName(pos_number);
  try {
    if (!folder.Look(name)) return kNoFinish;
  } catch (const std::exception&) {
    return kExit;
  }
  return ReadFinishFlagFile(folder, name);
}

int CFileLock::ReadFinishFlagFile(const HeldFolder& folder, const QString& name) {
  // The flag lies in the database folder, which the cashier's account may change: it is read
  // beneath the folder, never through a link, nor from a pipe or a device put at its name.
  // At most a byte order mark, the longest word, its line end and some room: a file grown beyond
  // that is no finish file the component wrote, and is refused unread rather than read whole.
  QByteArray bytes;
  try {
    bytes = folder.OpenFile(name).ReadAll(kFinishFileMost);
  } catch (const std::exception& error) {
    LogError(GetLauncherLogger(u"FileLock"_s), u"Файл флага завершения не прочитан: {}", {ErrorText(error)});
    return kExit;
  }
  if (bytes.size() <= 3) return kExit;
  // The text ends at its first zero byte, as it would in the buffer it is read into.
  QByteArray text = bytes.mid(3);
  if (const qsizetype zero = text.indexOf('\0'); zero >= 0) text.truncate(zero);
  const int code = FinishFlagCode(QString::fromLatin1(text));
  try {
    folder.Remove(name);
  } catch (const std::exception&) {
  }
  return code;
}

}  // namespace tillon::posgate
