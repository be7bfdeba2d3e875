// The exchange manager's log: one per process. Lines are queued by any thread and appended to the
// file by a thread of its own, which opens and closes the file for every line so that others may
// read, move or delete it in between.
#pragma once

#include <QString>
#include <cstdint>

namespace tillon::swapora {

// Starts the logger (nothing is written before a file name is set). A second start is ignored.
void StartLogger();
// Tells the logger's thread to stop; lines still queued are dropped.
void StopLogger();
// A changed name becomes the file; an empty one stops new lines from being queued.
void SetLogFile(const QString& name);

// "yyyy.mm.dd hh:mm:ss.zzz task text". Nothing happens while there is no logger or no file.
void Log(uint16_t task, const QString& text);
// `text` as it stands, line breaks of its own included, ended by CR LF like every line.
void WriteRaw(const QString& text);

// How many lines wait for the file.
int QueuedLines();

}  // namespace tillon::swapora
