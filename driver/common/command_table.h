// The driver's editable list of device commands with their answer time-outs, kept in a small ini
// file beside the driver. Clients address its entries by index, so the order is fixed.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tillon::driver {

struct TPrinterCommand {
  // Code, name and both time-outs of the command.
  void SetDefaults(uint16_t code);

  uint32_t code = 0;
  QString name;
  uint32_t timeout = 0;      // in ms, as the client set it
  uint32_t def_timeout = 0;  // built in; never changes once set
};

class TPrinterCommands {
 public:
  // An empty entry at the end.
  TPrinterCommand& Add();
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // 0 <= index < GetCount().
  TPrinterCommand& GetItem(int32_t index) { return items_.at(static_cast<size_t>(index)); }
  const TPrinterCommand& GetItem(int32_t index) const { return items_.at(static_cast<size_t>(index)); }
  // The first entry of the code, or null.
  const TPrinterCommand* ItemByCode(uint32_t code) const;

  void SetTimeout(uint32_t value);
  // Every entry back to its built-in time-out.
  void SetDefTimeout();
  void Clear() { items_.clear(); }

  // 1 makes the table's time-outs apply also once the device model is known.
  int32_t TimeoutsUsing() const { return timeouts_using_; }
  void SetTimeoutsUsing(int32_t value) { timeouts_using_ = value; }

  // A missing file changes nothing. Otherwise every entry takes the file's time-out, or its
  // built-in one where the file has none. Raises SystemError for a file that cannot be read.
  void LoadFromFile(const QString& file_name);
  // Replaces the file atomically with exactly the table. Raises SystemError.
  void SaveToFile(const QString& file_name) const;

 private:
  std::vector<TPrinterCommand> items_;
  int32_t timeouts_using_ = 0;
};

// "Timeouts.cfg" in the folder of the driver's module.
QString GetCommandsFileName();

TPrinterCommand& AddCommand(TPrinterCommands& commands, uint16_t code);

// The 200 commands of the table, in their fixed order, with built-in time-outs.
TPrinterCommands CreateCommands();

// The time-out that a command is sent with: `command_timeout` for every command while
// `use_command_timeout` is on; else the table's while no model is known (`model` 0) or the table's
// TimeoutsUsing is 1; else, or for a code that the table lacks, the built-in one.
uint32_t ChooseCommandTimeout(const TPrinterCommands& commands, uint16_t code, bool use_command_timeout,
                              uint32_t command_timeout, int32_t model);

}  // namespace tillon::driver
