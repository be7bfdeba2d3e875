// A stand object with some of its members answered by the test: what a configuration of its own
// would do differently (the configuration's own functions, a form's other answers). Every other
// member goes to the object itself. And the connection that hands such a global context to the
// component.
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

// A connection as 1C passes it to an add-in, whose AppDispatch is `global`: the stand's global
// context as the overrides change it.
class ConnectionTo final : public Dispatch {
 public:
  explicit ConnectionTo(ObjectPtr global) : global_(std::move(global)) {}
  std::optional<DispId> FindMember(QStringView name) override {
    return SameText(name, u"AppDispatch") ? std::optional<DispId>(1) : std::nullopt;
  }

 protected:
  CallResult DoInvoke(DispId, InvokeKind, Args) override { return Variant(global_); }

 private:
  ObjectPtr global_;
};

}  // namespace tillon::onec
