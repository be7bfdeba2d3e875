// A copy of a driver state's properties, put back when the snapshot ends, whatever ends it. Each
// plug-in hook, and each of a plug-in's own device queries, takes one of its own: the hooks nest
// (a query inside a hook runs every hook again), so one shared slot would be overwritten by the
// inner hook, and the client's SaveState slot stays the client's alone.
#pragma once

#include "driver/model/driver_state.h"

namespace tillon::driver {

class TStateSnapshot {
 public:
  explicit TStateSnapshot(TDriverState& state) : state_(state) { saved_.Assign(state); }
  ~TStateSnapshot() { state_.Assign(saved_); }
  TStateSnapshot(const TStateSnapshot&) = delete;
  TStateSnapshot& operator=(const TStateSnapshot&) = delete;

  // The properties as they were when the snapshot was taken.
  const TDriverState& Saved() const { return saved_; }

 private:
  TDriverState& state_;
  TDriverState saved_;
};

}  // namespace tillon::driver
