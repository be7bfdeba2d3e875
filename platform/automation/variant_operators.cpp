#include "platform/automation/variant.h"

namespace tillon {
namespace {

enum class Operation { kAdd, kSubtract, kMultiply, kDivide };

bool IsCurrency(const Variant& value) { return value.Type() == VarType::kCurrency; }
bool IsWhole(const Variant& value) { return value.IsInteger() || value.IsBool() || value.IsEmpty(); }

// Wide enough for every integer kind, unsigned 64-bit ones included.
using Whole = __int128;

template <class Integer>
bool Fits(Whole value) {
  return value >= std::numeric_limits<Integer>::min() && value <= std::numeric_limits<Integer>::max();
}

Whole WholeOf(const Variant& value) {
  return value.Type() == VarType::kUInt64 ? Whole(value.ToUInt64()) : Whole(value.ToInt64());
}

double Apply(Operation operation, double a, double b) {
  switch (operation) {
    case Operation::kAdd: return a + b;
    case Operation::kSubtract: return a - b;
    case Operation::kMultiply: return a * b;
    default: return a / b;
  }
}

// A result that no 64-bit kind holds becomes a double; an unsigned one only comes from an unsigned
// operand.
Variant OnIntegers(Operation operation, const Variant& a, const Variant& b) {
  const Whole x = WholeOf(a), y = WholeOf(b);
  Whole result = 0;
  const bool overflow = operation == Operation::kAdd        ? __builtin_add_overflow(x, y, &result)
                        : operation == Operation::kSubtract ? __builtin_sub_overflow(x, y, &result)
                                                            : __builtin_mul_overflow(x, y, &result);
  const bool unsigned_operand = a.Type() == VarType::kUInt64 || b.Type() == VarType::kUInt64;
  if (!overflow && Fits<int32_t>(result)) return static_cast<int32_t>(result);
  if (!overflow && Fits<int64_t>(result)) return static_cast<int64_t>(result);
  if (!overflow && unsigned_operand && Fits<uint64_t>(result)) return static_cast<uint64_t>(result);
  return Apply(operation, static_cast<double>(x), static_cast<double>(y));
}

Variant OnCurrency(Operation operation, const Variant& a, const Variant& b) {
  if (operation == Operation::kAdd) return a.ToCurrency() + b.ToCurrency();
  if (operation == Operation::kSubtract) return a.ToCurrency() - b.ToCurrency();
  if (operation == Operation::kDivide && IsCurrency(b)) return a.ToDouble() / b.ToDouble();
  // A factor such as 1/3 keeps all its digits until the result is rounded.
  if (a.Type() == VarType::kDouble || b.Type() == VarType::kDouble) {
    return Currency::FromDouble(Apply(operation, a.ToDouble(), b.ToDouble()));
  }
  return operation == Operation::kMultiply ? a.ToCurrency().Times(b.ToCurrency(), Rounding::kHalfEven)
                                           : a.ToCurrency().DividedBy(b.ToCurrency(), Rounding::kHalfEven);
}

Variant OnDate(Operation operation, const Variant& a, const Variant& b) {
  constexpr double kDay = 86'400'000;
  if (operation == Operation::kSubtract && a.IsDate() && b.IsDate()) {
    return static_cast<double>((a.ToDate() - b.ToDate()).count()) / kDay;
  }
  const auto span = [&](const Variant& days) {
    return std::chrono::milliseconds(RoundToInt(days.ToDouble() * kDay, Rounding::kHalfEven));
  };
  if (operation == Operation::kAdd) return a.IsDate() ? a.ToDate() + span(b) : b.ToDate() + span(a);
  if (operation == Operation::kSubtract && a.IsDate()) return a.ToDate() - span(b);
  return Apply(operation, a.ToDouble(), b.ToDouble());
}

Variant Calculate(Operation operation, const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return kNull;
  if (operation == Operation::kDivide && b.ToDouble() == 0) throw AutomationError(hr::kDivideByZero);
  if (a.IsDate() || b.IsDate()) return OnDate(operation, a, b);
  if (IsCurrency(a) || IsCurrency(b)) return OnCurrency(operation, a, b);
  if (IsWhole(a) && IsWhole(b) && operation != Operation::kDivide) {
    return OnIntegers(operation, a, b);
  }
  return Apply(operation, a.ToDouble(), b.ToDouble());
}

// Empty, Null and omitted come before every real value, in this order.
int Rank(const Variant& value) {
  return value.IsEmpty() ? 0 : value.IsNull() ? 1 : value.IsOmitted() ? 2 : 3;
}

bool IsScalar(const Variant& value) {
  return value.IsNumber() || value.IsBool() || value.IsDate() || value.IsText();
}

// A double is held against an amount as the amount that it stands for, so 0.1 + 0.2 equals 0.30.
bool FitsCurrency(const Variant& value) { return std::abs(value.ToDouble()) < 9e14; }

std::partial_ordering CompareScalars(const Variant& a, const Variant& b) {
  if (a.IsText() && b.IsText()) return a.ToText().compare(b.ToText()) <=> 0;
  if (a.IsBool() && !b.IsNumber()) return a.ToBool() <=> b.ToBool();
  if (b.IsBool() && !a.IsNumber()) return a.ToBool() <=> b.ToBool();
  if (a.IsDate() || b.IsDate()) return a.ToDate() <=> b.ToDate();
  if (IsWhole(a) && IsWhole(b)) return WholeOf(a) <=> WholeOf(b);
  if ((IsCurrency(a) || IsCurrency(b)) && FitsCurrency(a) && FitsCurrency(b)) {
    return a.ToCurrency() <=> b.ToCurrency();
  }
  return a.ToDouble() <=> b.ToDouble();
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b) {
  const auto joins = [](const Variant& value) { return value.IsText() || value.IsEmpty(); };
  if (joins(a) && joins(b) && (a.IsText() || b.IsText())) return a.ToText().append(b.ToText());
  return Calculate(Operation::kAdd, a, b);
}

Variant operator-(const Variant& a, const Variant& b) { return Calculate(Operation::kSubtract, a, b); }
Variant operator*(const Variant& a, const Variant& b) { return Calculate(Operation::kMultiply, a, b); }
Variant operator/(const Variant& a, const Variant& b) { return Calculate(Operation::kDivide, a, b); }
Variant operator-(const Variant& a) { return Calculate(Operation::kSubtract, 0, a); }

bool operator==(const Variant& a, const Variant& b) {
  if (IsScalar(a) && IsScalar(b)) {
    try {
      return std::is_eq(CompareScalars(a, b));
    } catch (const AutomationError&) {
      return false;
    }
  }
  if (a.Type() != b.Type()) return false;
  if (a.IsObject()) return a.ToObject() == b.ToObject();
  if (a.IsArray()) return a.ToArray() == b.ToArray();
  return a.Type() != VarType::kBytes || a.ToBytes() == b.ToBytes();
}

std::partial_ordering operator<=>(const Variant& a, const Variant& b) {
  if (Rank(a) < 3 || Rank(b) < 3) return Rank(a) <=> Rank(b);
  if (!IsScalar(a) || !IsScalar(b)) throw AutomationError(hr::kTypeMismatch);
  return CompareScalars(a, b);
}

}  // namespace tillon
