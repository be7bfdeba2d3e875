// The TCP/IP scanner terminal. The driver opens it with a command over TCP, and the terminal then
// brings every barcode as a packet to the driver's own server, which answers it and raises a data
// event for the device whose address the packet came from.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace tillon::scanners {

// STX num(2) ETX field(2) ETX len(2) ETX data EOT, the 16-bit values high byte first; the field is
// the command in a request and the return code in an answer.
struct TKorvelPacket {
  uint16_t Num = 0;
  uint16_t Command = 0;
  uint16_t ReturnCode = 0;
  uint16_t Len = 0;
  QString DataStr;  // ANSI on the wire
  QByteArray PacketStr;

  // Len is `len`, not the length of the data.
  void MakePaket(uint16_t num, uint16_t field, uint16_t len, const QString& data);
  // False, with nothing changed, for what is no packet: under 11 bytes or without STX and the
  // three ETX. The EOT is not looked for, and the data is cut short when the text is.
  bool ParsePacket(QByteArrayView packet, bool is_response);
};

// Cuts the first whole packet out of what one connection has received, by its length field. Bytes
// before an STX that starts a well-formed header (noise, the CR LF that follows a packet) are
// dropped; a header without its three ETX, or a packet whose last byte is not EOT, loses its STX
// and the search goes on. Nothing while the first packet is still incomplete.
std::optional<QByteArray> TakeKorvelPacket(QByteArray& received);

inline constexpr uint16_t kKorvelBarcode = 1, kKorvelOpen = 2, kKorvelClose = 3, kKorvelTest = 4;

// The next request number of the process, the first being 1.
uint16_t NextKorvelPacketNumber();

// The ports of the protocol: the driver's server and the terminal's, settings that default to the
// terminal's 3850 and 3851.
uint16_t KorvelServerPort();
uint16_t KorvelTerminalPort();

}  // namespace tillon::scanners
