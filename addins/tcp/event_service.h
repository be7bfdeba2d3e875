// Hands external events to the platform, one at a time, from any thread.
#pragma once

#include <mutex>
#include <string>

#include "platform/automation/native_api.h"

namespace tillon::tcplet {

// Texts are UTF-8. `logged`: the event, and a refusal of it, go into the log.
struct ExternalEvent {
  std::string source;
  std::string name;
  std::string data;
  bool logged = true;
};

class IExternalEventService {
 public:
  virtual ~IExternalEventService() = default;
  virtual void setConnection1C(native::IAddInDefBaseEx* connection) = 0;
  virtual void setMemoryManager(native::IMemoryManager* memory) = 0;
  // Raises ZeroValueEx before the platform has handed over both, and std::range_error for a text that
  // is not UTF-8. A refusal by the platform only shows in the log: the event is lost.
  virtual void send(const ExternalEvent& event) = 0;
  // The platform's Done: waits for an event being handed over, and every later one is dropped, so
  // that none reaches a platform that has said Done.
  virtual void close() = 0;
};

class ExternalEventService final : public IExternalEventService {
 public:
  void setConnection1C(native::IAddInDefBaseEx* connection) override;
  void setMemoryManager(native::IMemoryManager* memory) override;
  void send(const ExternalEvent& event) override;
  void close() override;

 private:
  std::mutex mutex_;
  bool _closed = false;
  native::IAddInDefBaseEx* _connection = nullptr;
  native::IMemoryManager* _memory = nullptr;
};

}  // namespace tillon::tcplet
