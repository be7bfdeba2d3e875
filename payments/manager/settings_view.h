// What the manager's settings dialogs show and change, with no widget in it: the manager
// implements it, the dialog module (loaded on first use) draws it.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "payments/manager/logger.h"

namespace tillon::tendora {

// One row of the settings dialog: one pay type of "Tendora.ini", on or off.
struct PayTypeRow {
  bool active = false;
  QString name;
  QString wiki;
  QString module_name;
  QString module_version;
  bool can_edit = false;  // active, with a settings dialog of its module
};

struct AboutText {
  QString file_version;
  QString protocol_version;
  QString maker, address, phones, site, email;
};

class SettingsModel {
 public:
  virtual ~SettingsModel() = default;

  virtual QString ManagerVersion() const = 0;
  virtual std::vector<PayTypeRow> Rows() const = 0;
  // A press in the check box column. Raises what loading the module raises.
  virtual void Toggle(int row) = 0;
  // Opens the module's own settings dialog.
  virtual void EditProperties(int row) = 0;
  // Writes which pay types are on and (re)initialises them; the texts of the modules that failed,
  // each of which is switched off.
  virtual std::vector<QString> SaveSettings() = 0;

  virtual LogSettings ReadLog() const = 0;
  virtual void WriteLog(const LogSettings& settings) = 0;
  virtual AboutText About() const = 0;
};

class TendoraDialogs {
 public:
  virtual ~TendoraDialogs() = default;
  // Modal. Raises NoDisplayError without a display.
  virtual void ShowSettings(SettingsModel& model) = 0;
};

}  // namespace tillon::tendora
