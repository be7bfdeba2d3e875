#include "addins/exchange/transfer_stop.h"

#include "platform/io/descriptor.h"
#include "platform/io/tcp.h"

namespace tillon::swapora {
namespace {

int AdmitSocket(void* state, curl_socket_t socket, curlsocktype purpose) {
  // An FTP data connection that the server made to us is closed by libcurl without the close
  // callback: its number is not kept, and a stop reaches that transfer through its control
  // connection and the progress callback instead.
  if (purpose == CURLSOCKTYPE_ACCEPT) {
    return static_cast<TransferStop*>(state)->Stopped() ? CURL_SOCKOPT_ERROR : CURL_SOCKOPT_OK;
  }
  return static_cast<TransferStop*>(state)->Admit(socket) ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
}

int CloseSocket(void* state, curl_socket_t socket) {
  static_cast<TransferStop*>(state)->Close(socket);
  return 0;
}

}  // namespace

void TransferStop::Stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  for (const curl_socket_t socket : sockets_) EndConnection(socket);
}

void TransferStop::Watch(CURL* curl) {
  if (!curl) return;
  curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, AdmitSocket);
  curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
}

bool TransferStop::Admit(curl_socket_t socket) {
  const std::lock_guard lock(mutex_);
  if (stopped_) return false;
  sockets_.insert(socket);
  return true;
}

void TransferStop::Close(curl_socket_t socket) {
  const std::lock_guard lock(mutex_);
  sockets_.erase(socket);
  const Descriptor closing(socket);
}

}  // namespace tillon::swapora
