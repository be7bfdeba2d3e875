// How a task tells its transfer to stop wherever libcurl waits: for a reply, for a server that reads
// slowly, for the last reply of an upload or for the answer to a QUIT. Stop ends every connection
// that the transfer's handles hold at once, so that the request under way fails within moments and
// no command goes out on them after it; a connection that a handle would open after the stop is
// refused, and a request asked for after it is not made.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <set>

namespace tillon::swapora {

class TransferStop {
 public:
  // Any thread, any number of times.
  void Stop();
  bool Stopped() const { return stopped_.load(); }

  // Has the connections that `curl` opens from now on ended by Stop. The handle must be cleaned up
  // before this goes.
  void Watch(CURL* curl);

  // For a handle whose socket callbacks do more: notes a socket that libcurl has opened, and
  // answers false, for libcurl to give it up, once stopped.
  bool Admit(curl_socket_t socket);
  // Closes a socket that libcurl gives up. Under the lock, so that Stop never ends a number that
  // the system has handed out again meanwhile.
  void Close(curl_socket_t socket);

 private:
  std::mutex mutex_;
  std::set<curl_socket_t> sockets_;
  std::atomic<bool> stopped_ = false;
};

}  // namespace tillon::swapora
