// Members as rows. One row serves dispatch, type information and the 1C lists:
//
//   class Drawer : public Automated<Drawer> {
//    public:
//     static const MemberTable<Drawer>& Members() {
//       using Row = Member<Drawer>;
//       static const MemberTable<Drawer> table{
//           Row::Property(1, u"Cash", u"Наличные", &Drawer::cash_),
//           Row::ReadOnly(2, u"IsOpen", u"Открыт", &Drawer::IsOpen),
//           Row::Method(3, u"Open", u"Открыть", &Drawer::Open),
//       };
//       return table;
//     }
//
// A row binds a field, a member function or a lambda without captures whose first parameter is the
// object. Parameter and result types are those of Variant::To. A parameter `T&` is passed by
// reference, a `std::optional<T>` may be left out, and a lone `Args` takes the list as it came.
// A result of type CallResult lets the member choose its status.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <tuple>

#include "platform/automation/dispatch.h"

namespace tillon {
namespace detail {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// How one parameter is declared, read from the arguments and written back to them.
template <class Declared>
struct Parameter {
  using Value = std::remove_cvref_t<Declared>;
  static constexpr bool kOut = std::is_same_v<Declared, Value&>;

  static constexpr ParamInfo Info() {
    if constexpr (kIsOptional<Value>) {
      return {VarTypeOf<typename Value::value_type>(), kOut, true};
    } else {
      return {VarTypeOf<Value>(), kOut, false};
    }
  }
  static Value Read(Args args, size_t index) {
    if constexpr (kIsOptional<Value>) {
      if (index >= args.size() || args[index].IsOmitted()) return std::nullopt;
      return args[index].To<typename Value::value_type>();
    } else {
      return args[index].To<Value>();
    }
  }
  static void Write(const Value& value, Args args, size_t index) {
    if constexpr (kOut && kIsOptional<Value>) {
      if (value && index < args.size()) args[index] = Variant(*value);
    } else if constexpr (kOut) {
      args[index] = Variant(value);
    }
  }
};

// hr::kOk when the arguments fit the parameters in number.
HResult CheckArgumentCount(std::span<const ParamInfo> params, Args args);

template <class Action>
CallResult ResultOf(Action&& action) {
  using Result = decltype(action());
  if constexpr (std::is_void_v<Result>) {
    action();
    return {};
  } else if constexpr (std::is_same_v<Result, CallResult>) {
    return action();
  } else {
    return Variant(action());
  }
}

template <class Result, class... Declared>
struct Shape {
  static constexpr VarType kType = VarTypeOf<std::remove_cvref_t<Result>>();
  static constexpr std::array<ParamInfo, sizeof...(Declared)> kParams{Parameter<Declared>::Info()...};

  template <class Callable, class T>
  static CallResult Run(const Callable& callable, T& self, Args args) {
    if (const HResult status = CheckArgumentCount(kParams, args); Failed(status)) {
      return CallResult::Refused(status);
    }
    return [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
      std::optional<std::tuple<typename Parameter<Declared>::Value...>> values;
      try {
        values =
            std::tuple<typename Parameter<Declared>::Value...>{Parameter<Declared>::Read(args, kIndex)...};
      } catch (const AutomationError& error) {
        return CallResult::Refused(error.Code(), error.Message());
      }
      CallResult result = ResultOf(
          [&]() -> decltype(auto) { return std::invoke(callable, self, std::get<kIndex>(*values)...); });
      (Parameter<Declared>::Write(std::get<kIndex>(*values), args, kIndex), ...);
      return result;
    }
    (std::index_sequence_for<Declared...>());
  }
};

template <class Result>
struct Shape<Result, Args> {
  static constexpr VarType kType = VarTypeOf<std::remove_cvref_t<Result>>();
  static constexpr std::array<ParamInfo, 0> kParams{};

  template <class Callable, class T>
  static CallResult Run(const Callable& callable, T& self, Args args) {
    return ResultOf([&]() -> decltype(auto) { return std::invoke(callable, self, args); });
  }
};

// The Shape of a callable, the object's own parameter aside.
template <class R, class C>
Shape<R> ShapeOf(R C::*) requires std::is_object_v<R>;
template <class R, class C, class... P>
Shape<R, P...> ShapeOf(R (C::*)(P...));
template <class R, class C, class... P>
Shape<R, P...> ShapeOf(R (C::*)(P...) const);
template <class R, class Self, class... P>
Shape<R, P...> ShapeOf(R (*)(Self, P...));

// A lambda as a plain function, so that rows of one signature share their code.
template <class Callable>
auto Plain(Callable callable) {
  if constexpr (std::is_class_v<Callable>) {
    return +callable;
  } else {
    return callable;
  }
}

// A callable with its type erased. Trivial to copy and destroy, which keeps a table of a thousand
// rows quick to compile.
template <class T>
class Binding {
 public:
  template <class Callable>
  static Binding Calling(Callable callable) {
    return Binding(callable, [](const void* stored, T& self, Args args) {
      return decltype(ShapeOf(callable))::Run(Load<Callable>(stored), self, args);
    });
  }
  template <class Field, class Owner>
  static Binding Assigning(Field Owner::*field) {
    return Binding(field, [](const void* stored, T& self, Args args) {
      const auto assign = [&](T& object, const Field& value) {
        object.*Load<Field Owner::*>(stored) = value;
      };
      return Shape<void, const Field&>::Run(assign, self, args);
    });
  }

