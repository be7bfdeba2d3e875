// The small services of the add-in: registry strings, files as bytes, an MD5 digest, hexadecimal
// and date conversions, and the translation of a form from an XML file. They keep nothing between
// calls, and only MD5 raises: every other failure is an empty text or false.
#pragma once

#include <QString>

#include "platform/automation/variant.h"

namespace tillon::portavo {

QString GetRegValue(const QString& key_path, const QString& name);
bool SetRegValue(const QString& key_path, const QString& name, const QString& text);

QString ReadBinaryFile(const QString& file, int offset, int count);
// Raises Error when the file cannot be read.
QString Md5OfFile(const QString& file);
QString HexConversion(int mode, const QString& text, int digits);

// Sets properties of `form` from the element that `path` reaches in the XML file.
void Localize(const QString& file, const QString& path, const Variant& form);

}  // namespace tillon::portavo
