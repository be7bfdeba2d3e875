#include "driver/model/component_stream.h"

#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// The type bytes of stored values.
enum ValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

constexpr uint8_t kResourceMark = 0xFF;
constexpr uint16_t kRawData = 10;
constexpr uint8_t kFilerFlags = 0xF0;
constexpr uint8_t kChildPosition = 0x02;
// Objects within objects, and lists within lists: far more than any settings file holds, few
// enough that a file made to nest without end cannot exhaust the stack.
constexpr int kMaxDepth = 32;

class StreamReader {
 public:
  explicit StreamReader(QByteArrayView bytes) : bytes_(bytes) {}

  qsizetype Left() const { return bytes_.size() - at_; }

  QByteArrayView Take(int64_t count) {
    if (count < 0 || count > Left()) throw Error(Format(u"The component stream ends early, at byte %d", at_));
    const QByteArrayView taken = bytes_.sliced(at_, static_cast<qsizetype>(count));
    at_ += static_cast<qsizetype>(count);
    return taken;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Take(1)[0]); }
  uint8_t Peek() const {
    if (Left() < 1) throw Error(Format(u"The component stream ends early, at byte %d", at_));
    return static_cast<uint8_t>(bytes_[at_]);
  }
  uint64_t Unsigned(int size) {
    const QByteArrayView bytes = Take(size);
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
    return value;
  }
  QString ShortString() { return FromAnsi(Take(Byte())); }

  // An integer of any of the stored widths, with its sign.
  int64_t Integer(uint8_t type) {
    switch (type) {
      case vaInt8: return static_cast<int8_t>(Unsigned(1));
      case vaInt16: return static_cast<int16_t>(Unsigned(2));
      case vaInt32: return static_cast<int32_t>(Unsigned(4));
      case vaInt64: return static_cast<int64_t>(Unsigned(8));
      default:
        throw Error(Format(u"The component stream holds a value of type %d where a number belongs", type));
    }
  }

  TComponentValue Value(int depth) {
    const uint8_t type = Byte();
    switch (type) {
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64: return Integer(type);
      case vaFalse: return false;
      case vaTrue: return true;
      case vaString: return FromAnsi(Take(Byte()));
      case vaLString: return FromAnsi(Take(Unsigned(4)));
      case vaUTF8String: return QString::fromUtf8(Take(Unsigned(4)));
      case vaWString: {
        const QByteArrayView units = Take(2 * static_cast<int64_t>(Unsigned(4)));
        QString text(units.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
          text[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(units[2 * i]) |
                                                (static_cast<uint8_t>(units[2 * i + 1]) << 8)));
        }
        return text;
      }
      case vaIdent: return TComponentIdent{ShortString()};
      default: Skip(type, depth); return TComponentOther{type};
    }
  }

  // Passes over a value of `type` that no reader here takes.
  void Skip(uint8_t type, int depth) {
    if (depth > kMaxDepth) throw Error(u"The component stream nests its values too deep"_s);
    switch (type) {
      case vaNil:
      case vaNull: return;
      case vaSingle: Take(4); return;
      case vaCurrency:
      case vaDate:
      case vaDouble: Take(8); return;
      case vaExtended: Take(10); return;
      case vaBinary: Take(Unsigned(4)); return;
      case vaSet:
        // The names of the elements that are in the set, to an empty one.
        for (uint8_t length = Byte(); length != 0; length = Byte()) Take(length);
        return;
      case vaList:
        while (Peek() != vaNull) Value(depth + 1);
        Byte();
        return;
      case vaCollection:
        for (uint8_t item = Byte(); item != vaNull; item = Byte()) {
          if (item != vaList) {
            Integer(item);  // the item's order value
            if (Byte() != vaList) throw Error(u"The component stream holds a collection item of no form"_s);
          }
          Properties(depth + 1);
        }
        return;
      default: throw Error(Format(u"The component stream holds a value of unknown type %d", type));
    }
  }

  std::vector<std::pair<QString, TComponentValue>> Properties(int depth) {
    std::vector<std::pair<QString, TComponentValue>> properties;
    for (QString name = ShortString(); !name.isEmpty(); name = ShortString()) {
      TComponentValue value = Value(depth);
      properties.emplace_back(std::move(name), std::move(value));
    }
    return properties;
  }

  TComponentObject Object(int depth) {
    if (depth > kMaxDepth) throw Error(u"The component stream nests its objects too deep"_s);
    TComponentObject object;
    uint8_t first = Byte();
    if ((first & kFilerFlags) == kFilerFlags) {
      if (first & kChildPosition) Integer(Byte());
      first = Byte();
    }
    object.ClassName = FromAnsi(Take(first));
    object.Name = ShortString();
    object.Properties = Properties(depth);
    while (Peek() != 0) object.Children.push_back(Object(depth + 1));
    Byte();
    return object;
  }

 private:
  QByteArrayView bytes_;
  qsizetype at_ = 0;
};

}  // namespace

bool IsComponentResource(QByteArrayView bytes) {
  return !bytes.isEmpty() && static_cast<uint8_t>(bytes[0]) == kResourceMark;
}

TComponentObject ReadComponentResource(QByteArrayView bytes, QByteArrayView resource_name) {
  StreamReader header(bytes);
  if (header.Byte() != kResourceMark || header.Unsigned(2) != kRawData)
    throw Error(u"The file is no resource of raw data"_s);
  QByteArray name;
  for (uint8_t c = header.Byte(); c != 0; c = header.Byte()) name += static_cast<char>(c);
  if (name != resource_name)
    throw Error(u"The resource is named "_s + QString::fromLatin1(name) + u", not "_s +
                QString::fromLatin1(resource_name));
  header.Unsigned(2);  // memory flags
  const uint64_t size = header.Unsigned(4);
  StreamReader stream(header.Take(static_cast<int64_t>(size)));
  if (stream.Take(4) != QByteArrayView("TPF0")) throw Error(u"The resource holds no component stream"_s);
  return stream.Object(0);
}

}  // namespace tillon::driver
