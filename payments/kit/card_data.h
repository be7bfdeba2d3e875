// Card data as a log may show it.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::payments {

// `card`, a card number or a card's track data in any of its forms: track 2 (the number, "=" or
// "D", then the expiry, the service code and the issuer's data) and track 1 ("B", the number, "^",
// the holder's name, "^", the expiry, the service code and the issuer's data), each with its start
// and end sentinels or without. The number is the digits after the start sentinel and the format
// code up to the first other character. Every character is replaced by "*" but the number's last
// four, for a number of 13 digits or more its first six, and the separator that ends it: no name,
// service code or issuer's data shows. A number of four digits or fewer shows whole.
QString MaskedCardData(QStringView card);
QByteArray MaskedCardData(QByteArrayView card);

}  // namespace tillon::payments
