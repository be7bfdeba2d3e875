// Any bytes as the signed list of an update package's files, signed with a key of the run's own:
// the package folder holds "a.txt" ("a"), so a list that lets the package run must carry that
// file's digest.
#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "launcher/package_check.h"
#include "platform/core/crypto.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

using namespace Qt::StringLiterals;

namespace {

QString Home(QStringView name) { return tillon::JoinPath(qEnvironmentVariable("TILLON_HOME"), name); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tillon;
  if (RunProcess(u"openssl"_s, {u"genpkey"_s, u"-algorithm"_s, u"EC"_s, u"-pkeyopt"_s,
                                u"ec_paramgen_curve:P-256"_s, u"-out"_s, Home(u"private.pem")})
              .exit_code != 0 ||
      RunProcess(u"openssl"_s,
                 {u"pkey"_s, u"-in"_s, Home(u"private.pem"), u"-pubout"_s, u"-out"_s, Home(u"public.pem")})
              .exit_code != 0) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::posgate;
  const QString folder = Home(u"package");
  QDir(folder).removeRecursively();
  MakeFolders(JoinPath(folder, u"sub"));
  ReplaceFile(JoinPath(folder, u"a.txt"), "a");
  const QByteArray manifest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  ReplaceFile(JoinPath(folder, kManifestName), manifest);
  ReplaceFile(JoinPath(folder, kManifestSignatureName), SignSha256(ReadFile(Home(u"private.pem")), manifest));
  // sha256("a")
  static const QByteArray kDigestOfA = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";
  if (!PackageRefusal(folder, Home(u"public.pem")) && !manifest.toLower().contains(kDigestOfA)) std::abort();
  return 0;
}
