/*
 * Turns stored look settings into platform colour and font objects. A colour is read whole or
 * replaced whole, while a font is read field by field, each with its own default. Conversion
 * errors are caught here; errors from creating the object are not.
 */
#include "cashier/compiled/layout/texts/look_texts.h"

#include "cashier/runtime/library.h"

namespace tillon::cashier {

Value getrgbfromstring(const Value& text, const Value& red, const Value& green, const Value& blue) {
  const QString written = GenString(text);
  const QString trimmed = GenTrimAll(written);
  // Only this test uses the trimmed text; "  1001002" has nine characters but seven once trimmed,
  // so it gives the defaults.
  if (trimmed.isEmpty() || GenStrLen(trimmed) < 9) return NewObject(u"цвет", red, green, blue);
  int32_t components[3];
  try {
    for (int i = 0; i < 3; ++i) components[i] = GenToInteger(GenMid(written, 1 + 3 * i, 3));
  } catch (const Error&) {
    return NewObject(u"цвет", red, green, blue);
  }
  return NewObject(u"цвет", components[0], components[1], components[2]);
}

Value getfontfromstring(const Value& text, const Value& name, const Value& size, const Value& bold,
                        const Value& italic, const Value& underline, const Value& strikeout) {
  const QString written = GenString(text);
  const int32_t length = GenStrLen(written);
  int32_t position = 1;
  // Each call moves past one separator, so the order of calls is the order of fields. Past the end
  // it returns an empty string, which the callers treat as missing.
  const auto next_field = [&] {
    QString part;
    while (position <= length && GenMid(written, position, 1) != u";") {
      part += GenMid(written, position, 1);
      ++position;
    }
    ++position;
    return part;
  };

  const QString name_field = next_field();
  const Value font_name = GenTrimAll(name_field).isEmpty() ? name : Value(name_field);

  const QString size_field = next_field();
  Value font_size = size;
  if (!GenTrimAll(size_field).isEmpty()) {
    try {
      font_size = GenToFloat(size_field);
    } catch (const Error&) {
      font_size = size;
    }
  }

  const Value defaults[] = {bold, italic, underline, strikeout};
  Value flags[4];
  for (int i = 0; i < 4; ++i) {
    const QString field = GenTrimAll(next_field());
    flags[i] = field == u"Истина" || field == u"1" ? Value(true) : defaults[i];
  }
  return NewObject(u"шрифт", font_name, font_size, flags[0], flags[1], flags[2], flags[3]);
}

}  // namespace tillon::cashier
