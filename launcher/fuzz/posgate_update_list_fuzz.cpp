// Any bytes as the lists of pending and finished packages and the verdict file, cut apart at
// "\0\0": reading them must never fail, and taking the first pending package off the list loses
// and doubles none (the next one becomes the first and the count of all packages stays).
#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/status.h"
#include "launcher/update_manager.h"
#include "launcher/workstation.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

using namespace Qt::StringLiterals;

namespace {

class SilentStatus final : public tillon::posgate::IStatusDlg {
 public:
  void ShowStatus(const QString&) override {}
  void ShowDetail(const QString&) override {}
  void SetStatusLine(const QString&, bool) override {}
  void HideStatus() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::posgate;
  const QString database = JoinPath(qEnvironmentVariable("TILLON_HOME"), u"db");
  QDir(database).removeRecursively();
  const QString packages = JoinPath(database, u"ExtFiles/SelfUpdateEx");
  MakeFolders(packages);
  const QList<QByteArray> parts =
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
  const char16_t* const files[] = {u"UpdateList.txt", u"UpdateListFin.txt", u"LastResult.urs"};
  qsizetype file = 0;
  QByteArray content;
  for (qsizetype i = 0; i < parts.size() && file < 3; ++i) {
    // "\0\0" ends a file; a single zero byte stays in it.
    if (i + 1 < parts.size() && parts[i + 1].isEmpty()) {
      ReplaceFile(JoinPath(packages, files[file++]), content + parts[i]);
      content.clear();
      ++i;
    } else {
      content += parts[i] + (i + 1 < parts.size() ? QByteArray(1, '\0') : QByteArray());
    }
  }
  if (file < 3 && !content.isEmpty()) ReplaceFile(JoinPath(packages, files[file]), content);

  CLauncherPaths paths{.database_folder = database};
  Workstation workstation;
  SilentStatus status;
  CUpdateManager manager(
      {.paths = paths, .workstation = workstation, .status = status, .program = {}, .update_key = {}});
  (void)manager.ReadLastResult();
  (void)manager.GetAfterPackParam();
  const QString first = manager.GetFirstPendingName();
  if (first.isEmpty()) return 0;
  (void)manager.GetPackageDir(first);
  const int count = manager.GetPackageCount(), index = manager.GetFirstPackageIndex();
  manager.CompleteFirstItem(false);
  if (manager.GetPackageCount() != count) std::abort();
  if (index < count && manager.GetFirstPackageIndex() != index + 1) std::abort();
  return 0;
}
