// The value that crosses between modules, and the late-bound calls on one that holds an object.
//
//   Variant check = form.Get(u"Чек");
//   check.Set(u"Сумма", 10.50_cur);
//   if (check.Call(u"Свойство", u"Номер", ByRef(number)).ToBool()) ...
//   for (const Variant& line : check.Get(u"Строки")) ...
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <compare>
#include <concepts>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "platform/automation/hresult.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/scope_guard.h"

namespace tillon {

// The base of every object that a module hands out. Its interfaces are asked for with Query.
class Unknown : public std::enable_shared_from_this<Unknown> {
 public:
  Unknown() = default;
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  virtual ~Unknown();
};

using ObjectPtr = std::shared_ptr<Unknown>;

// The object's interface, sharing its lifetime; null when it has none.
template <class Interface>
std::shared_ptr<Interface> Query(const ObjectPtr& object) {
  return std::dynamic_pointer_cast<Interface>(object);
}

// The kinds of value, numbered as COM numbers them.
enum class VarType : uint16_t {
  kEmpty = 0,
  kNull = 1,
  kInt16 = 2,
  kInt32 = 3,
  kDouble = 5,
  kCurrency = 6,
  kDate = 7,
  kText = 8,
  kObject = 9,
  kOmitted = 10,
  kBool = 11,
  kVariant = 12,  // only in declarations: any kind
  kInt8 = 16,
  kUInt8 = 17,
  kUInt16 = 18,
  kUInt32 = 19,
  kInt64 = 20,
  kUInt64 = 21,
  kVoid = 24,  // only in declarations: no result
  kArray = 0x200C,
  kBytes = 0x2011,
};

struct NullValue {};
struct OmittedValue {};
inline constexpr NullValue kNull;
inline constexpr OmittedValue kOmitted;  // an argument left out

class Variant;
class Enumerator;
using VariantArray = std::vector<Variant>;

// An argument passed by reference: the variable gets what the callee left in it, also when the
// call fails. A Variant itself never refers to a variable, so none can dangle.
template <class T>
struct ByRef {
  explicit ByRef(T& target) : variable(target) {}
  T& variable;
};

class Variant {
 public:
  // Out of line, since business logic makes and drops thousands of these.
  Variant() noexcept;
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  Variant(NullValue);
  Variant(OmittedValue);
  Variant(bool value);
  Variant(int8_t value);
  Variant(uint8_t value);
  Variant(int16_t value);
  Variant(uint16_t value);
  Variant(int32_t value);
  Variant(uint32_t value);
  Variant(int64_t value);
  Variant(long long value);
  Variant(uint64_t value);
  Variant(unsigned long long value);
  Variant(double value);
  Variant(Currency value);
  Variant(DateTime value);
  Variant(QString value);
  Variant(QStringView value);
  Variant(const char16_t* value);
  Variant(ObjectPtr value);  // a null pointer gives Empty
  template <std::derived_from<Unknown> T>
  Variant(std::shared_ptr<T> value) : Variant(ObjectPtr(std::move(value))) {}
  template <class T>
  requires std::is_enum_v<T> Variant(T value) : Variant(static_cast<int32_t>(value)) {}
  explicit Variant(VariantArray items);
  explicit Variant(QByteArray bytes);
  Variant(const void*) = delete;  // or any pointer would pass for a Boolean

  VarType Type() const;
  bool IsEmpty() const { return Type() == VarType::kEmpty; }
  bool IsNull() const { return Type() == VarType::kNull; }
  bool IsOmitted() const { return Type() == VarType::kOmitted; }
  bool IsBool() const { return Type() == VarType::kBool; }
  bool IsInteger() const;
  bool IsNumber() const;
  bool IsDate() const { return Type() == VarType::kDate; }
  bool IsText() const { return Type() == VarType::kText; }
  bool IsObject() const { return Type() == VarType::kObject; }
  bool IsArray() const { return Type() == VarType::kArray; }

