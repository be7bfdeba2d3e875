// The payment client that a bridge hands every call to. The client lives outside the system, in a
// shared library beside the bridge, and speaks this C interface of three exports:
//
//   void* ProcessingClientCreate(void);
//       The one client object of the library: made on the first call, the same on every later one.
//   int32_t ProcessingClientInvoke(void* client, const char* member, const char* argument,
//                                  int32_t* result, char** answer);
//       Runs the client's member ("Init", "Done", "Pay", "PrePay", "GetMaxPayAmountOnCheck",
//       "CorrectDiscountCard", "CloseDay", "GetDiscountCardInfo", "ShowProperties") on `argument`, a
//       JSON object (UTF-8) whose keys are the members of the argument record (InitErrorInfo,
//       PayInfo or DiscountCardInfo; "{}" when the member takes none). Answers 0 when the member
//       returned, with `*result` its result (a Boolean as 0 or 1) and `*answer` the argument record as
//       the member left it; any other value when the member raised, with `*answer` the exception's
//       full text. A member missing from an answer has its default: 0, or null for a text.
//   void ProcessingClientFree(char* answer);
//
// Texts are UTF-8, numbers 32-bit, and the birthday "ClientBirhday" is a file time: 100-nanosecond
// intervals since 01.01.1601 UTC.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace tillon::bridges {

using Json = nlohmann::ordered_json;

// A failure in the client or in reaching it, with the exception's full text.
class ClientException : public std::runtime_error {
 public:
  explicit ClientException(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString Text() const { return QString::fromUtf8(what()); }
};

class ClientLibrary {
 public:
  // Loads the library at `path`. Raises ClientException when it is missing or no client.
  explicit ClientLibrary(const QString& path);

  void* Create() const;
  // `member` on `argument`, which holds the member's answer afterwards; gives the result. Raises
  // ClientException with what the member raised.
  int32_t Invoke(void* client, const char* member, Json& argument) const;

 private:
  using CreateFunction = void*();
  using InvokeFunction = int32_t(void*, const char*, const char*, int32_t*, char**);
  using FreeFunction = void(char*);

  CreateFunction* create_ = nullptr;
  InvokeFunction* invoke_ = nullptr;
  FreeFunction* free_ = nullptr;
};

}  // namespace tillon::bridges
