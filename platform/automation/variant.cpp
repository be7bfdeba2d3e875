#include "platform/automation/variant.h"

#include <ostream>

#include "platform/core/bytes.h"
#include "platform/core/format.h"

namespace tillon {
namespace {

QStringView KindName(VarType type) {
  switch (type) {
    case VarType::kEmpty: return u"Empty";
    case VarType::kNull: return u"Null";
    case VarType::kOmitted: return u"Omitted";
    case VarType::kBool: return u"Boolean";
    case VarType::kDouble: return u"Double";
    case VarType::kCurrency: return u"Currency";
    case VarType::kDate: return u"Date";
    case VarType::kText: return u"String";
    case VarType::kObject: return u"Object";
    case VarType::kArray: return u"Array";
    case VarType::kBytes: return u"Bytes";
    default: return u"Integer";
  }
}

[[noreturn]] void RaiseMismatch(VarType from, VarType to) {
  throw AutomationError(hr::kTypeMismatch, Format(u"%s: %s -> %s", HResultText(hr::kTypeMismatch),
                                                  KindName(from), KindName(to)));
}

// The platform's own conversions say "out of range" with an Error; automation has a code for it.
template <class Conversion>
auto WithinRange(Conversion conversion) {
  try {
    return conversion();
  } catch (const AutomationError&) {
    throw;
  } catch (const Error&) {
    throw AutomationError(hr::kOverflow);
  }
}

QChar PointOf(const QString& text) { return text.contains(u'.') ? u'.' : kRegionalPoint; }

std::optional<bool> BoolWord(const QString& text) {
  if (SameText(text, u"True")) return true;
  if (SameText(text, u"False")) return false;
  return std::nullopt;
}

}  // namespace

Unknown::~Unknown() = default;

Variant::Variant() noexcept = default;
Variant::Variant(const Variant& other) = default;
Variant::Variant(Variant&& other) noexcept = default;
Variant::~Variant() = default;

// `other` may live inside the value that it replaces, so it is taken before that one goes.
Variant& Variant::operator=(const Variant& other) { return *this = Variant(other); }
Variant& Variant::operator=(Variant&& other) noexcept {
  auto taken = std::move(other.value_);
  value_.swap(taken);
  return *this;
}

Variant::Variant(NullValue value) : value_(value) {}
Variant::Variant(OmittedValue value) : value_(value) {}
Variant::Variant(bool value) : value_(value) {}
Variant::Variant(int8_t value) : value_(value) {}
Variant::Variant(uint8_t value) : value_(value) {}
Variant::Variant(int16_t value) : value_(value) {}
Variant::Variant(uint16_t value) : value_(value) {}
Variant::Variant(int32_t value) : value_(value) {}
Variant::Variant(uint32_t value) : value_(value) {}
Variant::Variant(int64_t value) : value_(value) {}
Variant::Variant(long long value) : value_(static_cast<int64_t>(value)) {}
Variant::Variant(uint64_t value) : value_(value) {}
Variant::Variant(unsigned long long value) : value_(static_cast<uint64_t>(value)) {}
Variant::Variant(double value) : value_(value) {}
Variant::Variant(Currency value) : value_(value) {}
Variant::Variant(DateTime value) : value_(value) {}
Variant::Variant(QString value) : value_(std::move(value)) {}
Variant::Variant(QStringView value) : value_(value.toString()) {}
Variant::Variant(const char16_t* value) : Variant(QStringView(value)) {}
Variant::Variant(VariantArray items) : value_(std::make_shared<const VariantArray>(std::move(items))) {}
Variant::Variant(QByteArray bytes) : value_(std::move(bytes)) {}
Variant::Variant(ObjectPtr value) {
  if (value) value_ = std::move(value);
}

VarType Variant::Type() const {
  using enum VarType;
  static constexpr VarType kByIndex[] = {
      kEmpty, VarType::kNull, VarType::kOmitted, kBool,     kInt8, kUInt8, kInt16,  kUInt16, kInt32, kUInt32,
      kInt64, kUInt64,        kDouble,           kCurrency, kDate, kText,  kObject, kArray,  kBytes};
  static_assert(std::size(kByIndex) == std::variant_size_v<decltype(value_)>);
  return kByIndex[value_.index()];
}

bool Variant::IsInteger() const {
  using enum VarType;
  const VarType type = Type();
  return type == kInt32 || type == kInt64 || type == kUInt32 || type == kInt16 || type == kUInt16 ||
         type == kUInt8 || type == kInt8 || type == kUInt64;
}

bool Variant::IsNumber() const {
  return IsInteger() || Type() == VarType::kDouble || Type() == VarType::kCurrency;
}

bool Variant::ToBool() const {
  if (const auto* flag = std::get_if<bool>(&value_)) return *flag;
  if (const auto* text = std::get_if<QString>(&value_)) {
    if (const auto word = BoolWord(*text)) return *word;
    if (const auto number = TryStrToFloat(*text, PointOf(*text))) return *number != 0;
  } else if (IsNumber() || IsDate() || IsEmpty()) {
    return ToDouble() != 0;
  }
  RaiseMismatch(Type(), VarType::kBool);
}

int64_t Variant::ToInt64() const {
  switch (Type()) {
    case VarType::kEmpty: return 0;
    case VarType::kBool: return std::get<bool>(value_) ? -1 : 0;
    case VarType::kInt8: return std::get<int8_t>(value_);
    case VarType::kUInt8: return std::get<uint8_t>(value_);
    case VarType::kInt16: return std::get<int16_t>(value_);
    case VarType::kUInt16: return std::get<uint16_t>(value_);
    case VarType::kInt32: return std::get<int32_t>(value_);
    case VarType::kUInt32: return std::get<uint32_t>(value_);
    case VarType::kInt64: return std::get<int64_t>(value_);
    case VarType::kUInt64:
      if (!std::in_range<int64_t>(std::get<uint64_t>(value_))) throw AutomationError(hr::kOverflow);
      return static_cast<int64_t>(std::get<uint64_t>(value_));
    case VarType::kCurrency: return std::get<Currency>(value_).ToScaled(0, Rounding::kHalfEven);
    case VarType::kText:
      if (const auto whole = TryStrToInt64(Trim(std::get<QString>(value_)))) return *whole;
      [[fallthrough]];
    case VarType::kDouble:
    case VarType::kDate: return WithinRange([&] { return RoundToInt(ToDouble(), Rounding::kHalfEven); });
    default: RaiseMismatch(Type(), VarType::kInt64);
  }
}

int64_t Variant::ToIntegerWithin(int64_t lowest, int64_t highest) const {
  const int64_t value = ToInt64();
  if (value < lowest || value > highest) throw AutomationError(hr::kOverflow);
  return value;
}

uint64_t Variant::ToUInt64() const {
  if (const auto* whole = std::get_if<uint64_t>(&value_)) return *whole;
  if (const auto* text = std::get_if<QString>(&value_)) {
    bool is_number = false;
    const uint64_t whole = Trim(*text).toULongLong(&is_number);
    if (is_number) return whole;
  }
  const int64_t value = ToInt64();
  if (value < 0) throw AutomationError(hr::kOverflow);
  return static_cast<uint64_t>(value);
}

int32_t Variant::ToInt() const { return To<int32_t>(); }

double Variant::ToDouble() const {
  if (const auto* number = std::get_if<double>(&value_)) return *number;
  if (const auto* whole = std::get_if<uint64_t>(&value_)) return static_cast<double>(*whole);
  if (const auto* amount = std::get_if<Currency>(&value_)) return amount->ToDouble();
  if (const auto* date = std::get_if<DateTime>(&value_)) return date->ToDays();
  if (const auto* text = std::get_if<QString>(&value_)) {
    if (const auto number = TryStrToFloat(*text, PointOf(*text))) return *number;
  } else if (IsInteger() || IsBool() || IsEmpty()) {
    return static_cast<double>(ToInt64());
  }
  RaiseMismatch(Type(), VarType::kDouble);
}

Currency Variant::ToCurrency() const {
  if (const auto* amount = std::get_if<Currency>(&value_)) return *amount;
  if (const auto* text = std::get_if<QString>(&value_)) {
    if (const auto amount = Currency::TryParse(*text, PointOf(*text))) return *amount;
  } else if (IsInteger() || IsBool() || IsEmpty()) {
    return WithinRange([&] { return Currency::FromScaled(ToInt64(), 0); });
  } else if (IsNumber() || IsDate()) {
    return WithinRange([&] { return Currency::FromDouble(ToDouble()); });
  }
  RaiseMismatch(Type(), VarType::kCurrency);
}

DateTime Variant::ToDate() const {
  if (const auto* date = std::get_if<DateTime>(&value_)) return *date;
  if (const auto* text = std::get_if<QString>(&value_)) {
    if (const auto date = DateTime::TryParseRegional(*text)) return *date;
  } else if (IsNumber() || IsBool() || IsEmpty()) {
    return WithinRange([&] { return DateTime::FromDays(ToDouble()); });
  }
  RaiseMismatch(Type(), VarType::kDate);
}

QString Variant::ToText() const {
  switch (Type()) {
    case VarType::kText: return std::get<QString>(value_);
    case VarType::kEmpty: return {};
    case VarType::kBool: return std::get<bool>(value_) ? u"True"_s : u"False"_s;
    case VarType::kDouble: return FloatToStr(std::get<double>(value_));
    case VarType::kCurrency: return std::get<Currency>(value_).ToString();
    case VarType::kUInt64: return QString::number(std::get<uint64_t>(value_));
    case VarType::kDate: {
      const DateTime date = std::get<DateTime>(value_);
      return date.Date() == DateTime() ? date.TimeText() : date.ToString();
    }
    default:
      if (!IsInteger()) RaiseMismatch(Type(), VarType::kText);
      return QString::number(ToInt64());
  }
}

ObjectPtr Variant::ToObject() const {
  if (IsEmpty()) return nullptr;
  if (!IsObject()) RaiseMismatch(Type(), VarType::kObject);
  return std::get<ObjectPtr>(value_);
}

const VariantArray& Variant::ToArray() const {
  if (!IsArray()) RaiseMismatch(Type(), VarType::kArray);
  return *std::get<std::shared_ptr<const VariantArray>>(value_);
}

QByteArray Variant::ToBytes() const {
  if (const auto* bytes = std::get_if<QByteArray>(&value_)) return *bytes;
  if (!IsArray()) RaiseMismatch(Type(), VarType::kBytes);
  QByteArray bytes;
  for (const Variant& item : ToArray()) bytes.append(static_cast<char>(item.To<uint8_t>()));
  return bytes;
}

std::ostream& operator<<(std::ostream& out, const Variant& value) {
  out << KindName(value.Type()).toString().toStdString();
  if (value.IsArray()) {
    out << " [";
    for (const Variant& item : value.ToArray()) out << ' ' << item << ';';
    out << " ]";
  } else if (value.Type() == VarType::kBytes) {
    out << ' ' << ToHex(value.ToBytes(), ' ').toStdString();
  } else if (value.IsNumber() || value.IsBool() || value.IsDate() || value.IsText()) {
    out << " '" << value.ToText().toStdString() << '\'';
  }
  return out;
}

}  // namespace tillon
