/*
 * Builds the text that frames an outgoing XML file: the head and tail of a multipart body around
 * its content, and the namespace attributes, which take their address from NamespaceUri.
 */
#include "cashier/compiled/egais_first/outgoing.h"

namespace tillon::cashier::egais {

QString MultipartHead(const QString& boundary, QStringView file) {
  return u"--" + boundary + u"\r\nContent-Disposition: form-data; name=\"xml_file\"; filename=\"" +
         file.toString() + u"\"\r\nContent-Type: text/xml\r\n\r\n";
}

// Needs the boundary given to MultipartHead; the leading line break ends the file's content.
QString MultipartTail(const QString& boundary) { return u"\r\n--" + boundary + u"--\r\n"; }

QString NamespaceUri(QStringView prefix, QStringView path) {
  if (prefix == u"xsi") return u"http://www.w3.org/2001/XMLSchema-instance"_s;
  QString base = qEnvironmentVariable("TILLON_EGAIS_NAMESPACE_BASE");
  // An unset and an empty variable both fall back to this base; path is appended as it stands, so
  // it must bring its own slash.
  if (base.isEmpty()) base = u"http://fsrar.ru"_s;
  return base + path.toString();
}

QString NamespaceLine(QStringView prefix, QStringView path) {
  return u"xmlns:" + prefix.toString() + u"=\"" + NamespaceUri(prefix, path) + u"\"";
}

}  // namespace tillon::cashier::egais
