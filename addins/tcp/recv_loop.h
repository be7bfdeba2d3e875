// The receive thread of one component: every frame that comes becomes the event "StringReceived",
// and the error that ends reception the event "ErrorReceived", unless this side caused it by
// connecting anew or by ending. After an error it waits for the next Connect.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "addins/tcp/event_service.h"
#include "addins/tcp/tcp_client.h"

namespace tillon::tcplet {

class RecvLoop {
 public:
  // Starts the thread.
  RecvLoop(std::shared_ptr<ITcpClient> client, std::shared_ptr<IExternalEventService> events);
  // Joins the thread; the owner has set the stop flag and closed the client first.
  ~RecvLoop();

  // The owner's changes of the two flags, each followed by a wake-up of the thread. An error of a
  // connection that was left for a newer one is never reported.
  void ClearConnected();
  void SetConnected();
  void SetStopped();

  void waitForExit();

 private:
  struct CancelException {};

  void run();
  void waitForConnected();
  void RaiseIfStopped();

  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable condition_;
  bool connected_ = false;
  uint64_t generation_ = 0;  // of the connection that the flag stands for
  std::shared_ptr<ITcpClient> client_;
  std::shared_ptr<IExternalEventService> events_;
  std::jthread thread_;
};

}  // namespace tillon::tcplet
