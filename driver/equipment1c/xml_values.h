// Reading and writing the XML documents that 1C's equipment interfaces exchange. Readers raise a
// plain Error with the texts 1C's logs show; writers give the document with its declaration
// (version "1.0", "UTF-8"), indented.
#pragma once

#include <QString>
#include <pugixml.hpp>

#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::driver::onec {

// Raises "Error parsing XML: ..." for a text that is no well-formed document.
void ParseXml(pugi::xml_document& document, const QString& text);
// The document's text, declaration first.
QString XmlText(pugi::xml_document& document);

bool HasAttribute(const pugi::xml_node& node, const char* name);
// A missing required attribute raises "No XML attribute " and the name; a missing optional one
// gives an empty text.
QString LoadString(const pugi::xml_node& node, const char* name, bool required);
// False for empty, "0" or "false" in any case.
bool LoadBool(const pugi::xml_node& node, const char* name, bool required);
// "Wrong Integer XML Value name: value"; a missing optional one is `fallback`.
int LoadInteger(const pugi::xml_node& node, const char* name, bool required, int fallback = 0);
// "." as separator; "Wrong Decimal XML Value name: value". Empty is 0.
Currency LoadDecimal(const pugi::xml_node& node, const char* name, bool required);
// "." as separator. Empty is 0; any other text that is no number raises
// "Wrong Double XML Value name: value", so that a mistyped amount is never fiscalised as 0.
double LoadDouble(const pugi::xml_node& node, const char* name, bool required);
// "yyyy-mm-dd", then "hh:nn:ss" after "T" or a blank; "Wrong format of DateTime " and the value.
// Empty is the zero date.
DateTime LoadDateTime(const pugi::xml_node& node, const char* name, bool required);

// The forms in which the answers carry values.
QString To1Cbool(bool value);
QString DateTimeToXML(DateTime value);
void SetAttribute(pugi::xml_node& node, const char* name, const QString& value);

}  // namespace tillon::driver::onec
