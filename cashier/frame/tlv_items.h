// The items of the cloud exchange: tag, length and value, some of them containers of further items.
// One type for every kind; the tag table fixes which kind a tag is. These are the cloud's own items,
// apart from the fiscal register's documents.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::tallix {

// The kinds of the tag table: 1, 2 and 3 integers of 1, 4 and 2 bytes, 4 container, 5 Unix time,
// 6 VLN, 7 FVLN, 8 text, 9 a tag with no class, 10 bytes. Any other tag is kind 0.
int TagKind(int tag);

class TlvItem {
 public:
  enum class Class { kInt, kUnixTime, kVln, kFVln, kAscii, kStlv, kBinary };

  static TlvItem Int(int tag, int size, int64_t value);  // size 1, 2 or 4
  static TlvItem UnixTime(int tag, DateTime value);
  static TlvItem Vln(int tag, int64_t value);
  static TlvItem FVln(int tag, Currency value);
  static TlvItem Ascii(int tag, QString value);
  static TlvItem Stlv(int tag, bool long_children = false);
  static TlvItem Binary(int tag, QByteArray value);
  // An empty item of the tag's kind; nothing for kinds 0 and 9.
  static std::optional<TlvItem> OfKind(int tag, bool long_children);

  int Tag() const { return tag_; }
  Class Kind() const { return class_; }
  bool LongForm() const { return long_form_; }
  // A container takes the flag only when its children are long.
  void SetLongForm(bool long_form);

  // A child takes the container's long form.
  TlvItem& AddChild(TlvItem child);
  const std::vector<TlvItem>& Children() const { return children_; }
  // The first child with the tag, or null.
  const TlvItem* Find(int tag) const;

  QByteArray Value() const;  // the encoded value
  // The tag, the length in 2 bytes (4 in the long form), both little-endian, and the value.
  QByteArray Wire() const;
  // Decodes `bytes` as the value. Raises ConvertError for a malformed FVLN or an integer of more
  // than 8 bytes.
  void SetValue(QByteArrayView bytes);

  int64_t Integer() const { return number_; }  // of integers, VLN and FVLN (ten-thousandths)
  DateTime Time() const { return time_; }
  Currency Amount() const { return Currency::FromRaw(number_); }
  const QString& Text() const { return text_; }
  const QByteArray& Bytes() const { return bytes_; }

  Variant AsVariant() const;
  QString AsText() const;

 private:
  TlvItem(int tag, Class kind) : tag_(tag), class_(kind) {}

  int tag_;
  Class class_;
  bool long_form_ = false;
  bool long_children_ = false;
  int size_ = 0;  // of integers
  int64_t number_ = 0;
  DateTime time_;
  QString text_;
  QByteArray bytes_;
  std::vector<TlvItem> children_;
};

// The items of a message body. A tag of kind 0 or 9 is skipped; a truncated body ends at the last
// whole header, and a value cut short keeps the bytes there are. Tag 8103 always has a 4-byte length.
std::vector<TlvItem> ParseItems(QByteArrayView data, bool long_children, bool long_form);

// A container from an array of [tag, value] columns (index 0 the tag, 1 the value; a value that is
// an array is a container itself), or the item of a text. Anything else makes nothing.
std::optional<TlvItem> ItemFromVariant(const Variant& value, int tag);
// The item of the tag's kind holding `value`; nothing for kinds 0, 4 and 9. Raises the variant's
// conversion error.
std::optional<TlvItem> ItemFromValue(int tag, const Variant& value);

}  // namespace tillon::tallix
