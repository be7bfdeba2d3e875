/*
 * Turns XML attributes into typed values and back, on top of pugixml. The typed readers all fetch
 * their text through LoadString, which alone decides between raising and giving an empty text when
 * the attribute is absent. After that step an absent optional attribute and an empty one look the
 * same, so LoadInteger, which tells them apart, tests for presence first. Text that does not
 * convert raises an Error. In the other direction SetAttribute fills nodes and XmlText serialises
 * the document that holds them.
 */
#include "driver/equipment1c/xml_values.h"

#include <sstream>

#include "platform/core/decimal.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Only absence raises; an attribute that is present but empty passes as an empty text, and the
// calling reader decides what that means.
QString Required(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) throw Error(u"No XML attribute "_s + Text(name));
  return Text(attribute.value());
}

}  // namespace

void ParseXml(pugi::xml_document& document, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // The size counts UTF-8 bytes and the encoding is fixed, so pugixml does not guess it.
  // load_buffer parses a copy, so `utf8` may go when the function returns. The offset in the error
  // below counts bytes too: each Cyrillic letter before the fault adds 2.
  const pugi::xml_parse_result result =
      document.load_buffer(utf8.constData(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    throw Error(u"Error parsing XML: "_s + Text(result.description()) + u" at offset "_s +
                QString::number(result.offset));
  }
}

QString XmlText(pugi::xml_document& document) {
  // ParseXml's parse_default drops the declaration, so a parsed document gets a new one here. It
  // is added to the caller's document itself, so a second call finds it and adds none. For an
  // empty document first_child() is a null node, which also leads to the insertion.
  if (document.first_child().type() != pugi::node_declaration) {
    pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
  }
  std::ostringstream out;
  document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return QString::fromStdString(out.str());
}

bool HasAttribute(const pugi::xml_node& node, const char* name) { return bool(node.attribute(name)); }

QString LoadString(const pugi::xml_node& node, const char* name, bool required) {
  if (required) return Required(node, name);
  // For an absent attribute pugixml hands out a null handle whose value() is "", so no test is
  // needed.
  return Text(node.attribute(name).value());
}

bool LoadBool(const pugi::xml_node& node, const char* name, bool required) {
  const QString value = LoadString(node, name, required);
  // Anything but the three false forms is true, and blanks are not trimmed: "1", "yes" and " 0"
  // all give true.
  return !(value.isEmpty() || value == u"0" || value.compare(u"false", Qt::CaseInsensitive) == 0);
}

int LoadInteger(const pugi::xml_node& node, const char* name, bool required, int fallback) {
  // The fallback covers absence only. An attribute that is present but empty goes on to toInt,
  // which rejects an empty text, and so raises.
  if (!required && !HasAttribute(node, name)) return fallback;
  const QString value = LoadString(node, name, required);
  bool ok = false;
  const int result = value.trimmed().toInt(&ok);
  if (!ok) throw Error(u"Wrong Integer XML Value "_s + Text(name) + u": "_s + value);
  return result;
}

Currency LoadDecimal(const pugi::xml_node& node, const char* name, bool required) {
  const QString value = LoadString(node, name, required);
  // Applies to required attributes as well: they must be present, but may be empty.
  if (value.trimmed().isEmpty()) return {};
  const std::optional<Currency> result = Currency::TryParse(value.trimmed(), u'.');
  if (!result) throw Error(u"Wrong Decimal XML Value "_s + Text(name) + u": "_s + value);
  return *result;
}

double LoadDouble(const pugi::xml_node& node, const char* name, bool required) {
  const QString value = LoadString(node, name, required);
  if (value.trimmed().isEmpty()) return 0;
  // Two steps can fail, the parse and the conversion to double; both end in the same error.
  const std::optional<Decimal> number = Decimal::TryParse(value, u'.');
  const std::optional<double> result = number ? number->ToDouble() : std::nullopt;
  if (!result) throw Error(u"Wrong Double XML Value "_s + Text(name) + u": "_s + value);
  return *result;
}

DateTime LoadDateTime(const pugi::xml_node& node, const char* name, bool required) {
  const QString value = LoadString(node, name, required).trimmed();
  if (value.isEmpty()) return {};
  // Tried in this order, and the first pattern that fits wins. Minutes are "nn" because "mm" is
  // the month.
  for (QStringView pattern : {u"yyyy-mm-ddThh:nn:ss", u"yyyy-mm-dd hh:nn:ss", u"yyyy-mm-dd"}) {
    if (auto result = DateTime::TryParse(value, pattern)) return *result;
  }
  throw Error(u"Wrong format of DateTime "_s + value);
}

QString To1Cbool(bool value) { return value ? u"true"_s : u"false"_s; }

QString DateTimeToXML(DateTime value) { return value.Format(u"yyyy-mm-dd\"T\"hh:nn:ss"); }

void SetAttribute(pugi::xml_node& node, const char* name, const QString& value) {
  // Appends without looking for an attribute of the same name, so set each name once per node.
  // pugixml copies the text, so the temporary UTF-8 bytes need not outlive the statement.
  node.append_attribute(name) = value.toUtf8().constData();
}

}  // namespace tillon::driver::onec
