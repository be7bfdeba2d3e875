// The class library's component resource, as its component streaming writes an object and the
// objects it owns: a 16-bit resource header, the signature "TPF0", then each object as its class
// name, its own name, its stored properties and its children, every list ended by a zero byte.
// Property values carry a type byte of their own.
//
// The bytes come from a file that any program may have written: reading checks every length
// against what is left and never reads past the end, and what it cannot read raises Error.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

namespace tillon::driver {

// An enumeration's value, stored by the identifier of its element.
struct TComponentIdent {
  QString Name;
  friend bool operator==(const TComponentIdent&, const TComponentIdent&) = default;
};

// The values that the readers of this system take; any other stored value is kept as its type
// byte alone, so that a reader can name it when it refuses it.
struct TComponentOther {
  uint8_t Type = 0;
  friend bool operator==(const TComponentOther&, const TComponentOther&) = default;
};
using TComponentValue = std::variant<int64_t, bool, QString, TComponentIdent, TComponentOther>;

struct TComponentObject {
  QString ClassName;
  QString Name;
  std::vector<std::pair<QString, TComponentValue>> Properties;
  std::vector<TComponentObject> Children;
};

// Whether `bytes` begin as a resource of the component form rather than as text.
bool IsComponentResource(QByteArrayView bytes);

// The root object of a resource of raw data named `resource_name` (in upper case, as the header
// holds it). Raises Error naming what is wrong: another header or name, a size beyond the file, no
// signature, a value of a type that cannot be passed over, objects nested beyond reason, or any
// length that runs past the data.
TComponentObject ReadComponentResource(QByteArrayView bytes, QByteArrayView resource_name);

}  // namespace tillon::driver
