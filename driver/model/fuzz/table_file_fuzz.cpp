// Any bytes as a table file loaded into a device's tables, and saved again.
#include <cstddef>
#include <cstdint>

#include "driver/model/table_file_format.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tillon;
  using namespace tillon::driver;
  static const QString path = TempFolder() + u"/tables.csv"_s;
  static const QString saved = TempFolder() + u"/saved.csv"_s;
  ReplaceFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  TPrinterTables tables;
  tables.Add({.Name = u"Тип и режим кассы"_s, .Number = 1, .RowCount = 2, .FieldCount = 2});
  tables.Add({.Name = u"Налоги"_s, .Number = 6, .RowCount = 1, .FieldCount = 1});
  const TCsvPrinterTableFormat format;
  try {
    format.LoadFromFile(path, tables);
  } catch (const Error&) {
  }
  format.SaveToFile(saved, tables);
  return 0;
}
