// The row builders of the driver object's member table. A row names the member as clients see it
// (DISPID, English and Russian name), its interface type, and the engine value or operation behind
// it; the conversion between the two types is made here once:
//
//   Property<kLong, &S::CheckType>(fiskora::CheckType.id, u"CheckType", u"ТипЧека"),
//   Op<&E::Beep>(fiskora::Beep.id, u"Beep", u"Гудок"),
//
// The DISPID of each member is written once, in its typed handle (fiskora49_members.h).
//
// Integers: a put into a narrower engine value keeps the low bits, a get of it returns it unsigned.
// Booleans: a get gives true for any non-zero value, a put stores 1 or 0. kAnsi strings are narrowed
// through the ANSI code page on put, so characters it lacks are lost as they are on the device.
#pragma once

#include <functional>
#include <mutex>
#include <type_traits>

#include "driver/automation/fiskora.h"
#include "driver/automation/fiskora49_members.h"
#include "driver/automation/property_views.h"
#include "driver/common/driver_error.h"
#include "platform/core/code_page.h"

namespace tillon::driver::rows {

using Row = Member<TFiskora>;
using S = TDriverState;
using E = TFiscalPrinter;
using C = TConnectionParams;
namespace V = views;

enum As { kLong, kULong, kBool, kText, kAnsi, kCurrency, kDate, kDouble, kVariant };

constexpr VarType TypeOf(As as) {
  constexpr VarType kTypes[] = {VarType::kInt32, VarType::kUInt32, VarType::kBool,
                                VarType::kText,  VarType::kText,   VarType::kCurrency,
                                VarType::kDate,  VarType::kDouble, VarType::kVariant};
  return kTypes[as];
}

template <As kAs, class F>
Variant ToClient(const F& value) {
  if constexpr (kAs == kLong) {
    return Variant(static_cast<int32_t>(value));
  } else if constexpr (kAs == kULong) {
    return Variant(static_cast<uint32_t>(value));
  } else if constexpr (kAs == kBool) {
    return Variant(value != 0);
  } else if constexpr (kAs == kText || kAs == kAnsi) {
    if constexpr (std::is_same_v<F, QByteArray>) {
      return Variant(FromAnsi(value));
    } else {
      return Variant(QString(value));
    }
  } else if constexpr (kAs == kCurrency) {
    if constexpr (std::is_same_v<F, double>) {
      return Variant(Currency::FromDouble(value));
    } else {
      return Variant(value);
    }
  } else if constexpr (kAs == kDate) {
    return Variant(DateTime::FromDays(value));
  } else if constexpr (kAs == kDouble) {
    return Variant(static_cast<double>(value));
  } else {
    return Variant(value);
  }
}

template <As kAs, class F>
F FromClient(const Variant& value) {
  if constexpr (kAs == kLong) {
    return static_cast<F>(value.To<int32_t>());
  } else if constexpr (kAs == kULong) {
    return static_cast<F>(value.To<uint32_t>());
  } else if constexpr (kAs == kBool) {
    return static_cast<F>(value.ToBool() ? 1 : 0);
  } else if constexpr (kAs == kText || kAs == kAnsi) {
    if constexpr (std::is_same_v<F, QByteArray>) {
      return ToAnsi(value.ToText());
    } else if constexpr (kAs == kAnsi) {
      return FromAnsi(ToAnsi(value.ToText()));
    } else {
      return value.ToText();
    }
  } else if constexpr (kAs == kCurrency) {
    if constexpr (std::is_same_v<F, double>) {
      return value.To<Currency>().ToDouble();
    } else {
      return value.To<Currency>();
    }
  } else if constexpr (kAs == kDate) {
    return value.To<DateTime>().ToDays();
  } else if constexpr (kAs == kDouble) {
    return value.To<double>();
  } else {
    return value;
  }
}

template <class M>
struct MemberOf {
  using Owner = E;  // a free function of the engine
};
template <class T, class O>
struct MemberOf<T O::*> {
  using Owner = O;
};

template <auto kAccess>
constexpr bool kOfLink = std::is_same_v<typename MemberOf<decltype(kAccess)>::Owner, C>;

// The object that an accessor of the engine's works on: the engine or its connection settings.
template <auto kAccess>
decltype(auto) OwnerOf(E& engine) {
  if constexpr (kOfLink<kAccess>) {
    return engine.ConnectionParams();
  } else {
    return (engine);
  }
}

template <class M>
struct SetterArgument;
template <class R, class O, class P>
struct SetterArgument<R (O::*)(P)> {
  using Type = std::remove_cvref_t<P>;
};
template <class R, class O, class P>
struct SetterArgument<R (*)(O&, P)> {
  using Type = std::remove_cvref_t<P>;
};

template <As kAs, auto kGet>
Variant Read(TFiskora& self) {
  E& engine = self.Engine();
  if constexpr (kOfLink<kGet>) {
    // The link of the poll thread's commands reads and writes these under the engine lock.
    const std::lock_guard lock(engine.EngineLock());
    return ToClient<kAs>(std::invoke(kGet, OwnerOf<kGet>(engine)));
  } else {
    return ToClient<kAs>(std::invoke(kGet, OwnerOf<kGet>(engine)));
  }
}

template <As kAs, auto kSet>
void Write(TFiskora& self, const Variant& value) {
  E& engine = self.Engine();
  auto& owner = OwnerOf<kSet>(engine);
  if constexpr (kOfLink<kSet>) {
    // A link setting may be set while the poll thread's command reads it: a text half replaced
    // under it would corrupt the heap.
    auto field = FromClient<kAs, std::remove_cvref_t<decltype(owner.*kSet)>>(value);
    const std::lock_guard lock(engine.EngineLock());
    owner.*kSet = std::move(field);
  } else if constexpr (std::is_member_object_pointer_v<decltype(kSet)>) {
    using Field = std::remove_cvref_t<decltype(owner.*kSet)>;
    owner.*kSet = FromClient<kAs, Field>(value);
  } else {
    std::invoke(kSet, owner, FromClient<kAs, typename SetterArgument<decltype(kSet)>::Type>(value));
  }
}

template <As kAs, auto kGet>
Row ReadOnly(DispId id, QStringView name, QStringView russian_name) {
  return Row::ReadOnly(id, name, russian_name, &Read<kAs, kGet>).Typed(TypeOf(kAs));
}

// A read-write property; `kSet` is the same field as `kGet` unless given.
template <As kAs, auto kGet, auto kSet = kGet>
Row Property(DispId id, QStringView name, QStringView russian_name) {
  return Row::Property(id, name, russian_name, &Read<kAs, kGet>, &Write<kAs, kSet>).Typed(TypeOf(kAs));
}

template <auto kOperation>
auto Run(TFiskora& self) {
  return std::invoke(kOperation, self.Engine());
}

// A method that is the engine operation `kOperation`; its result is the method's.
template <auto kOperation>
Row Op(DispId id, QStringView name, QStringView russian_name) {
  return Row::Method(id, name, russian_name, &Run<kOperation>);
}

inline Row Method(DispId id, QStringView name, QStringView russian_name, int32_t (TFiskora::*work)()) {
  return Row::Method(id, name, russian_name, work);
}

// A method that does nothing and answers 0.
Row Zero(DispId id, QStringView name, QStringView russian_name);
// A property that always reads the empty value of its type; a put is accepted and has no effect.
template <As kAs>
Row Fixed(DispId id, QStringView name, QStringView russian_name, bool writable);

template <int kIndex>
QString SummAsString(const E& engine) {
  return engine.GetSummAsString(kIndex);
}

// The saved parameters, loaded or stored together with the logical devices.
inline int LoadParamsWithDevices(E& engine) { return engine.LoadParams(true); }
inline int SaveParamsWithDevices(E& engine) { return engine.SaveParams(true); }

// The rows of each stretch of the interface chain, in declaration order.
std::vector<Row> IFiskoraRows();
std::vector<Row> IFiskora2To47Rows();
std::vector<Row> IFiskora48Rows();
std::vector<Row> IFiskora49Rows();

template <As kAs>
Row Fixed(DispId id, QStringView name, QStringView russian_name, bool writable) {
  constexpr auto read = [](TFiskora&) -> Variant {
    if constexpr (kAs == kBool) {
      return Variant(false);
    } else if constexpr (kAs == kText) {
      return Variant(QString());
    } else {
      return Variant(int32_t{0});
    }
  };
  constexpr auto write = [](TFiskora&, const Variant&) {};
  return (writable ? Row::Property(id, name, russian_name, read, write)
                   : Row::ReadOnly(id, name, russian_name, read))
      .Typed(TypeOf(kAs));
}

}  // namespace tillon::driver::rows
