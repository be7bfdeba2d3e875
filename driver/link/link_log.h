// How the link writes the driver's log: through TLogger, formatting nothing while the log is off,
// and with the secrets of logged frames masked by command (frame_masking.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "driver/common/logger.h"

namespace tillon::driver {

// The command data `data` as the log may show it.
QByteArray MaskCommandForLog(const QByteArray& data);
// The answer data `data` (code, error byte, fields) to the command data `request` as the log may
// show it.
QByteArray MaskAnswerForLog(const QByteArray& data, const QByteArray& request);

class LinkLogger {
 public:
  explicit LinkLogger(QString name) : logger_(std::move(name)) {}

  static bool Enabled() { return TLogger::Enabled(); }
  void Debug(QStringView text) const { logger_.Debug(text); }
  void Debug(std::initializer_list<QStringView> parts) const { logger_.Debug(parts); }
  void Info(QStringView text) const { logger_.Info(text); }
  void Error(QStringView text) const { logger_.Error(text); }
  // The text is made only when the log is on.
  void Debug(const std::function<QString()>& make) const {
    if (Enabled()) logger_.Debug(make());
  }
  void Error(const std::function<QString()>& make) const {
    if (Enabled()) logger_.Error(make());
  }

  void WriteTxData(QByteArrayView data) const { logger_.WriteTxData(data); }
  void WriteRxData(QByteArrayView data) const { logger_.WriteRxData(data); }
  // A frame whose command data start at `data_offset` and run to its end, or to the
  // `check_bytes` bytes of its check, masked; an answer as the reply to the command data `request`.
  void WriteTxFrame(QByteArrayView frame, qsizetype data_offset, qsizetype check_bytes) const {
    if (Enabled())
      logger_.WriteTxFrame(CommandCodeOf(frame.sliced(std::min(data_offset, frame.size()))), frame,
                           data_offset, check_bytes);
  }
  void WriteRxFrame(QByteArrayView frame, qsizetype data_offset, qsizetype check_bytes,
                    QByteArrayView request) const {
    if (Enabled())
      logger_.WriteRxFrame(CommandCodeOf(frame.sliced(std::min(data_offset, frame.size()))), frame,
                           data_offset, check_bytes, request);
  }
  void WriteSeparator() const { logger_.WriteSeparator(); }

 private:
  TLogger logger_;
};

}  // namespace tillon::driver
