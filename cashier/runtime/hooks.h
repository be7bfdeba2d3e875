// The configuration's handlers that may take over or correct a compiled procedure.
//
//   bool ProcessGoodSet_бул(Value& form, QString& code) {
//     const HookName before{u"ProtectedModules.ProcessGoodSet.ПредОбработка"};
//     if (auto taken = PreProcess(FindHook(before, ByRef(form)), ByRef(form), ByRef(code)))
//       return FromValue<bool>(*taken);
//     bool done = ...;  // the body
//     const HookName after{u"ProtectedModules.ProcessGoodSet.ПостОбработка"};
//     return PostProcess(FindHook(after, ByRef(form)), done, ByRef(form), ByRef(code));
//   }
//
// A handler is asked for at every call and never kept, so one registered or removed in 1C counts
// from the next call on. What asking for it or running it raises travels on like any 1C failure.
#pragma once

#include <optional>

#include "cashier/runtime/library.h"

namespace tillon::cashier {

// A hook point: "ProtectedModules.<procedure>.ПредОбработка" and the like. The handler's method is
// the hook's name in lower case with every "." as "_", unless `method` names it.
struct HookName {
  QStringView hook;
  QStringView method = {};

  QString Method() const;
};

// What the configuration registered for one hook point.
class HookHandler {
 public:
  explicit HookHandler(Value handler, QString method)
      : handler_(std::move(handler)), method_(std::move(method)) {}

  // Calls the handler's method.
  template <class... Arguments>
  Value Run(Arguments&&... arguments) const {
    return handler_.Call(method_, std::forward<Arguments>(arguments)...);
  }
  // _результатвызова: the result computed so far.
  void SetResult(const Value& result) const;
  // _отказ: the handler's answer replaces the body or its result.
  bool Refused() const;

 private:
  Value handler_;
  QString method_;
};

// The common object through which the configuration's handlers are found. Not tested for: a
// configuration without it fails the call.
Value LogicalModules();

// The handler of a hook point, or nothing. `context` follows the hook's name in the request: as a
// rule the procedure's form or check context, by reference.
template <class... Context>
std::optional<HookHandler> FindHook(const HookName& name, Context&&... context) {
  const Value handler =
      LogicalModules().Call(u"получитьобработчик", name.hook, std::forward<Context>(context)...);
  if (handler.IsEmpty()) return std::nullopt;
  return HookHandler(handler, name.Method());
}

// Before the body. When the handler refuses, its method's answer is what the procedure gives and
// the body is skipped; otherwise nothing, and the body runs with what the handler left in the
// arguments passed by reference.
template <class... Arguments>
std::optional<Value> PreProcess(const std::optional<HookHandler>& handler, Arguments&&... arguments) {
  if (!handler) return std::nullopt;
  Value answer = handler->Run(std::forward<Arguments>(arguments)...);
  if (handler->Refused()) return answer;
  return std::nullopt;
}

// The same, for the procedures that hand the handler their result so far (Empty at this point).
template <class... Arguments>
std::optional<Value> PreProcessWithResult(const std::optional<HookHandler>& handler, const Value& result,
                                          Arguments&&... arguments) {
  if (!handler) return std::nullopt;
  handler->SetResult(result);
  return PreProcess(handler, std::forward<Arguments>(arguments)...);
}

// After the body of a function: the handler sees the result and, when it refuses, its method's
// answer, converted to the result's type, is returned instead.
template <class Result, class... Arguments>
Result PostProcess(const std::optional<HookHandler>& handler, Result result, Arguments&&... arguments) {
  if (!handler) return result;
  handler->SetResult(Value(result));
  const Value answer = handler->Run(std::forward<Arguments>(arguments)...);
  if (handler->Refused()) return FromValue<Result>(answer);
  return result;
}

// After the body of a procedure: the method runs and its answer is ignored.
template <class... Arguments>
void PostProcessProcedure(const std::optional<HookHandler>& handler, Arguments&&... arguments) {
  if (handler) handler->Run(std::forward<Arguments>(arguments)...);
}

}  // namespace tillon::cashier
