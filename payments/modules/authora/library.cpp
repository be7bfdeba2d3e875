#include "payments/modules/authora/library.h"

#include <cstdlib>

namespace tillon::authora {

AuthLibrary::AuthLibrary(const QString& path)
    : library_(LoadOwnLibrary(path)),
      init_(library_.Find<InitFunction>("InitAuthLibIso")),
      deinit_(library_.Find<DeInitFunction>("DeInitAuthLibIso")),
      // Required to be there, never called.
      has_ext_code_(library_.Find<void()>("GetExtCodeAuthLibIso") != nullptr),
      send_(library_.Find<SendFunction>("SendReqIso")),
      wait_(library_.Find<WaitFunction>("WaitResponseIso")) {}

int AuthLibrary::Send(const RequestElements& request) const {
  std::array<char*, 128> table{};
  std::array<QByteArray, 128> texts = request;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i].isEmpty()) table[i] = texts[i].data();
  }
  return send_(table.data());
}

int AuthLibrary::Poll(std::array<QByteArray, 128>& answer) const {
  char** table = nullptr;
  const int status = wait_(&table);
  if (status != kLibraryAccepted) return status;
  if (!table) return kNoTable;
  for (size_t i = 0; i < answer.size(); ++i) answer[i] = table[i] ? QByteArray(table[i]) : QByteArray();
  // The table block is ours to free, from the C heap that the library shares; its texts are not.
  std::free(table);  // NOLINT(cppcoreguidelines-no-malloc)
  return kLibraryAccepted;
}

}  // namespace tillon::authora
