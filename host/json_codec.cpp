#include "host/json_codec.h"

#include <cmath>
#include <utility>

#include "platform/core/format.h"

namespace tillon::host {
namespace {

constexpr QStringView kToTheSecond = u"yyyy-mm-ddThh:nn:ss";
constexpr QStringView kToTheMillisecond = u"yyyy-mm-ddThh:nn:ss.zzz";

QString TextOf(const Json& json) { return QString::fromStdString(json.get_ref<const std::string&>()); }

Variant FromInteger(const Json& json) {
  if (json.is_number_unsigned() && !std::in_range<int64_t>(json.get<uint64_t>())) return json.get<uint64_t>();
  const auto value = json.get<int64_t>();
  return std::in_range<int32_t>(value) ? Variant(static_cast<int32_t>(value)) : Variant(value);
}

std::optional<Variant> FromTagged(const std::string& tag, const Json& content, const NamedObjects& objects) {
  if (tag == "null" && content == true) return kNull;
  if (tag == "omitted" && content == true) return kOmitted;
  if (!content.is_string()) return std::nullopt;
  const QString text = TextOf(content);
  if (tag == "object") return objects.Get(text);
  if (tag == "currency") return Currency::TryParse(text, u'.');
  if (tag == "date") return DateTime::TryParse(text, text.contains(u'.') ? kToTheMillisecond : kToTheSecond);
  return std::nullopt;
}

// What the client should have written in place of the object `json` that is no value.
QString WantedForm(const Json& json) {
  const std::string tag = json.size() == 1 ? json.begin().key() : std::string();
  if (tag == "currency") return u"a sum is written with a point, as {\"currency\":\"10.50\"}"_s;
  if (tag == "date")
    return u"a date is {\"date\":\"2024-02-29T13:05:00\"}, or with milliseconds \"2024-02-29T13:05:00.250\""_s;
  if (tag == "object") return u"an object is named by text, {\"object\":\"x\"}"_s;
  if (tag == "null" || tag == "omitted") return Format(u"write {\"%s\":true}", QString::fromStdString(tag));
  return u"an object value is one of {\"currency\":\"10.50\"}, {\"date\":\"2024-02-29T13:05:00\"}, "
         u"{\"object\":\"x\"}, {\"null\":true} or {\"omitted\":true}"_s;
}

Json Tagged(const char* tag, const QString& text) { return {{tag, text.toStdString()}}; }

QString CurrencyText(Currency value) {
  const bool whole_kopecks = value == value.Round(2, Rounding::kTruncate);
  return whole_kopecks ? value.ToFixed(2, u'.') : value.ToString(u'.');
}

QString DateText(DateTime value) {
  return value.Format(value.Fields().millisecond == 0 ? kToTheSecond : kToTheMillisecond);
}

// JSON has no number for these, and null would pass for Empty.
Json FromDouble(double value) {
  return std::isfinite(value) ? Json(value) : Json(QString::number(value).toStdString());
}

}  // namespace

Variant FromJson(const Json& json, const NamedObjects& objects) {
  if (json.is_null()) return {};
  if (json.is_boolean()) return json.get<bool>();
  if (json.is_number_integer()) return FromInteger(json);
  if (json.is_number()) return json.get<double>();
  if (json.is_string()) return TextOf(json);
  if (json.is_array()) {
    VariantArray items;
    for (const Json& item : json) items.push_back(FromJson(item, objects));
    return Variant(std::move(items));
  }
  if (json.size() == 1) {
    if (std::optional<Variant> value = FromTagged(json.begin().key(), json.front(), objects)) return *value;
  }
  throw MalformedRequest("Not a value: " + json.dump() + "; " + WantedForm(json).toStdString());
}

Json ToJson(const Variant& value, NamedObjects& objects) {
  if (value.Type() == VarType::kUInt64) return value.ToUInt64();
  if (value.IsInteger()) return value.ToInt64();
  Json items = Json::array();
  switch (value.Type()) {
    case VarType::kNull: return {{"null", true}};
    case VarType::kOmitted: return {{"omitted", true}};
    case VarType::kBool: return value.ToBool();
    case VarType::kDouble: return FromDouble(value.ToDouble());
    case VarType::kText: return value.ToText().toStdString();
    case VarType::kCurrency: return Tagged("currency", CurrencyText(value.ToCurrency()));
    case VarType::kDate: return Tagged("date", DateText(value.ToDate()));
    case VarType::kObject: return Tagged("object", objects.NameOf(value.ToObject()));
    case VarType::kArray:
      for (const Variant& item : value.ToArray()) items.push_back(ToJson(item, objects));
      return items;
    case VarType::kBytes:
      for (const char byte : value.ToBytes()) items.push_back(static_cast<uint8_t>(byte));
      return items;
    default: return nullptr;
  }
}

}  // namespace tillon::host
