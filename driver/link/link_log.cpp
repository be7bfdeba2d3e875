#include "driver/link/link_log.h"

#include <atomic>

#include "platform/core/bytes.h"

namespace tillon::driver {
namespace {

std::atomic<LinkLogSink*> g_sink{nullptr};

}  // namespace

LinkLogSink* SetLinkLogSink(LinkLogSink* sink) { return g_sink.exchange(sink); }

QByteArray MaskCommandForLog(const QByteArray& data) {
  // The device authorisation command carries its key after the two code bytes.
  if (data.startsWith("\xFE\xE9")) return data.left(2);
  return data;
}

bool LinkLogger::Enabled() const {
  LinkLogSink* sink = g_sink.load();
  return sink && sink->Enabled();
}

void LinkLogger::Write(LinkLogLevel level, QStringView text) const {
  LinkLogSink* sink = g_sink.load();
  if (sink && sink->Enabled()) sink->Write(level, name_, text);
}

void LinkLogger::Debug(const std::function<QString()>& make) const {
  if (Enabled()) Write(LinkLogLevel::kDebug, make());
}

void LinkLogger::Error(const std::function<QString()>& make) const {
  if (Enabled()) Write(LinkLogLevel::kError, make());
}

void LinkLogger::WriteData(QStringView prefix, const QByteArray& data) const {
  if (!Enabled()) return;
  if (data.isEmpty()) {
    Write(LinkLogLevel::kDebug, prefix);
    return;
  }
  for (qsizetype at = 0; at < data.size(); at += 20)
    Write(LinkLogLevel::kDebug,
          prefix.toString() +
              ToHex(QByteArrayView(data).sliced(at, std::min<qsizetype>(20, data.size() - at)), ' '));
}

void LinkLogger::WriteSeparator() const { Info(QString(60, u'-')); }

}  // namespace tillon::driver
