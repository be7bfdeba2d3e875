// The system's message bus, where the system's services (its service manager, its network manager)
// answer calls by name. A connection is made for each MessageBus and used by one thread at a time.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/error.h"

namespace tillon {

// An object path, told apart from a plain text.
struct BusPath {
  QString path;
  bool operator==(const BusPath&) const = default;
};

// A value as the bus carries it. A container (an array, a structure, a dictionary entry) holds its
// items in order; a dictionary is an array of two-item entries. A variant arrives as the value it
// holds, with that value's signature in `signature`; a value sent as a variant names its own
// signature there. Signed integers arrive as `int64_t`, unsigned ones and bytes as `uint64_t`.
struct BusValue {
  using Items = std::vector<BusValue>;
  std::variant<std::monostate, bool, int64_t, uint64_t, double, QString, BusPath, Items> value;
  QString signature;

  BusValue() = default;
  BusValue(bool v) : value(v) {}                // NOLINT(google-explicit-constructor)
  BusValue(int v) : value(int64_t{v}) {}        // NOLINT(google-explicit-constructor)
  BusValue(int64_t v) : value(v) {}             // NOLINT(google-explicit-constructor)
  BusValue(uint32_t v) : value(uint64_t{v}) {}  // NOLINT(google-explicit-constructor)
  BusValue(uint64_t v) : value(v) {}            // NOLINT(google-explicit-constructor)
  BusValue(double v) : value(v) {}              // NOLINT(google-explicit-constructor)
  BusValue(QString v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  BusValue(BusPath v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  BusValue(Items v) : value(std::move(v)) {}    // NOLINT(google-explicit-constructor)
  // A value to be sent as a variant of `signature`.
  static BusValue Variant(QString signature, BusValue inner) {
    inner.signature = std::move(signature);
    return inner;
  }

  // The value as the type asked for; Error when it holds another.
  bool Bool() const;
  int64_t Int() const;   // a signed or unsigned integer
  QString Text() const;  // a text or an object path
  const Items& List() const;
  // Of a dictionary with text keys, the value of `key`; nullptr when it has none.
  const BusValue* Find(QStringView key) const;
};

// What a call sends: each argument with its signature ("s", "o", "as", "a{sv}", "(ss)"...).
struct BusArgument {
  QString signature;
  BusValue value;
};

// An error answer of a service: its name ("org.freedesktop.DBus.Error.AccessDenied") and message.
// The message of the exception is "<name>: <message>".
class BusError : public Error {
 public:
  BusError(QString name, QString message);
  ~BusError() override;

  const QString& Name() const { return name_; }
  const QString& Text() const { return text_; }

 private:
  QString name_;
  QString text_;
};

class MessageBus {
 public:
  // A connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS names another, as for every client of
  // it). Raises SystemError when the bus cannot be reached.
  static MessageBus System();
  ~MessageBus();
  MessageBus(MessageBus&&) noexcept;
  MessageBus& operator=(MessageBus&&) noexcept;

  // Calls a method and returns the values of its answer. Raises BusError with the service's error
  // answer (an unknown service, object or method included; "org.freedesktop.DBus.Error.NoReply"
  // when no answer comes within `timeout`), SystemError when the connection fails.
  std::vector<BusValue> Call(const QString& service, const QString& path, const QString& interface,
                             const QString& member, const std::vector<BusArgument>& arguments = {},
                             Milliseconds timeout = 25s);
  // An object's property, through org.freedesktop.DBus.Properties.Get.
  BusValue Property(const QString& service, const QString& path, const QString& interface,
                    const QString& name, Milliseconds timeout = 25s);

 private:
  struct State;
  explicit MessageBus(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tillon
