/*
 * Keeps a key's values in a vector and its subkeys in a list, both in the order they were made,
 * and searches them one by one through FindNamed. The typed getters come down to Value and the
 * setters to SetValue, which alone decides whether an entry is replaced or added. Paths are walked
 * one subkey at a time: Find stops at the first missing step, Create makes it.
 */
#include <algorithm>
#include <bit>

#include "platform/core/bytes.h"
#include "platform/core/text.h"
#include "platform/storage/registry.h"

namespace tillon {
namespace {

// Empty steps are dropped: "\Software\\Shop\" gives Software and Shop, and an empty path gives no
// steps, which leaves Find and Create at the key they started from.
QList<QStringView> Steps(QStringView path) { return path.split(u'\\', Qt::SkipEmptyParts); }

// Serves values and subkeys alike: each is a name and what it names.
auto FindNamed(auto& entries, QStringView wanted) {
  return std::ranges::find_if(entries, [&](const auto& entry) {
    const auto& [name, named] = entry;
    return SameText(name, wanted);
  });
}

bool RemoveNamed(auto& entries, QStringView name) {
  const auto found = FindNamed(entries, name);
  if (found == entries.end()) return false;
  entries.erase(found);
  return true;
}

QStringList Names(const auto& entries) {
  QStringList names;
  for (const auto& [name, named] : entries) names.append(name);
  return names;
}

template <class T>
std::optional<T> As(const RegistryValue* value) {
  // get_if takes a null pointer and gives null, so a missing value and one of another type end
  // alike.
  if (const T* typed = std::get_if<T>(value)) return *typed;
  return std::nullopt;
}

}  // namespace

const RegistryValue* RegistryKey::Value(QStringView name) const {
  const auto found = FindNamed(values_, name);
  return found == values_.end() ? nullptr : &found->second;
}

std::optional<QString> RegistryKey::Text(QStringView name) const { return As<QString>(Value(name)); }
std::optional<int32_t> RegistryKey::Integer(QStringView name) const { return As<int32_t>(Value(name)); }
std::optional<QByteArray> RegistryKey::Binary(QStringView name) const { return As<QByteArray>(Value(name)); }

std::optional<int64_t> RegistryKey::Integer64(QStringView name) const {
  if (const auto narrow = Integer(name)) return *narrow;
  return As<int64_t>(Value(name));
}

std::optional<bool> RegistryKey::Bool(QStringView name) const {
  if (const auto number = Integer64(name)) return *number != 0;
  return std::nullopt;
}

std::optional<double> RegistryKey::Double(QStringView name) const {
  const auto bytes = Binary(name);
  if (!bytes || bytes->size() != sizeof(double)) return std::nullopt;
  return std::bit_cast<double>(ReadLittleEndian(*bytes, 0, sizeof(double)));
}

void RegistryKey::SetValue(QStringView name, RegistryValue value) {
  if (const auto found = FindNamed(values_, name); found != values_.end()) {
    // Only the value changes: setting "PORT" over "Port" keeps the old spelling and place, though
    // the type may differ.
    found->second = std::move(value);
  } else {
    values_.emplace_back(name.toString(), std::move(value));
  }
}

void RegistryKey::SetText(QStringView name, QStringView value) { SetValue(name, value.toString()); }
void RegistryKey::SetInteger(QStringView name, int32_t value) { SetValue(name, value); }
void RegistryKey::SetInteger64(QStringView name, int64_t value) { SetValue(name, value); }
void RegistryKey::SetBinary(QStringView name, QByteArrayView value) { SetValue(name, value.toByteArray()); }
void RegistryKey::SetBool(QStringView name, bool value) { SetInteger(name, value ? 1 : 0); }

void RegistryKey::SetDouble(QStringView name, double value) {
  SetValue(name, ToLittleEndian(std::bit_cast<uint64_t>(value), sizeof(double)));
}

bool RegistryKey::Remove(QStringView name) { return RemoveNamed(values_, name); }

QStringList RegistryKey::ValueNames() const { return Names(values_); }

const RegistryKey* RegistryKey::Find(QStringView path) const {
  const RegistryKey* key = this;
  for (const QStringView step : Steps(path)) {
    const auto found = FindNamed(key->subkeys_, step);
    if (found == key->subkeys_.end()) return nullptr;
    key = &found->key;
  }
  return key;
}

RegistryKey* RegistryKey::Find(QStringView path) {
  return const_cast<RegistryKey*>(std::as_const(*this).Find(path));
}

RegistryKey& RegistryKey::Create(QStringView path) {
  RegistryKey* key = this;
  for (const QStringView step : Steps(path)) {
    RegistryKey* existing = key->Find(step);
    // A list does not move its elements when it grows, which keeps references to earlier subkeys
    // good.
    key = existing ? existing : &key->subkeys_.emplace_back(Subkey{step.toString(), {}}).key;
  }
  return *key;
}

bool RegistryKey::RemoveKey(QStringView path) {
  while (path.endsWith(u'\\')) path.chop(1);
  // For "Software\Shop" the name starts at 9 and the parent path is "Software\", whose last
  // separator Steps drops. An empty path looks for an empty name, which no subkey has, so a key
  // cannot remove itself.
  const qsizetype name_start = path.lastIndexOf(u'\\') + 1;
  RegistryKey* parent = Find(path.first(name_start));
  return parent && RemoveNamed(parent->subkeys_, path.sliced(name_start));
}

QStringList RegistryKey::KeyNames() const { return Names(subkeys_); }

void RegistryKey::Clear() {
  values_.clear();
  subkeys_.clear();
}

void RegistryKey::Merge(const RegistryKey& other) {
  for (const auto& [name, value] : other.values_) SetValue(name, value);
  // A subkey of the same name is merged into, not replaced, so what only this tree has remains; an
  // empty one is still made.
  for (const auto& [name, key] : other.subkeys_) Create(name).Merge(key);
}

}  // namespace tillon