  Binding() = default;
  explicit operator bool() const { return run_ != nullptr; }
  CallResult operator()(T& self, Args args) const { return run_(stored_, self, args); }

 private:
  using Runner = CallResult (*)(const void* stored, T& self, Args args);

  template <class Callable>
  Binding(Callable callable, Runner run) : run_(run) {
    static_assert(sizeof(Callable) <= sizeof(stored_) && std::is_trivially_copyable_v<Callable>);
    std::memcpy(stored_, &callable, sizeof(Callable));
  }
  template <class Callable>
  static Callable Load(const void* stored) {
    Callable callable;
    std::memcpy(&callable, stored, sizeof(Callable));
    return callable;
  }

  Runner run_ = nullptr;
  unsigned char stored_[2 * sizeof(void*)] = {};
};

}  // namespace detail

template <class T>
class Member {
 public:
  template <class Callable>
  static Member Method(DispId id, QStringView name, QStringView russian_name, Callable callable) {
    Member row = Reading(id, name, russian_name, detail::Plain(callable));
    row.info_.is_method = true;
    return row;
  }
  template <class Getter>
  static Member ReadOnly(DispId id, QStringView name, QStringView russian_name, Getter getter) {
    Member row = Reading(id, name, russian_name, detail::Plain(getter));
    row.info_.readable = true;
    return row;
  }
  template <class Field, class Owner>
  static Member Property(DispId id, QStringView name, QStringView russian_name, Field Owner::*field) {
    return Property(id, name, russian_name, field, field);
  }
  // The getter and the setter may each be a field.
  template <class Getter, class Setter>
  static Member Property(DispId id, QStringView name, QStringView russian_name, Getter getter,
                         Setter setter) {
    Member row = ReadOnly(id, name, russian_name, getter);
    row.info_.writable = true;
    if constexpr (std::is_member_object_pointer_v<Setter>) {
      row.put_ = Binding::Assigning(setter);
    } else {
      row.put_ = Binding::Calling(detail::Plain(setter));
    }
    return row;
  }

  Member Secret() const {
    return With([](MemberInfo& info) { info.secret = true; });
  }
  Member WriteOnly() const {
    return With([](MemberInfo& info) { info.readable = false; });
  }
  Member Tagged(uint32_t tags) const {
    return With([&](MemberInfo& info) { info.tags |= tags; });
  }
  // Declares another type than the C++ one.
  Member Typed(VarType type) const {
    return With([&](MemberInfo& info) { info.type = type; });
  }

  const MemberInfo& Info() const { return info_; }

  // Raises what the member raises.
  CallResult Invoke(T& self, InvokeKind kind, Args args) const {
    if (kind == InvokeKind::kPut ? !info_.writable : !(info_.is_method || info_.readable)) {
      return CallResult::Refused(hr::kMemberNotFound);
    }
    return (kind == InvokeKind::kPut ? put_ : call_)(self, args);
  }

 private:
  using Binding = detail::Binding<T>;

  template <class Callable>
  static Member Reading(DispId id, QStringView name, QStringView russian_name, Callable callable) {
    using Shape = decltype(detail::ShapeOf(callable));
    Member row;
    row.info_ = {
        .id = id, .name = name, .russian_name = russian_name, .type = Shape::kType, .params = Shape::kParams};
    row.call_ = Binding::Calling(callable);
    return row;
  }
  template <class Change>
  Member With(Change change) const {
    Member row = *this;
    change(row.info_);
    return row;
  }

  MemberInfo info_;
  Binding call_;
  Binding put_;
};

template <class T>
class MemberTable : public TypeInfo {
 public:
  MemberTable(std::initializer_list<Member<T>> rows) : MemberTable(std::vector<Member<T>>(rows)) {}
  explicit MemberTable(std::vector<Member<T>> rows) : TypeInfo(InfoOf(rows)), rows_(std::move(rows)) {}

  // Raises what the member raises.
  CallResult Invoke(T& self, DispId id, InvokeKind kind, Args args) const {
    const MemberInfo* member = Find(id);
    if (!member) return CallResult::Refused(hr::kMemberNotFound);
    return rows_[IndexOf(*member)].Invoke(self, kind, args);
  }

 private:
  static std::vector<MemberInfo> InfoOf(const std::vector<Member<T>>& rows) {
    std::vector<MemberInfo> members;
    members.reserve(rows.size());
    for (const Member<T>& row : rows) members.push_back(row.Info());
    return members;
  }

  std::vector<Member<T>> rows_;
};

// Dispatch for a class T that has `static const MemberTable<T>& Members()`.
template <class T>
class Automated : public Dispatch {
 public:
  std::optional<DispId> FindMember(QStringView name) override {
    const MemberInfo* member = T::Members().Find(name);
    return member ? std::optional(member->id) : std::nullopt;
  }
  const TypeInfo* GetTypeInfo() override { return &T::Members(); }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    return T::Members().Invoke(static_cast<T&>(*this), id, kind, args);
  }
};

}  // namespace tillon
