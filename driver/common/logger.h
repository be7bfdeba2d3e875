// The light logger that every class of the driver holds, named after its class. It writes into the
// process's log file (log_file.h) with the name in front of each message.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <initializer_list>

#include "driver/common/frame_masking.h"
#include "driver/common/log_file.h"

namespace tillon::driver {

// A number as a log line shows it, made with no text of its own: decimal as QString::number gives
// it, or upper-case hexadecimal of at least `width` digits as "%.4x" does. It lives as long as the
// expression that makes it, so it goes straight into a line's parts.
class LogNumber {
 public:
  static LogNumber Decimal(int64_t value);
  static LogNumber Hex(uint64_t value, int width);
  operator QStringView() const { return QStringView(digits_ + kSize - size_, size_); }

 private:
  static constexpr int kSize = 24;
  char16_t digits_[kSize];
  int size_ = 0;
};

class TLogger {
 public:
  explicit TLogger(QString name) : name_(std::move(name)) {}

  const QString& Name() const { return name_; }
  // Whether a line would be written; ask it before building an expensive message.
  static bool Enabled() { return GlobalLogger().Enabled(); }

  void Debug(QStringView message) const;
  // A message made of `parts` in a row.
  void Debug(std::initializer_list<QStringView> parts) const;
  void Info(QStringView message) const;
  // The name, the message and, when an exception is given, " (" its message ")".
  void Error(QStringView message, const std::exception* error = nullptr) const;
  void Error(QStringView message, const std::exception& error) const { Error(message, &error); }

  void WriteMethodName(QStringView method_name) const { Debug(method_name); }
  // "name: value".
  void WriteMethodValue(QStringView method_name, QStringView value) const;
  // 60 "-".
  void WriteSeparator() const;

  // The bytes in hexadecimal, 20 to a debug line, after "-> " (sent) or "<- " (received). Empty
  // data gives one line with the prefix alone. These show the bytes as given: a frame that may hold
  // a password or a key goes through WriteTxFrame or WriteRxFrame instead.
  void WriteTxData(QByteArrayView data) const { WriteData(u"-> ", data); }
  void WriteRxData(QByteArrayView data) const { WriteData(u"<- ", data); }
  void WriteData(QStringView prefix, QByteArrayView data) const;

  // A frame of command `code` whose command bytes start at `data_offset` and whose last
  // `check_bytes` bytes are its check, with its secrets hidden as MaskFrameForLog hides them; an
  // answer's `request` is the command data it replies to. Nothing is masked or formatted while the
  // log is off.
  void WriteTxFrame(uint16_t code, QByteArrayView frame, qsizetype data_offset = 0,
                    qsizetype check_bytes = 0) const;
  void WriteRxFrame(uint16_t code, QByteArrayView frame, qsizetype data_offset = 0, qsizetype check_bytes = 0,
                    QByteArrayView request = {}) const;

 private:
  QString name_;
};

}  // namespace tillon::driver
