// A logical device's log file: UTF-16 little-endian text without a byte-order mark, appended to,
// with CR LF line ends. Lines begin "[date time] [ticks] ", the ticks in upper-case hexadecimal.
#pragma once

#include <QString>
#include <QVariant>
#include "platform/core/text.h"

namespace tillon::scanners {

class TLogFile {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  const QString& FileName() const { return file_name_; }
  void SetFileName(const QString& name) { file_name_ = name; }

  bool AddMethods = false;
  bool AddKeybEvents = false;
  bool AddDetailedLog = false;

  // Appends the text as it is, when enabled and named. A file that cannot be written loses the
  // text silently: a log never fails the call it records.
  void AddData(const QString& data) const;
  void AddLine(const QString& data) const;
  void AddEmptyLine() const;
  // When AddMethods: the prefix and the name, the value following on the same line.
  void AddMethodName(const QString& name) const;
  // When AddMethods: ": ", the value (a boolean as "0" or "1") and the line end.
  void AddMethodValue(const QVariant& value) const;
  // Whatever the switches but Enabled.
  void AddTrace(const QString& data) const;
  void AddKeybEvent(const QVariant& value) const;
  void AddDetailedEvent(const QVariant& value) const;
  // Hands the text to the core's log writer, which appends it on its own thread under the log
  // lock; while no core lives the text is dropped.
  void AddDataEx(const QString& data) const;

 private:
  bool enabled_ = false;
  QString file_name_;
};

// Appends `lines`, UTF-16 little-endian text, to the log at `path`. At the first append of the
// process to a log, a line that an earlier writer killed in the middle of its append left
// unfinished at the end is cut off, so that no line is torn in the middle; the appenders of one log
// take turns. Raises on a failure.
void AppendLogLines(const QString& path, QByteArrayView lines);

// The process-wide log writer of AddDataEx, live from a core's creation to its destruction, which
// joins it after the texts queued so far are written.
void StartLogWriter();
void StopLogWriter();

}  // namespace tillon::scanners
