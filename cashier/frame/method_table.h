// The component's vocabulary towards 1C: one row a method, in the order that gives the indexes the
// platform uses, and one row a property. Everything else (the array form, the English name, the
// lists the platform reads) is derived from the rows.
#pragma once

#include <span>

#include "platform/automation/variant.h"

namespace tillon::tallix {

class ArrayForm;

// The native side of a method: it reads and changes the converted parameters of `call` and sets its
// result. What it raises fails the 1C call, and no parameter is written back then.
using Procedure = void (*)(ArrayForm& call);

// A default of an optional parameter, as the platform asks for it when the configuration leaves the
// parameter out.
class DefaultValue {
 public:
  static constexpr DefaultValue Empty() { return DefaultValue(Kind::kEmpty); }
  static constexpr DefaultValue Null() { return DefaultValue(Kind::kNull); }
  static constexpr DefaultValue False() { return DefaultValue(Kind::kBool, 0); }
  static constexpr DefaultValue True() { return DefaultValue(Kind::kBool, 1); }
  static constexpr DefaultValue Int(int32_t number) { return DefaultValue(Kind::kInt, number); }
  static constexpr DefaultValue Text() { return DefaultValue(Kind::kText); }
  // A date written as the run time reads a text of digits: "yyyymmdd[hhnnss]".
  static constexpr DefaultValue Date(const char16_t* digits) { return DefaultValue(Kind::kDate, 0, digits); }

  constexpr DefaultValue() = default;
  Variant Value() const;

 private:
  enum class Kind : uint8_t { kEmpty, kNull, kBool, kInt, kText, kDate };
  constexpr explicit DefaultValue(Kind kind, int32_t number = 0, const char16_t* digits = nullptr)
      : kind_(kind), number_(number), digits_(digits) {}

  Kind kind_ = Kind::kEmpty;
  int32_t number_ = 0;
  const char16_t* digits_ = nullptr;
};

// The defaults of a method's last parameters, first to last.
class Defaults {
 public:
  constexpr Defaults(std::initializer_list<DefaultValue> values) {
    for (const DefaultValue& value : values) values_[count_++] = value;
  }
  std::span<const DefaultValue> Values() const { return {values_, count_}; }

 private:
  DefaultValue values_[5];
  size_t count_ = 0;
};

struct MethodRow {
  QStringView russian;  // as registered; found in any letter case
  QStringView english;  // empty: the transliteration of `russian`
  // One letter a parameter, in 1C's order: T text, B Boolean, I integer, F fixed-point, D date,
  // V variant, C check context (Null stands for the registration form). A "&" after a typed letter
  // marks a parameter that the procedure changes for 1C to see.
  QStringView kinds;
  // The kind of the result, by the same letters; '-' for a procedure, which has none.
  char16_t result;
  Defaults defaults;
  Procedure procedure = nullptr;  // every row of the table has one
};

struct PropertyRow {
  QStringView russian;
  QStringView english;
  // The process-wide variable that holds the value; null for one that reads Empty and keeps nothing.
  Variant* (*variable)();
};

std::span<const MethodRow> MethodRows();
std::span<const PropertyRow> PropertyRows();

// "_" and the Russian name with each Cyrillic letter in its Latin form.
QString TransliteratedName(QStringView russian);

// The parameter kinds of a row without the "&" marks.
QString ParameterKinds(const MethodRow& row);

// The row of a Russian or English name, blind to case; null when there is none.
const MethodRow* FindMethodRow(QStringView name);

}  // namespace tillon::tallix
