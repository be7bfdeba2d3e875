// Directory monitors: one thread a folder, telling 1C of files added, deleted and changed through
// external events of the source "KorvelFileMonitor", in the order the system tells of the changes,
// so that a file made and removed at once is told of too. A folder that vanishes is reported once
// and looked for every 500 ms until it is back. The list of monitors is process-wide and changed
// on the 1C thread only.
#pragma once

#include <memory>

#include "devices/small/ports/events_outlet.h"

namespace tillon::portavo {

// A folder already watched, in any case of its letters, is not watched twice. The monitor raises
// to the outlet of the object that started it, and outlives that object's Done. It tells "Запущен"
// once its watch is in place, so every change made after 1C has heard that is told of.
void StartCatalogMonitoring(const QString& path, std::shared_ptr<TEventsOutlet> events);
void StopCatalogMonitoring(const QString& path);
// Stops and joins every monitor.
void StopAllMonitors();

}  // namespace tillon::portavo
