// The settings store: trees of keys with typed values, one readable file a root in the state
// folder. Names are blind to case but keep the spelling and order they were made with. In a path
// only "\" separates, and an empty path is the key itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <variant>
#include <vector>

namespace tillon {

enum class RegistryRoot {
  kCurrentUser,
  kLocalMachine,
  kClasses,  // reads the user's "Software\Classes" over the machine's; writes the machine's
  // The stored users' trees, one a subkey: ".DEFAULT", the tree of the profile that belongs to no
  // login, and the login name of the process's user, whose tree is kCurrentUser's. Any other
  // name is no key; a tree itself is neither made nor removed, and the root holds no values.
  kUsers,
};

using RegistryValue = std::variant<QString, int32_t, int64_t, QByteArray>;

// A key in memory, with all that is under it. The empty value name is the default value. A
// reference to a subkey stays good until that subkey is removed.
class RegistryKey {
 public:
  // Each gives nothing when the value is missing or of another type.
  std::optional<QString> Text(QStringView name) const;
  std::optional<int32_t> Integer(QStringView name) const;
  std::optional<int64_t> Integer64(QStringView name) const;  // takes a 32-bit value too
  std::optional<QByteArray> Binary(QStringView name) const;
  std::optional<bool> Bool(QStringView name) const;      // an integer other than 0
  std::optional<double> Double(QStringView name) const;  // eight binary bytes
  const RegistryValue* Value(QStringView name) const;

  void SetText(QStringView name, QStringView value);
  void SetInteger(QStringView name, int32_t value);
  void SetInteger64(QStringView name, int64_t value);
  void SetBinary(QStringView name, QByteArrayView value);
  void SetBool(QStringView name, bool value);
  void SetDouble(QStringView name, double value);
  void SetValue(QStringView name, RegistryValue value);

  bool Has(QStringView name) const { return Value(name) != nullptr; }
  // False when there was no such value.
  bool Remove(QStringView name);
  QStringList ValueNames() const;

  const RegistryKey* Find(QStringView path) const;
  RegistryKey* Find(QStringView path);
  // The key at `path`, made with its parents when missing.
  RegistryKey& Create(QStringView path);
  // Removes a subkey with all under it. False when there was none.
  bool RemoveKey(QStringView path);
  QStringList KeyNames() const;

  // Removes every value and subkey.
  void Clear();

  // Lays the values and subkeys of `other`, a key of another tree, over these.
  void Merge(const RegistryKey& other);

 private:
  struct Subkey;

  std::vector<std::pair<QString, RegistryValue>> values_;
  std::list<Subkey> subkeys_;
};

struct RegistryKey::Subkey {
  QString name;
  RegistryKey key;
};

// All three raise Error when the root's file is damaged, and leave that file as it is.

// A consistent snapshot of the key and all under it; nothing when there is no such key.
std::optional<RegistryKey> ReadRegistry(RegistryRoot root, QStringView path);

// One transaction, under a lock between threads and processes: `change` gets the key, created when
// missing, and an exception from it changes nothing. It may read the registry (and sees it as it
// was before) but an attempt to write from inside it raises.
void UpdateRegistry(RegistryRoot root, QStringView path, const std::function<void(RegistryKey&)>& change);

// Removes the key with all under it. False when there was none.
bool DeleteRegistryKey(RegistryRoot root, QStringView path);

}  // namespace tillon
