// The texts that a payment module answers with. The manager copies an answer before its next call
// into the module and never frees it, so the module keeps each text until it produces the next one
// of its kind.
#pragma once

#include <QByteArray>
#include <optional>

namespace tillon::payments {

// One kind of answer text. Not thread-safe: a module answers one call at a time.
class AnswerBuffer {
 public:
  // Replaces the text, which stays valid until the next Keep or Clear.
  const char* Keep(QByteArray text) {
    text_ = std::move(text);
    return text_->constData();
  }
  void Clear() { text_.reset(); }
  // Null when there is no text.
  const char* Get() const { return text_ ? text_->constData() : nullptr; }

 private:
  std::optional<QByteArray> text_;
};

}  // namespace tillon::payments
