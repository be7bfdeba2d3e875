// Any bytes as an archive to unpack: reading it must never read past it, and whatever it names,
// nothing is written outside the target folder (the first byte's low bit also confines the
// unpacking to one folder of it).
#include <QDir>
#include <QDirIterator>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/zip_archiver.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::posgate;
  if (size == 0) return 0;
  const QString work = JoinPath(qEnvironmentVariable("TILLON_HOME"), u"zip");
  QDir(work).removeRecursively();
  const QString archive = JoinPath(work, u"in.zip"), target = JoinPath(work, u"a/out");
  MakeFolders(target);
  ReplaceFile(archive,
              QByteArrayView(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
  {
    CZipZh zip(nullptr);
    if (data[0] & 1) zip.OnlyInside(u"db"_s);
    (void)zip.Unzip(archive, target);
  }
  QDirIterator walk(work, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QString path = walk.next();
    if (path != archive && path != JoinPath(work, u"a") && path != target && !path.startsWith(target + u'/'))
      std::abort();  // an entry escaped the target folder
  }
  return 0;
}
