// The stand's verification and video-control processings, as внешниеобработки creates them from
// the shop file's descriptions:
//
//   "Verification/Sms.epf": {"kind": "verification", "code": "1234", "number": "17"}
//   "VideoControl/Eye.epf": {"kind": "videocontrol", "version": 1, "template": "..."}
//
// A verification method hands out transaction numbers (the description's "number", else 1, 2 ...)
// and accepts the description's "code" for the transaction whose number it gave. A video-control
// processing speaks its protocol version and no more: at 0 the check template and print blocks, from
// 1 on the events, at 2 also named events; any other name raises, as a processing of that version
// would. Each writes what it receives into the stand's messages ("Видеоконтроль: Сторно(2; 0)").
// "raises" in a description makes the named methods raise that text: {"raises": {"ВерсияПротокола":
// "Нет связи"}}, or every method for a plain text.
#pragma once

#include "stands/onec/stand.h"

namespace tillon::onec {

// Null for a kind that is neither.
Variant NewPeripheralProcessing(const std::shared_ptr<Stand>& stand,
                                const nlohmann::ordered_json& description);

}  // namespace tillon::onec
