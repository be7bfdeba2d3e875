// The settings dialog over the live catalogue: pay types switched on and off there join or leave
// the running catalogue when it closes, however it closes.
#pragma once

#include <memory>
#include <vector>

#include "payments/manager/catalogue.h"
#include "payments/manager/settings_view.h"

namespace tillon::tendora {

class SettingsEditor : public SettingsModel {
 public:
  explicit SettingsEditor(TDllManager& manager);
  // Merges the rows into the live catalogue.
  ~SettingsEditor() override;

  QString ManagerVersion() const override;
  std::vector<PayTypeRow> Rows() const override;
  void Toggle(int row) override;
  void EditProperties(int row) override;
  std::vector<QString> SaveSettings() override;
  LogSettings ReadLog() const override;
  void WriteLog(const LogSettings& settings) override;
  AboutText About() const override;

 private:
  struct Row {
    int32_t id = 0;
    TDllItem* item = nullptr;
    std::unique_ptr<TDllItem> owned;  // an item the row made, or took from the live list
    bool active = false;
    bool changed = false;
    QString wiki, name, path;
    bool IsClone() const { return item && !owned; }
  };

  Row& At(int row);

  TDllManager& manager_;
  std::vector<Row> rows_;
};

// Shows the dialog modally, then reloads the log settings. Raises NoDisplayError without a display.
void ShowDllForm(TDllManager& manager);

}  // namespace tillon::tendora
