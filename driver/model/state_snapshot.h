// A copy of a driver state's properties, put back when the snapshot ends, whatever ends it. Each
// plug-in hook, and each of a plug-in's own device queries, takes one of its own: the hooks nest
// (a query inside a hook runs every hook again), so one shared slot would be overwritten by the
// inner hook, and the client's SaveState slot stays the client's alone.
//
// The field structure that Assign puts back is the one read before the snapshot, so the engine's
// mark of which field it describes goes back with it: a mark left from inside the hook would name
// the hook's field over the earlier field's size, and that field would next be read as no bytes.
#pragma once

#include "driver/model/driver_state.h"

namespace tillon::driver {

class TStateSnapshot {
 public:
  explicit TStateSnapshot(TDriverState& state)
      : state_(state),
        struct_known_(state.FIsStructKnown),
        x_table_(state.XTableNumber),
        x_field_(state.XFieldNumber) {
    saved_.Assign(state);
  }
  ~TStateSnapshot() {
    state_.Assign(saved_);
    state_.FIsStructKnown = struct_known_;
    state_.XTableNumber = x_table_;
    state_.XFieldNumber = x_field_;
  }
  TStateSnapshot(const TStateSnapshot&) = delete;
  TStateSnapshot& operator=(const TStateSnapshot&) = delete;

  // The properties as they were when the snapshot was taken.
  const TDriverState& Saved() const { return saved_; }

 private:
  TDriverState& state_;
  TDriverState saved_;
  const bool struct_known_;
  const decltype(TDriverState::XTableNumber) x_table_;
  const decltype(TDriverState::XFieldNumber) x_field_;
};

}  // namespace tillon::driver
