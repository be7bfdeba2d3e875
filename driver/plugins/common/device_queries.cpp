#include "driver/plugins/common/device_queries.h"

#include "driver/engine/fiscal_printer.h"
#include "platform/core/error.h"

namespace tillon::driver {

int32_t GetModelID(TFiscalPrinter& Driver) {
  Driver.ModelParamNumber = 32;
  Driver.Check(Driver.ReadModelParamValue());
  return Driver.ModelParamValue.To<int32_t>();
}

int32_t ReadFFDVersion(TFiscalPrinter& Driver) {
  const int32_t model = GetModelID(Driver);
  if (model == 152) return static_cast<int32_t>(Driver.ReadTableInt(17, 1, 17));
  if (model == 19) return static_cast<int32_t>(Driver.ReadTableInt(10, 1, 4));
  if (TFiscalPrinter::IsModelType2(model)) return static_cast<int32_t>(Driver.ReadTableInt(10, 1, 29));
  return static_cast<int32_t>(Driver.ReadTableInt(17, 1, 17));
}

std::optional<QString> TryReadTableStr(TFiscalPrinter& Driver, int32_t Table, int32_t Row, int32_t Field) {
  try {
    return Driver.ReadTableStr(Table, Row, Field);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int32_t GetDefaultPrintWidth(int32_t UModel) {
  switch (UModel) {
    case 0:
    case 1:
    case 4:
    case 8: return 36;
    case 6: return 32;
    case 7:
    case 14: return 50;
    case 9: return 48;
    default: return 40;
  }
}

int32_t DetectPrintWidth(TFiscalPrinter& Driver) {
  Driver.FontType = 1;
  if (Driver.GetFontMetrics() == 0 && Driver.FCharWidth > 0) return Driver.FPrintWidth / Driver.FCharWidth;
  return GetDefaultPrintWidth(Driver.FUModel);
}

}  // namespace tillon::driver
