#include "driver/common/logger.h"

#include "driver/common/bin_utils.h"
#include "platform/core/error.h"

namespace tillon::driver {
namespace {

constexpr qsizetype kBytesPerLine = 20;

}  // namespace

void TLogger::Debug(QStringView message) const {
  if (Enabled()) GlobalLogger().AddLine(TLogFile::Level::kDebug, name_, message);
}

void TLogger::Info(QStringView message) const {
  if (Enabled()) GlobalLogger().AddLine(TLogFile::Level::kInfo, name_, message);
}

void TLogger::Error(QStringView message, const std::exception* error) const {
  if (!Enabled()) return;
  if (!error) return GlobalLogger().AddLine(TLogFile::Level::kError, name_, message);
  GlobalLogger().AddLine(TLogFile::Level::kError, name_,
                         message.toString() + u" (" + ErrorText(*error) + u')');
}

void TLogger::WriteMethodValue(QStringView method_name, QStringView value) const {
  if (Enabled()) Debug(method_name.toString() + u": " + value.toString());
}

void TLogger::WriteSeparator() const {
  if (Enabled()) Info(QString(60, u'-'));
}

void TLogger::WriteData(QStringView prefix, QByteArrayView data) const {
  if (!Enabled()) return;
  if (data.isEmpty()) {
    Debug(prefix);
    return;
  }
  for (qsizetype start = 0; start < data.size(); start += kBytesPerLine) {
    Debug(prefix.toString() + StrToHex(data.sliced(start, std::min(kBytesPerLine, data.size() - start))));
  }
}

void TLogger::WriteTxFrame(uint16_t code, QByteArrayView frame, qsizetype data_offset,
                           qsizetype check_bytes) const {
  if (Enabled()) WriteTxData(MaskFrameForLog(code, frame, FrameDirection::kSent, data_offset, check_bytes));
}

void TLogger::WriteRxFrame(uint16_t code, QByteArrayView frame, qsizetype data_offset, qsizetype check_bytes,
                           QByteArrayView request) const {
  if (Enabled())
    WriteRxData(MaskFrameForLog(code, frame, FrameDirection::kReceived, data_offset, check_bytes, request));
}

}  // namespace tillon::driver
