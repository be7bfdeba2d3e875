// The one record in which a command travels from the engine through a connection driver and a link
// protocol to the device and back, and on to the plug-ins.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tillon::driver {

struct TCommandRec {
  // The first data byte, or for data that begins 0xFF, 0xFF00 plus the second byte (0xFF01 is the
  // fiscal drive's status request); 0 for empty data. Filled by the engine.
  uint16_t Code = 0;
  // The title under which the exchange is logged, as "Команда: 11h, ...". Filled by the engine.
  QString Name;
  // The code byte(s) and fields, without framing. Filled by the engine.
  QByteArray Command;
  // The answer without framing: code byte(s), error byte, fields. Filled by the protocol or a remote
  // driver.
  QByteArray Answer;
  // How long to wait for this command's answer, in milliseconds. Filled by the engine.
  int32_t Timeout = 0;
  // The frame put on the wire, and the bytes read from it for the answer. Filled by the protocol.
  QByteArray TxData;
  QByteArray RxData;
};

// The code of a command by the rule above.
inline uint16_t CommandCode(const QByteArray& data) {
  if (data.isEmpty()) return 0;
  const auto first = static_cast<uint8_t>(data[0]);
  if (first == 0xFF && data.size() > 1) return static_cast<uint16_t>(0xFF00 | static_cast<uint8_t>(data[1]));
  return first;
}

}  // namespace tillon::driver
