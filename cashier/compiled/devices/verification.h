// The verification adapter: the configuration's verification methods, processings of the
// "Verification\" folder that hand out a number for a transaction and accept a confirmation code.
// Several are initialised at once, each known by its processing's name and kept in the
// verification cache. Nothing a processing raises reaches the caller: a processing that cannot be
// opened and the failures of its settings, number and code methods are shown to the cashier with
// the operation's title; those of its initialisation and deinitialisation only answer false.
#pragma once

#include "cashier/compiled/devices/device_processing.h"

namespace tillon::cashier {

// The cached processing of that name; Undefined when none is cached.
Value получитьформуобработки(const QString& name);

// The processing's settings dialog on `settings`, which gets what the processing left in it.
void настройка(const QString& name, QString& settings);
// `parameters` holds "name", "settings" and "displayName". A processing that agrees is cached and
// listed in списокспособовверификации, once more for each further initialisation.
bool инициализировать(const Value& parameters);
// A name that is not cached is done already.
bool деинициализировать(const QString& name);
// 0 when the processing cannot be opened or fails.
int32_t получитьномердлятранзакции(const QString& name);
// `value` gets what the processing leaves in it; `copy` goes as a copy.
bool отправитькодподтверждения(const QString& name, Value& value, const Value& copy);

}  // namespace tillon::cashier
