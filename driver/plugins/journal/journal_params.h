// The receipt journal's settings, kept in the plug-in's key "DBPlugin".
#pragma once

#include <QString>

#include "driver/common/logger.h"

namespace tillon::driver {

struct TDBReceiptFileParams {
  bool EnabledDB = false;
  QString FilePathDB;   // the folder of the database files; the module's "Documents\DB\" by default
  QString FilePathTxt;  // the folder of the text files; "Documents\TXT\"
  bool EnabledTxt = false;
  int32_t CustomPrintWidth = 48;
  bool AutoPrintWidth = true;

  // Both outputs off, automatic width, and the folders under `module_folder`: the driver module's
  // folder when empty (a window in another module names the driver's).
  void SetDefaults(const QString& module_folder = {});
  // The defaults, then the key's values in their order; a failed read is logged and keeps what was
  // read so far. An empty folder is the default one.
  void Load(const QString& module_folder = {});
  // A failure is logged.
  void Save() const;
};

}  // namespace tillon::driver
