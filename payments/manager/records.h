// The module records, built from the exchange fields for one call and read back after it. What
// each version's records hold is data: a table of fields per record kind and a table of layout
// sizes per version, both taken from the interface header.
#pragma once

#include <QByteArray>
#include <deque>
#include <memory>
#include <optional>

#include "payments/manager/exchange_fields.h"

namespace tillon::tendora {

enum class RecordKind { kPay, kServicePay, kGiftCard, kDiscountCard, kConnection };

// The size of a kind's record at a protocol version; nothing when the version has none. Raises
// EKorvelException 1013 for a version above the highest.
std::optional<size_t> RecordSize(RecordKind kind, int version);

// The size of the capability block that a module of the version provides.
size_t CapabilityBlockSize(int version);

// One record for one module call: exactly the version's size, filled from the fields, with the
// ANSI copies of the texts it sends. The module's own texts left in it are never freed here.
class ModuleRecord {
 public:
  // Raises EKorvelException 1006, 1022 or 1025 when the version has no record of the kind.
  ModuleRecord(RecordKind kind, int version, TTrovinFields& fields);
  ModuleRecord(const ModuleRecord&) = delete;
  ModuleRecord& operator=(const ModuleRecord&) = delete;

  void* Data() { return data_.get(); }
  size_t Size() const { return size_; }

  // Copies the module's answer into the fields; what the record does not carry stays.
  void PutAnswer(TTrovinFields& fields) const;

 private:
  const char* Copy(const QString& text);

  RecordKind kind_;
  size_t size_;
  std::unique_ptr<std::byte[]> data_;
  std::deque<QByteArray> copies_;
};

// The ANSI form of a text, or nothing for an empty one.
std::optional<QByteArray> WideStrToPChar(const QString& text);
// An answer text: null reads as empty.
QString PCharToWideStr(const char* text);

}  // namespace tillon::tendora
