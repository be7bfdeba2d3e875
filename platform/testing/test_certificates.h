#pragma once

#include <QStringList>

namespace tillon {

// A new certificate authority and two certificates issued by it, as PEM files in the test's folder:
// a server's, and a client's whose common name is "client". No key has a password.
struct TestCertificates {
  // Sets with different `folder`s do not trust each other.
  explicit TestCertificates(const QString& folder = QStringLiteral("certificates"),
                            const QString& server_names = QStringLiteral("DNS:localhost,IP:127.0.0.1"));

  // The arguments that make a stand speak TLS, and those that also make it demand a client certificate.
  QStringList ServerArguments() const;
  QStringList MutualArguments() const;

  QString ca_file;
  QString server_file, server_key_file;
  QString client_file, client_key_file;
};

}  // namespace tillon
