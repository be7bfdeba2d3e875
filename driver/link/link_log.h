// How the link writes its log: through one sink for the process, and only when it is on, so that
// no line is formatted while the log is off. Secrets inside logged frames are masked here, by
// command, and nowhere else in the link.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tillon::driver {

enum class LinkLogLevel { kDebug, kInfo, kError };

class LinkLogSink {
 public:
  virtual ~LinkLogSink() = default;
  virtual bool Enabled() = 0;
  // `text` is the message alone; `name` is the class that wrote it.
  virtual void Write(LinkLogLevel level, QStringView name, QStringView text) = 0;
};

// Installs `sink` for the whole process (null for none) and returns the one it replaces. The sink
// must outlive every writer; tests install one for their duration.
LinkLogSink* SetLinkLogSink(LinkLogSink* sink);

// The command data `data` as the log may show it: the password and key fields of the commands
// that carry them are masked.
QByteArray MaskCommandForLog(const QByteArray& data);

// A class's logger. Cheap to hold; writes nothing and formats nothing while the sink is off.
class LinkLogger {
 public:
  explicit LinkLogger(QString name) : name_(std::move(name)) {}

  bool Enabled() const;
  void Debug(QStringView text) const { Write(LinkLogLevel::kDebug, text); }
  void Info(QStringView text) const { Write(LinkLogLevel::kInfo, text); }
  void Error(QStringView text) const { Write(LinkLogLevel::kError, text); }
  // The text is made only when the log is on.
  void Debug(const std::function<QString()>& make) const;
  void Error(const std::function<QString()>& make) const;

  // Bytes sent ("-> ") and received ("<- "), 20 to a line in hexadecimal.
  void WriteTxData(const QByteArray& data) const { WriteData(u"-> ", data); }
  void WriteRxData(const QByteArray& data) const { WriteData(u"<- ", data); }
  void WriteData(QStringView prefix, const QByteArray& data) const;
  // A line of 60 '-'.
  void WriteSeparator() const;

 private:
  void Write(LinkLogLevel level, QStringView text) const;

  QString name_;
};

}  // namespace tillon::driver
