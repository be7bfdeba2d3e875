#include "cashier/frame/run_state_marker.h"
#include "platform/core/text.h"

#include <QFile>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/locks.h"

namespace tillon::tallix {

QString ExitWord(ExitKind kind) {
  switch (kind) {
    case ExitKind::kShutdown: return QStringLiteral("SHUTDOWN");
    case ExitKind::kLogout: return QStringLiteral("LOGOUT");
    case ExitKind::kExit: return QStringLiteral("EXIT");
    case ExitKind::kRestart: return QStringLiteral("RESTART");
    default: return {};
  }
}

RunStateMarker::RunStateMarker(QString folder, int pos_number)
    : folder_(std::move(folder)), pos_number_(pos_number) {
  if (folder_.isEmpty() || pos_number_ <= 0) return;
  try {
    auto lock = std::make_unique<FileLock>(MarkerPath());
    if (!lock->TryLock()) return;  // another component of this POS runs
    // The database folder may be another account's to write: never through a link that it planted.
    QFile file(MarkerPath());
    if (!OpenFollowingOwnLinks(file, QIODevice::ReadWrite | QIODevice::ExistingOnly)) return;
    const QByteArray text = ToAnsi(u"Start at " + Now().Format(u"dd.mm.yyyy hh:nn:ss"));
    if (file.write(text) != text.size()) return;
    lock_ = std::move(lock);
  } catch (const std::exception&) {
    // Without a marker the launcher only sees no start; the component itself goes on.
  }
}

RunStateMarker::~RunStateMarker() {
  try {
    Release();
  } catch (const std::exception&) {
  }
}

QString RunStateMarker::PathWith(QStringView extension) const {
  QString path = folder_;
  if (!path.endsWith(u'\\') && !path.endsWith(u'/')) path += u'/';
  return path + QString::number(pos_number_) + extension;
}

QString RunStateMarker::MarkerPath() const { return PathWith(u".xfn"); }
QString RunStateMarker::FinishPath() const { return PathWith(u".zfn"); }

void RunStateMarker::Release() {
  if (released_) return;
  released_ = true;
  if (lock_) {
    RemoveFile(MarkerPath());
    lock_.reset();
  }
  if (folder_.isEmpty()) return;  // a finish file in the root would be nobody's
  const QString word = ExitWord(exit_kind);
  ReplaceFile(FinishPath(), word.isEmpty() ? QByteArray() : "\xEF\xBB\xBF" + word.toLatin1() + "\r\n");
}

}  // namespace tillon::tallix
