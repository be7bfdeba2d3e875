// The authorisation library "AuthLibIso.dll" that lies beside Authora, loaded by Authora itself.
// A request is a table of 128 texts: 0 the message type, k the data element k + 1. The library is
// initialised with its configuration file and finished around every operation.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "platform/io/library.h"

namespace tillon::authora {

inline constexpr QStringView kLibraryFileName = u"AuthLibIso.dll";

using RequestElements = std::array<QByteArray, 128>;

// The library's results that the module tells apart.
inline constexpr int kLibraryAccepted = 0;
inline constexpr int kNoAnswerYet = 7;
inline constexpr int kInitUnhandledException = 3;
inline constexpr int kInitCommunicationFailure = 4;

class AuthLibrary {
 public:
  using InitFunction = int(const char* configuration);
  using DeInitFunction = int();
  using SendFunction = int(char** request);
  using WaitFunction = int(char*** answer);

  // Loads the file as the manager loads a module, since its code runs as the till, root included:
  // the very file looked at, and only one that no other account may change. Raises LibraryError
  // when the file does not load, UntrustedFileError when it is refused.
  explicit AuthLibrary(const QString& path);
  // False when an entry point is missing.
  bool Bound() const { return init_ && deinit_ && has_ext_code_ && send_ && wait_; }

  // Raises nothing; what the library raises is the caller's to catch.
  int Initialise(const QByteArray& configuration) const { return init_(configuration.constData()); }
  void Finish() const { deinit_(); }
  int Send(const RequestElements& request) const;
  // Polls once. With kLibraryAccepted the answer's texts are copied into `answer` and its table is
  // freed; an accepted poll with no table gives kNoTable.
  int Poll(std::array<QByteArray, 128>& answer) const;
  static constexpr int kNoTable = -1;

 private:
  SharedLibrary library_;
  InitFunction* init_;
  DeInitFunction* deinit_;
  bool has_ext_code_;
  SendFunction* send_;
  WaitFunction* wait_;
};

}  // namespace tillon::authora
