/*
 * Runs one thread that waits for a connection, receives from it until an error, and waits again.
 * The owner's calls change the flags under the mutex and wake the thread, while run() sits in
 * receive() without the lock. Setting a flag does not interrupt that read: the client must be
 * closed as well.
 */
#include "addins/tcp/recv_loop.h"

#include "addins/tcp/log.h"
#include "platform/io/stream.h"

namespace tillon::tcplet {

// thread_ is the last member declared, so everything run() uses is built before it starts.
RecvLoop::RecvLoop(std::shared_ptr<ITcpClient> client, std::shared_ptr<IExternalEventService> events)
    : client_(std::move(client)), events_(std::move(events)), thread_([this] { run(); }) {}

RecvLoop::~RecvLoop() {
  SetStopped();
  if (thread_.joinable()) thread_.join();
}

void RecvLoop::ClearConnected() {
  {
    const std::lock_guard lock(mutex_);
    connected_ = false;
  }
  condition_.notify_one();
}

void RecvLoop::SetConnected() {
  {
    const std::lock_guard lock(mutex_);
    connected_ = true;
    ++generation_;
  }
  condition_.notify_one();
}

void RecvLoop::SetStopped() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  condition_.notify_one();
}

void RecvLoop::waitForExit() {
  TCPLET_LOG(debug, "Joining recv thread...");
  // Both this and the destructor may join: whichever comes second finds the thread no longer
  // joinable.
  if (thread_.joinable()) thread_.join();
  TCPLET_LOG(debug, "Recv thread exited");
}

void RecvLoop::waitForConnected() {
  TCPLET_LOG(debug, "Waiting for connected...");
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so a SetConnected that came earlier is not missed. A
  // stop also ends the wait, and the caller finds that out through RaiseIfStopped.
  condition_.wait(lock, [&] { return connected_ || stop_; });
}

void RecvLoop::RaiseIfStopped() {
  const std::lock_guard lock(mutex_);
  // Unwinds run() to its outer handler, where an ordinary stop ends the thread without an error
  // line.
  if (stop_) throw CancelException();
}

void RecvLoop::run() {
  try {
    waitForConnected();
    TCPLET_LOG(debug, "Entering recv loop");
    for (;;) {
      RaiseIfStopped();
      uint64_t generation = 0;
      {
        const std::lock_guard lock(mutex_);
        // Noted before receive(), so that an error can be matched to the connection it came from.
        generation = generation_;
      }
      try {
        const std::string payload = client_->receive();
        events_->send({.source = "Tcplet", .name = "StringReceived", .data = payload});
      } catch (const StoppedError&) {
        // This side closed the connection, to connect anew or to end: no event, and the flag
        // already belongs to what comes next.
        RaiseIfStopped();
        waitForConnected();
      } catch (const std::exception& error) {
        TCPLET_LOG(err, "{}", error.what());
        bool was_connected = false;
        {
          const std::lock_guard lock(mutex_);
          // If the thread noted 1 and a new SetConnected has made it 2, the error belongs to the
          // old connection: connected_ stays true, no event goes out and the wait below returns at
          // once.
          if (generation == generation_) was_connected = std::exchange(connected_, false);
        }
        RaiseIfStopped();
        if (was_connected) events_->send({.source = "Tcplet", .name = "ErrorReceived", .data = error.what()});
        waitForConnected();
      }
    }
  } catch (const CancelException&) {
  } catch (const std::exception& error) {
    TCPLET_LOG(err, "Recv exception: {}", error.what());
  } catch (...) {
    TCPLET_LOG(err, "Recv unknown exception");
  }
  TCPLET_LOG(debug, "Exiting from recv loop");
}

}  // namespace tillon::tcplet
