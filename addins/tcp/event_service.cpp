/*
 * Passes events to the platform through its connection pointer, with one mutex around the two
 * pointers and the closed flag. The setters fill in the pointers, and send() turns the three texts
 * into blocks of the platform's memory manager and hands them over. close() ends this for good,
 * since nothing here resets the closed flag.
 */
#include "addins/tcp/event_service.h"

#include "addins/tcp/errors.h"
#include "addins/tcp/log.h"
#include "addins/tcp/strings_1c.h"
#include "platform/core/scope_guard.h"

namespace tillon::tcplet {

void ExternalEventService::setConnection1C(native::IAddInDefBaseEx* connection) {
  // The pointer is copied under the lock, but the platform is called after the lock is released,
  // so a call back into this service would not block on the mutex.
  native::IAddInDefBaseEx* const held = [&] {
    const std::lock_guard lock(mutex_);
    _connection = connection;
    return _connection;
  }();
  if (!held) return;
  const bool result = held->SetEventBufferDepth(1000);
  TCPLET_LOG(debug, "SetEventBufferDepth(): {} result={}", 1000, result);
}

void ExternalEventService::setMemoryManager(native::IMemoryManager* memory) {
  const std::lock_guard lock(mutex_);
  _memory = memory;
}

void ExternalEventService::close() {
  const std::lock_guard lock(mutex_);
  _closed = true;
  _connection = nullptr;
}

void ExternalEventService::send(const ExternalEvent& event) {
  // Held across ExternalEvent too, so close() cannot null _connection between the checks below and
  // its use.
  const std::lock_guard lock(mutex_);
  if (_closed) {
    if (event.logged)
      TCPLET_LOG(debug, "[EV] after Done, dropped: src='{}' name='{}'", event.source, event.name);
    return;
  }
  RequireNonZero(_connection, "_connection");
  RequireNonZero(_memory, "_memory");
  // All null at first: if the second conversion raises, the guard frees the first text and skips
  // the others.
  native::WChar* texts[3] = {};
  // The platform copies the texts of an event, so they go back to it once it has them.
  const ScopeGuard release([&] {
    for (native::WChar*& text : texts) {
      if (text) _memory->FreeMemory(reinterpret_cast<void**>(&text));
    }
  });
  texts[0] = Strings1C::allocateExportWStr(*_memory, event.source);
  texts[1] = Strings1C::allocateExportWStr(*_memory, event.name);
  texts[2] = Strings1C::allocateExportWStr(*_memory, event.data);
  if (event.logged)
    TCPLET_LOG(debug, "[EV] src='{}' name='{}' data='{}'", event.source, event.name, event.data);
  if (!_connection->ExternalEvent(texts[0], texts[1], texts[2]) && event.logged) {
    TCPLET_LOG(err, "External event registration failed");
  }
}

}  // namespace tillon::tcplet
