// The certificates, keys and files of certificate authorities that a setting names, read for a TLS
// library or a signature, which are then given the bytes and never the name: a library that opens
// the file itself would wait on a pipe put at the name, follow a link that another account planted
// and read a huge file whole.
#pragma once

#include <QByteArray>
#include <QStringView>

namespace tillon {

// Far beyond a certificate, a key, a PKCS #12 file or the system's whole bundle of authorities.
inline constexpr qsizetype kMostCertificateFileBytes = qsizetype{1} << 20;

// The file at `path`, read as ReadFile reads a file: a regular file only, never a pipe or a device,
// and a link at its name or on the way followed only where this account or root put it in a folder
// that no other account may change. A file of more than kMostCertificateFileBytes is refused once the
// byte past the bound is read. Raises SystemError, its message naming the file and, for one too
// large, the bound.
QByteArray ReadCertificateFile(QStringView path);

}  // namespace tillon
