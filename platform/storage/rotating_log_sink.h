// A sink of spdlog over a RotatingLogFile, for a module that logs with spdlog: its log is reached
// through the platform's file calls as every other file is. Header only, for the modules that link
// spdlog themselves.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>

#include "platform/storage/rotating_log.h"

namespace tillon {

template <class Mutex>
class RotatingLogSink final : public spdlog::sinks::base_sink<Mutex> {
 public:
  // As RotatingLogFile's. Raises SystemError.
  RotatingLogSink(QStringView path, int64_t most, int kept) : file_(path, most, kept) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t formatted;
    spdlog::sinks::base_sink<Mutex>::formatter_->format(message, formatted);
    file_.Write(QByteArrayView(formatted.data(), static_cast<qsizetype>(formatted.size())));
  }
  void flush_() override {}

 private:
  RotatingLogFile file_;
};

using RotatingLogSinkMt = RotatingLogSink<std::mutex>;

}  // namespace tillon
