// The KE1 commutator: a device on a serial port that switches lamps on numbered channels. One for
// the process, from InitKE1 to the next InitKE1. A poll thread reports each channel whose state
// changes as the external event "KorvelKE1" "Light on" or "Light off"; each switching command runs
// in a thread of its own. The commutator's lock keeps frames and answers from interleaving.
#pragma once

#include <QByteArray>
#include <memory>

#include "devices/small/ports/events_outlet.h"

namespace tillon::portavo {

// The 1-Wire CRC-8 (x^8+x^5+x^4+1, reflected, from 0).
uint8_t Crc8(QByteArrayView bytes);

// True when the commutator's port is open. An interval of 0 polls nothing. The poll raises to the
// outlet of the object that made the commutator, which outlives that object's Done.
bool InitKE1(int port, int channels, int interval_ms, std::shared_ptr<TEventsOutlet> events);
// Always false: the command runs by itself. State 0 is off, 255 toggles, any other on.
bool SetKE1ShannelState(int channel, int state);
// Stops the commutator and joins its threads.
void StopKE1();

}  // namespace tillon::portavo