  // Conversions by automation's rules. Empty is zero, false or the empty text; true is -1; a
  // fraction rounds half to even; a text is read in the regional form, or with "."; Null, objects
  // and arrays do not convert. They raise AutomationError (type mismatch or overflow).
  bool ToBool() const;
  int32_t ToInt() const;
  int64_t ToInt64() const;
  uint64_t ToUInt64() const;
  double ToDouble() const;
  Currency ToCurrency() const;
  DateTime ToDate() const;
  QString ToText() const;      // "True", "10,5", "29.02.2024 13:05:00"
  ObjectPtr ToObject() const;  // null for Empty
  const VariantArray& ToArray() const;
  QByteArray ToBytes() const;  // of a byte array, or an array of integers
  template <class T>
  T To() const;

  // The object's interface; null when this is no object or it has no such interface.
  template <class Interface>
  std::shared_ptr<Interface> As() const {
    return IsObject() ? Query<Interface>(ToObject()) : nullptr;
  }

  // Calls a method or reads a property by name: one form serves both. Raises AutomationError with
  // the callee's description, or "Method '%s' not supported by automation object".
  template <class... Arguments>
  Variant Call(QStringView name, Arguments&&... arguments) const;
  Variant Get(QStringView name) const { return CallWith(name, {}); }
  void Set(QStringView name, Variant value) const;
  // Like Call, but any failure gives nothing, and an unknown name costs no exception.
  template <class... Arguments>
  std::optional<Variant> TryCall(QStringView name, Arguments&&... arguments) const;
  // The same with a ready list, which afterwards holds what the callee left in it.
  Variant CallWith(QStringView name, std::span<Variant> arguments) const;
  std::optional<Variant> TryCallWith(QStringView name, std::span<Variant> arguments) const;

  // Walks an array or an enumerable object. Empty has no elements; any other value raises
  // "Object does not support enumeration (IEnumVariant)".
  class Iterator;
  Iterator begin() const;
  std::default_sentinel_t end() const { return {}; }

 private:
  template <class Caller, class... Arguments>
  static auto Marshal(Caller caller, Arguments&&... arguments);
  int64_t ToIntegerWithin(int64_t lowest, int64_t highest) const;

  std::variant<std::monostate, NullValue, OmittedValue, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t,
               uint32_t, int64_t, uint64_t, double, Currency, DateTime, QString, ObjectPtr,
               std::shared_ptr<const VariantArray>, QByteArray>
      value_;
};

// Arithmetic by automation's rules: Null spreads, Empty is zero, two texts join under "+", a date
// moves by days. Integers widen instead of wrapping; with a Currency on either side the result is a
// Currency, rounded half to even, except that Currency / Currency and integer / integer are doubles.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant operator-(const Variant& a);

// Numbers compare by value whatever their kinds, texts by code unit, objects by identity, and a text
// with a number, Boolean or date as that kind. Empty, Null and omitted equal only themselves and come
// before all else. Values with no common kind are unequal, and ordering them raises a type mismatch.
bool operator==(const Variant& a, const Variant& b);
std::partial_ordering operator<=>(const Variant& a, const Variant& b);

std::ostream& operator<<(std::ostream& out, const Variant& value);
inline void PrintTo(const Variant& value, std::ostream* out) { *out << value; }

class Enumerator {
 public:
  virtual ~Enumerator();
  virtual std::optional<Variant> Next() = 0;
};

// Walks the items as they were when it was made.
std::unique_ptr<Enumerator> EnumerateItems(VariantArray items);

class Variant::Iterator {
 public:
  using value_type = Variant;
  using difference_type = std::ptrdiff_t;

  Iterator(Variant collection, std::unique_ptr<Enumerator> enumerator);

  const Variant& operator*() const { return *current_; }
  Iterator& operator++();
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const { return !current_; }

