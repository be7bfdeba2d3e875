// What the outgoing EGAIS documents share: the multipart wrapping and the namespace lines.
#pragma once

#include "cashier/compiled/egais/frame.h"

namespace tillon::cashier::egais {

// "--" boundary, the form-data header of the part "xml_file" named `file`, and the blank line.
QString MultipartHead(const QString& boundary, QStringView file);
// CR LF, "--" boundary "--", CR LF.
QString MultipartTail(const QString& boundary);
// `xmlns:prefix="base path"`; the prefix "xsi" takes the W3C's schema-instance namespace instead.
// The base is the installation's setting EgaisNamespaceBase of the data module, else the one that
// the EGAIS document schemas publish.
QString NamespaceLine(QStringView prefix, QStringView path);
// The URI alone.
QString NamespaceUri(QStringView prefix, QStringView path);
// A text of the supplier, the shop or the caller as element content or an attribute value of a
// document written line by line: & < > " ' become references, every other character stays.
QString XmlText(const QString& text);

}  // namespace tillon::cashier::egais
