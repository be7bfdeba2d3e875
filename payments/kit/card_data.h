// Card data as a log may show it.
#pragma once

#include <QByteArray>
#include <QString>

namespace tillon::payments {

// `card`, a card number or a card's track 2 data (the number, "=", then the expiry, the service
// code and the issuer's data), with every character replaced by "*" but the number's last four and,
// for a number of 13 characters or more, its first six. Nothing after the separator shows. A
// number of four characters or fewer stays as it is.
QString MaskedCardData(QStringView card);
QByteArray MaskedCardData(QByteArrayView card);

}  // namespace tillon::payments
