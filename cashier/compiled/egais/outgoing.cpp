/*
 * Builds the text pieces of outgoing documents by plain concatenation. A file's content goes
 * between MultipartHead and MultipartTail, which must get the same boundary, while NamespaceLine
 * wraps the URI that NamespaceUri picks. Nothing is kept between calls; the environment is read
 * anew for each URI.
 */
#include "cashier/compiled/egais/outgoing.h"

namespace tillon::cashier::egais {

QString MultipartHead(const QString& boundary, QStringView file) {
  return u"--" + boundary + u"\r\nContent-Disposition: form-data; name=\"xml_file\"; filename=\"" +
         file.toString() + u"\"\r\nContent-Type: text/xml\r\n\r\n";
}

QString MultipartTail(const QString& boundary) { return u"\r\n--" + boundary + u"--\r\n"; }

// For "xsi" the path is ignored. Otherwise an unset or empty variable selects the default base,
// and the path must bring its own leading slash.
QString NamespaceUri(QStringView prefix, QStringView path) {
  if (prefix == u"xsi") return u"http://www.w3.org/2001/XMLSchema-instance"_s;
  QString base = qEnvironmentVariable("TILLON_EGAIS_NAMESPACE_BASE");
  if (base.isEmpty()) base = u"http://fsrar.ru"_s;
  return base + path.toString();
}

// Each source character is replaced once, so the ampersand of a new reference is not escaped
// again.
QString XmlText(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      case u'\'': escaped += u"&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

QString NamespaceLine(QStringView prefix, QStringView path) {
  return u"xmlns:" + prefix.toString() + u"=\"" + NamespaceUri(prefix, path) + u"\"";
}

}  // namespace tillon::cashier::egais
