// What the client sends and gets back: its settings file, the identifiers in their binary layout,
// the request bodies, and the envelopes that carry them sealed.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "payments/modules/ruvid/seal.h"

namespace tillon::ruvid {

// A GUID: Data1, Data2 and Data3 little-endian, then Data4 as written.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  std::array<uint8_t, 8> data4{};

  QByteArray Bytes() const;
  static Guid Random();
};

// Reads "%x-%hx-%hx-%hx-%I64x" over `guid`: Data4 is cleared first, and the groups up to the first
// that is not hexadecimal are taken.
void ReadGuid(QByteArrayView text, Guid& guid);

// The text between the first "<name>" and the first "</name>" after it; nothing without both.
std::optional<QByteArray> FindElement(QByteArrayView text, QByteArrayView name);

// The 4 bytes of an amount in ten-thousandths: hundredths of the unit, low byte first.
QByteArray AmountBytes(int64_t amount);

QByteArray PaymentBody(int64_t amount_a, int64_t amount_b, const QString& text1, const QString& text2,
                       const QString& text20, uint8_t kind);
QByteArray QueryBody(const QString& text20);

// The plain message: a fresh identifier, 1, the sender and the receiver, then the body.
QByteArray PlainMessage(const Guid& sender, const Guid& receiver, QByteArrayView body);

// The request envelope: its length in base 255, the application, the session key sealed for the
// server, the signature and the ciphertext.
QByteArray SealRequest(const Guid& application, const RsaKey& server, const RsaKey& own,
                       QByteArrayView plain);

// Opens the part of an answer after its length field. Raises SealError; nothing when the answer is
// shorter than its two RSA parts.
std::optional<QByteArray> OpenAnswer(const RsaKey& server, const RsaKey& own, QByteArrayView answer);

}  // namespace tillon::ruvid