 private:
  Variant collection_;  // outlives its enumerator
  std::unique_ptr<Enumerator> enumerator_;
  std::optional<Variant> current_;
};

// The kind under which a C++ type is declared and passed.
template <class T>
constexpr VarType VarTypeOf() {
  using std::is_same_v;
  if constexpr (is_same_v<T, void>) return VarType::kVoid;
  if constexpr (is_same_v<T, bool>) return VarType::kBool;
  if constexpr (is_same_v<T, int8_t>) return VarType::kInt8;
  if constexpr (is_same_v<T, uint8_t>) return VarType::kUInt8;
  if constexpr (is_same_v<T, int16_t>) return VarType::kInt16;
  if constexpr (is_same_v<T, uint16_t>) return VarType::kUInt16;
  if constexpr (is_same_v<T, int32_t> || std::is_enum_v<T>) return VarType::kInt32;
  if constexpr (is_same_v<T, uint32_t>) return VarType::kUInt32;
  if constexpr (is_same_v<T, int64_t> || is_same_v<T, long long>) return VarType::kInt64;
  if constexpr (is_same_v<T, uint64_t> || is_same_v<T, unsigned long long>) return VarType::kUInt64;
  if constexpr (is_same_v<T, double>) return VarType::kDouble;
  if constexpr (is_same_v<T, Currency>) return VarType::kCurrency;
  if constexpr (is_same_v<T, DateTime>) return VarType::kDate;
  if constexpr (is_same_v<T, QString>) return VarType::kText;
  if constexpr (is_same_v<T, ObjectPtr>) return VarType::kObject;
  if constexpr (is_same_v<T, VariantArray>) return VarType::kArray;
  if constexpr (is_same_v<T, QByteArray>) return VarType::kBytes;
  return VarType::kVariant;
}

template <class T>
T Variant::To() const {
  constexpr VarType kType = VarTypeOf<T>();
  if constexpr (kType == VarType::kBool) {
    return ToBool();
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(ToInt());
  } else if constexpr (kType == VarType::kUInt64) {
    return static_cast<T>(ToUInt64());
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(ToIntegerWithin(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  } else if constexpr (kType == VarType::kDouble) {
    return ToDouble();
  } else if constexpr (kType == VarType::kCurrency) {
    return ToCurrency();
  } else if constexpr (kType == VarType::kDate) {
    return ToDate();
  } else if constexpr (kType == VarType::kText) {
    return ToText();
  } else if constexpr (kType == VarType::kObject) {
    return ToObject();
  } else if constexpr (kType == VarType::kArray) {
    return ToArray();
  } else if constexpr (kType == VarType::kBytes) {
    return ToBytes();
  } else {
    return T(*this);  // a Variant, or a typed view of one
  }
}

namespace detail {

template <class T>
inline constexpr bool kIsByRef = false;
template <class T>
inline constexpr bool kIsByRef<ByRef<T>> = true;

template <class T>
Variant PassArgument(const T& argument) {
  if constexpr (kIsByRef<T>) {
    return Variant(argument.variable);
  } else {
    return Variant(argument);
  }
}

template <class T>
void TakeBack(const T& argument, const Variant& value) {
  if constexpr (kIsByRef<T>)
    argument.variable = value.To<std::remove_reference_t<decltype(argument.variable)>>();
}

}  // namespace detail

template <class Caller, class... Arguments>
auto Variant::Marshal(Caller caller, Arguments&&... arguments) {
  std::array<Variant, sizeof...(Arguments)> values{detail::PassArgument(arguments)...};
  if constexpr ((detail::kIsByRef<std::remove_cvref_t<Arguments>> || ...)) {
    const auto take_back = [&] {
      const Variant* value = values.data();
      (detail::TakeBack(arguments, *value++), ...);
    };
    ScopeGuard after_call(take_back);
    return caller(std::span<Variant>(values));
  } else {
    return caller(std::span<Variant>(values));
  }
}

template <class... Arguments>
Variant Variant::Call(QStringView name, Arguments&&... arguments) const {
  return Marshal([&](std::span<Variant> values) { return CallWith(name, values); }, arguments...);
}

template <class... Arguments>
std::optional<Variant> Variant::TryCall(QStringView name, Arguments&&... arguments) const {
  return Marshal([&](std::span<Variant> values) { return TryCallWith(name, values); }, arguments...);
}

}  // namespace tillon
