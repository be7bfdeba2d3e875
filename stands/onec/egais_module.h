// The configuration's EGAIS logic module "МодульЛогики.ЕГАИС": it passes the compiled procedures'
// requests to the transport module (UTM) over HTTP and gives back the answer's text, or an empty
// text with the reason in the by-reference error text. The shop file loads it with
//
//   "egais": {}
//
// and every request goes into the stand's messages as "УТМ: GET host:port/resource". A status
// other than 2xx is a failure whose text names the status and the UTM's body; the UTM removes a
// link without a body, and the module answers that with the status line.
#pragma once

#include "stands/onec/stand.h"

namespace tillon::onec {

Variant NewEgaisModule(const std::shared_ptr<Stand>& stand);

}  // namespace tillon::onec
