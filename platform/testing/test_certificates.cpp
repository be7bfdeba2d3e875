/*
 * Runs the openssl program to make a small chain of certificates in a test folder, a self-signed
 * authority first and then a server's and a client's signed with its key, and hands out their
 * paths as command line arguments.
 */
#include "platform/testing/test_certificates.h"

#include <QDir>

#include "platform/io/process.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// Makes <name>.pem and <name>.key in `folder`.
void MakeCertificate(const QDir& folder, const QString& name, const QString& more_arguments = {}) {
  // %1 gives the common name and both file names, which openssl resolves in the working folder.
  // Without -CA among the further arguments the certificate signs itself, as the authority's does.
  const QString arguments =
      u"req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 "
      "-subj /CN=%1 -keyout %1.key -out %1.pem %2"_s.arg(name, more_arguments);
  const ProcessResult result =
      RunProcess(u"openssl"_s, SplitCommandLine(arguments), {}, {.working_folder = folder.path()});
  if (result.exit_code != 0) throw Error(u"openssl failed: " + QString::fromUtf8(result.error_output));
}

}  // namespace

TestCertificates::TestCertificates(const QString& folder, const QString& server_names) {
  const QDir files(TestPath(folder));
  files.mkpath(files.path());
  const QString issued = u"-CA ca.pem -CAkey ca.key -addext basicConstraints=CA:FALSE"_s;
  // The authority comes first, because the two calls after it read ca.pem and ca.key.
  MakeCertificate(files, u"ca"_s);
  MakeCertificate(files, u"server"_s, issued + u" -addext subjectAltName=" + server_names);
  MakeCertificate(files, u"client"_s, issued);
  ca_file = files.filePath(u"ca.pem"_s);
  server_file = files.filePath(u"server.pem"_s);
  server_key_file = files.filePath(u"server.key"_s);
  client_file = files.filePath(u"client.pem"_s);
  client_key_file = files.filePath(u"client.key"_s);
}

QStringList TestCertificates::ServerArguments() const {
  return {u"--certificate"_s, server_file, u"--key"_s, server_key_file};
}

QStringList TestCertificates::MutualArguments() const {
  return ServerArguments() + QStringList{u"--client-ca"_s, ca_file};
}

}  // namespace tillon
