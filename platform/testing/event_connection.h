// What 1C hands an add-in at Init, as tests play it: it keeps the external events the add-in sends,
// each as "source|message|data", and can refuse them.
#pragma once

#include <QStringList>
#include <atomic>
#include <mutex>

#include "platform/automation/addin.h"
#include "platform/automation/member_table.h"
#include "platform/testing/testing.h"

namespace tillon {

class EventConnection : public Automated<EventConnection>, public IAsyncEvent {
 public:
  static const MemberTable<EventConnection>& Members() {
    static const MemberTable<EventConnection> table{};
    return table;
  }
  HResult SetEventBufferDepth(int depth) override {
    depth_ = depth;
    return hr::kOk;
  }
  HResult ExternalEvent(QStringView source, QStringView message, QStringView data) override {
    const std::lock_guard lock(mutex_);
    events_ << source.toString() + u"|" + message + u"|" + data;
    return refuse_ ? hr::kFail : hr::kOk;
  }
  HResult CleanBuffer() override { return hr::kOk; }

  QStringList Events() {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  // The events once there are `count` of them, or all there are when they do not come in time.
  QStringList Await(qsizetype count) {
    Eventually([&] { return Events().size() >= count; });
    return Events();
  }

  std::atomic<bool> refuse_ = false;  // answers every event with a failure
  int depth_ = 0;                     // the buffer depth the add-in asked for

 private:
  std::mutex mutex_;
  QStringList events_;
};

}  // namespace tillon
