// What the modules for bank terminals (Agrolet, Authora, Procomo) share: the module folder taken
// from Init's path and the information block that GetInfo hands out.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "payments/interface/payment_module.h"

namespace tillon::terminals {

// The Init path cut back to its last separator ("\" or "/"); empty when it has none.
QString ModuleFolder(QStringView path);

// The texts and capability block that GetInfo points the manager at. The manager reads them for as
// long as the module is loaded, past a Done, so they live in static storage of the module.
struct InfoBlock {
  QByteArray name;
  QByteArray terminal_id;
  int32_t read_card_on_cash = 0;
};
// Fills every field of `info` with `version` and the block's texts, which stay valid until the next
// call.
void FillInfo(TInfo& info, uint32_t version, const InfoBlock& block);
// Writes only the version, as GetInfo does before Init.
void FillVersion(TInfo& info, uint32_t version);

}  // namespace tillon::terminals

namespace tillon::terminals {

// The receipt header of Authora and Procomo in their settings files: the last line, "Caption=",
// with each line feed of the header stored as the byte 0x02 so that the header stays on one line.
QByteArray CaptionLine(QByteArrayView caption);
// The header that the "Caption=" line of `file` holds, line feeds restored; nothing without one.
std::optional<QByteArray> ReadCaption(QByteArrayView file);
// The section line with which Authora and Procomo begin their settings files.
inline constexpr char kSettingsSection[] = "[PARAMETRS]";

}  // namespace tillon::terminals
