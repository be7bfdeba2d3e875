// Dualpay's settings and their file "InpasDualConnectorProperty.ini" in the module folder.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "payments/kit/settings_file.h"
#include "platform/core/text.h"

namespace tillon::dualpay {

// At most this many terminals take part in a close day or a report.
inline constexpr qsizetype kMostTerminals = 20;

struct CControlProperties {
  int32_t nCom = 1;
  int32_t BaudRate = 19200;
  int32_t ByteSize = 8;
  int32_t Parity = 0;    // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space
  int32_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  int32_t FlowCtrl = 2;  // 0 Xon/Xoff, 1 Hardware, 2 None
  QString CurrencyCode = u"810"_s;
  // ";" and then "number-id;" for each terminal; the number is a cash register's KKMNumber.
  QString TerminalID = u";1-00000001;"_s;
  int32_t CardEntryMode = 2;  // 2: the cash register gives the card data; 3: the card is read on the terminal
  int32_t Width = 36;
  int32_t FromXml = 0;  // not 0: the link keeps its own port settings
  int32_t RebuildCheck = 1;
  int32_t UseOnlyRefund = 0;
  int32_t UseQRCode = 0;

  friend bool operator==(const CControlProperties&, const CControlProperties&) = default;

  // Reads the file; a missing file is written anew with the current values, if it can be. A file
  // that is there but cannot be read raises, and is left as it is.
  void Load(const QString& path);
  // Replaces the file; raises, with the file left as it was, when it cannot.
  void Save(const QString& path) const;

  // The terminal id for a cash register number; nothing when the list has none, or an empty one.
  std::optional<QString> FindTerminalId(int32_t number) const;
  // The terminal ids of every entry, in list order.
  QStringList GetTerminalList() const;
  // The entries ("number-id") as the settings dialog lists them.
  QStringList TerminalEntries() const;
  static QString JoinTerminalEntries(const QStringList& entries);
};

const payments::SettingsTable<CControlProperties>& PropertiesTable();
const payments::SettingsFormat& PropertiesFormat();

}  // namespace tillon::dualpay
