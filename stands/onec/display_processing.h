// The configuration's customer display processing, as внешниеобработки creates it from the shop
// file's description:
//
//   "Displays/Customer.epf": {"kind": "display", "prog_id": "Glintel.v1_2"}
//
// Its form's ВыполнитьФункцию(command, device number, data) drives the display driver of that ProgID,
// made on the first call, on the driver's device of that number, as the configuration's own form
// does for the events the component sends:
//   3 and 15, a line added or changed: the line's name, and "Итого:" with the subtotal below it;
//   8, a new subtotal: the second line only;
//   9, the check closed: "Итого:" with the subtotal, and "Спасибо за покупку!".
// Other commands show nothing. Every call is written into the stand's messages ("Дисплей
// покупателя 1: 3"); a driver that answers a result code other than 0 fails the call with its
// description.
#pragma once

#include "stands/onec/stand.h"

namespace tillon::onec {

Variant NewDisplayProcessing(const std::shared_ptr<Stand>& stand, const nlohmann::ordered_json& description);

}  // namespace tillon::onec
