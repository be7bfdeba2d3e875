#include "launcher/run_state.h"

#include <QDir>
#include <QFile>
#include <array>
#include <optional>

#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"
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

}  // namespace

int FinishFlagCode(QStringView text) {
  for (const FinishFlagEntry& entry : kFinishWords) {
    if (text.startsWith(QLatin1StringView(entry.word), Qt::CaseSensitive)) return entry.code;
  }
  return kExit;
}

QString MakeFinishFlagName(const QString& folder, int pos_number) {
  return JoinPath(folder, QString::number(static_cast<uint32_t>(pos_number)) + u".zfn");
}

CFileLock::CFileLock() = default;
CFileLock::~CFileLock() = default;

int CFileLock::Lock(const QString& folder) {
  names_ = QDir(NativePath(folder)).entryList({u"*.xfn"_s}, QDir::Files | QDir::Hidden, QDir::Name);
  if (names_.isEmpty()) return 0;
  for (const QString& name : names_) {
    try {
      auto lock = std::make_unique<FileLock>(JoinPath(folder, name));
      if (!lock->TryLock()) {
        held_.clear();
        return -1;
      }
      held_.push_back(std::move(lock));
    } catch (const std::exception&) {
      held_.clear();
      return -1;
    }
  }
  return 1;
}

void CFileLock::Unlock() { held_.clear(); }

int CFileLock::ReadFinishFlag(const QString& folder, int pos_number) {
  const QString path = MakeFinishFlagName(folder, pos_number);
  if (!FileExists(path)) return kNoFinish;
  return ReadFinishFlagFile(path);
}

int CFileLock::ReadFinishFlagFile(const QString& path) {
  // The flag lies in the database folder, which the cashier's account may change: it is read
  // beneath the folder, never through a link, nor from a pipe or a device put at its name.
  std::optional<HeldFolder> folder;
  QByteArray bytes;
  try {
    folder.emplace(HeldFolder::Open(FolderOf(path)));
    bytes = folder->OpenFile(FileNameOf(path)).ReadAll();
  } catch (const std::exception&) {
    return kExit;
  }
  if (bytes.size() <= 3) return kExit;
  // The text ends at its first zero byte, as it would in the buffer it is read into.
  QByteArray text = bytes.mid(3);
  if (const qsizetype zero = text.indexOf('\0'); zero >= 0) text.truncate(zero);
  const int code = FinishFlagCode(QString::fromLatin1(text));
  folder->Remove(FileNameOf(path));
  return code;
}

}  // namespace tillon::posgate
