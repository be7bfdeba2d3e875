// A stand object with some of its members answered by the test: what a configuration of its own
// would do differently (the configuration's own functions, a form's other answers). Every other
// member goes to the object itself.
#pragma once

#include <functional>
#include <map>

#include "platform/automation/dispatch.h"
#include "platform/core/text.h"

namespace tillon::onec {

class Overrides final : public Dispatch {
 public:
  using Function = std::function<Variant(Args)>;

  explicit Overrides(Variant object) : object_(std::move(object)) {}
  void Add(const QString& name, Function function) { own_[name.toLower()] = std::move(function); }

  std::optional<DispId> FindMember(QStringView name) override {
    const auto it = own_.find(name.toString().toLower());
    if (it != own_.end()) return kOwn - static_cast<DispId>(std::distance(own_.begin(), it));
    return object_.As<Dispatch>()->FindMember(name);
  }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    if (id <= kOwn) return std::next(own_.begin(), kOwn - id)->second(args);
    return object_.As<Dispatch>()->Invoke(id, kind, args);
  }

 private:
  // Below every member id that the stand gives.
  static constexpr DispId kOwn = -1000;
  Variant object_;
  std::map<QString, Function> own_;
};

}  // namespace tillon::onec
