// What several plug-ins ask of the register through the engine, each rule written once: the model
// number, the fiscal data format, table cells, the line width.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tillon::driver {

class TFiscalPrinter;

// Model parameter 32 of the model catalogue; raises when the catalogue has no such parameter.
int32_t GetModelID(TFiscalPrinter& Driver);

// The register's fiscal data format code: table 17, row 1, field 17; on model 19 table 10, row 1,
// field 4; on the second model family (but not model 152) table 10, row 1, field 29. Raises the
// read's error.
int32_t ReadFFDVersion(TFiscalPrinter& Driver);

// A table cell as text, or nothing when the read fails; tables 18 and 19 are mapped for the model
// as the engine maps them. The engine's properties are left as the read left them.
std::optional<QString> TryReadTableStr(TFiscalPrinter& Driver, int32_t Table, int32_t Row, int32_t Field);

// The register's line width in characters when its fonts cannot be asked, by its model number.
int32_t GetDefaultPrintWidth(int32_t UModel);

// The width of font 1 in characters: its print width over its character width, or the model's
// default when the font query fails or gives a character width of 0.
int32_t DetectPrintWidth(TFiscalPrinter& Driver);

}  // namespace tillon::driver
