// How bus values are written into and read out of the bus library's messages: one form for the
// product's calls and for the tests' stands that answer them.
#pragma once

#include <QStringView>
#include <vector>

#include "platform/io/message_bus.h"

struct sd_bus_message;  // the bus library's message

namespace tillon::bus_wire {

// Raises SystemError for the bus library's negative result `result` (a negated errno).
int Check(int result, QStringView action);
// Appends `values` under `signature`, one complete type each. Raises Error when a value does not
// fit its type or the counts differ.
void Append(sd_bus_message* message, QStringView signature, const std::vector<BusValue>& values);
// Every value still unread in the message.
std::vector<BusValue> ReadAll(sd_bus_message* message);

}  // namespace tillon::bus_wire
