/*
 * Builds the command list from runs of codes, lets its time-outs be edited, loaded and saved, and
 * picks the one to send with. CreateCommands fills each entry through AddCommand and SetDefaults;
 * LoadFromFile then only overwrites time-outs of entries already there. ChooseCommandTimeout
 * weighs a caller's override, the table and the built-in value.
 */
#include "driver/common/command_table.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "driver/common/command_names.h"
#include "driver/common/module_files.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"

namespace tillon::driver {
namespace {

// Runs of codes, first and last, in the order that clients see them.
constexpr std::pair<uint16_t, uint16_t> kCommandRuns[] = {
    {0x01, 0x03},     {0x0D, 0x1B},     {0x1E, 0x2F},     {0x40, 0x43},     {0x50, 0x51},
    {0x57, 0x57},     {0x60, 0x6A},     {0x70, 0x7E},     {0x80, 0x8D},     {0x90, 0x9B},
    {0x9E, 0xBC},     {0xC0, 0xC4},     {0xD0, 0xD0},     {0xE0, 0xE0},     {0xD1, 0xD1},
    {0xF0, 0xF1},     {0xF7, 0xF7},     {0xFC, 0xFC},     {0xFE, 0xFE},     {0xFD, 0xFD},
    {0xFF01, 0xFF0D}, {0xFF30, 0xFF43}, {0xFF45, 0xFF4E}, {0xFF50, 0xFF52}, {0xFF60, 0xFF69},
    {0xFF70, 0xFF73},
};

constexpr QStringView kParams = u"Params";

// Loading and saving must name sections alike: 0x01 is "01", 0xFF01 is "FF01".
QString SectionOf(uint32_t code) { return QString::number(code, 16).toUpper().rightJustified(2, u'0'); }

}  // namespace

void TPrinterCommand::SetDefaults(uint16_t value) {
  code = value;
  name = GetCommandName(value);
  timeout = def_timeout = GetCommandTimeout(value);
}

// The reference points into the vector, so a later Add may invalidate it.
TPrinterCommand& TPrinterCommands::Add() { return items_.emplace_back(); }

const TPrinterCommand* TPrinterCommands::ItemByCode(uint32_t code) const {
  const auto found = std::ranges::find(items_, code, &TPrinterCommand::code);
  return found == items_.end() ? nullptr : &*found;
}

// Leaves def_timeout alone, which is what lets SetDefTimeout undo this.
void TPrinterCommands::SetTimeout(uint32_t value) {
  for (TPrinterCommand& item : items_) item.timeout = value;
}

void TPrinterCommands::SetDefTimeout() {
  for (TPrinterCommand& item : items_) item.timeout = item.def_timeout;
}

void TPrinterCommands::LoadFromFile(const QString& file_name) {
  if (!FileExists(file_name)) return;
  const IniFile file(file_name);
  for (TPrinterCommand& item : items_) {
    // Parsed in 64 bits so that the range test can see negative and oversized numbers: -1 or
    // 4294967296 falls back to the built-in time-out.
    const std::optional<int64_t> value = TryStrToInt64(file.Text(SectionOf(item.code), u"Timeout"));
    item.timeout =
        value && *value >= 0 && *value <= UINT32_MAX ? static_cast<uint32_t>(*value) : item.def_timeout;
  }
  timeouts_using_ = file.StrictInteger(kParams, u"Usage", 0);
}

void TPrinterCommands::SaveToFile(const QString& file_name) const {
  // Starts empty rather than from the old file, so sections of codes no longer in the table
  // vanish. The names are written for the reader; LoadFromFile ignores them.
  IniFile file;
  for (const TPrinterCommand& item : items_) {
    const QString section = SectionOf(item.code);
    file.SetText(section, u"Name", item.name);
    file.SetInteger(section, u"Timeout", item.timeout);
  }
  file.SetInteger(kParams, u"Usage", timeouts_using_);
  file.SaveAs(file_name);
}

QString GetCommandsFileName() { return GetModuleDataPath(u"Timeouts.cfg"); }

TPrinterCommand& AddCommand(TPrinterCommands& commands, uint16_t code) {
  TPrinterCommand& command = commands.Add();
  command.SetDefaults(code);
  return command;
}

TPrinterCommands CreateCommands() {
  TPrinterCommands commands;
  for (const auto& [first, last] : kCommandRuns) {
    // The counter is wider than the code, so even a run ending at 0xFFFF would terminate. Position
    // follows the runs: 0x0D comes right after 0x03, at index 3.
    for (uint32_t code = first; code <= last; ++code) AddCommand(commands, static_cast<uint16_t>(code));
  }
  return commands;
}

uint32_t ChooseCommandTimeout(const TPrinterCommands& commands, uint16_t code, bool use_command_timeout,
                              uint32_t command_timeout, int32_t model) {
  if (use_command_timeout) return command_timeout;
  // With a known model and usage 0, time-outs edited in the table have no effect.
  if (model == 0 || commands.TimeoutsUsing() == 1) {
    if (const TPrinterCommand* command = commands.ItemByCode(code)) return command->timeout;
  }
  return GetCommandTimeout(code);
}

}  // namespace tillon::driver
