// The terminal of the link's fuzz targets: every read takes the next byte of a script, and once
// the script is spent the terminal answers `tail` for at most a fixed number of reads, then stays
// silent. Writes are taken and forgotten.
#pragma once

#include <QByteArray>
#include <optional>

#include "platform/io/stream.h"

namespace tillon::terminals {

class ScriptedTerminal final : public Stream {
 public:
  explicit ScriptedTerminal(QByteArray script, std::optional<char> tail = std::nullopt)
      : script_(std::move(script)), tail_(tail) {}
  void Write(QByteArrayView, Deadline, std::stop_token) override {}
  QByteArray ReadSome(qsizetype, Deadline, std::stop_token) override {
    if (at_ < script_.size()) return script_.mid(at_++, 1);
    if (tail_ && tail_reads_-- > 0) return QByteArray(1, *tail_);
    return {};
  }
  void DiscardInput() override {}
  void Close() override {}

 private:
  QByteArray script_;
  qsizetype at_ = 0;
  std::optional<char> tail_;
  int tail_reads_ = 100000;
};

}  // namespace tillon::terminals
