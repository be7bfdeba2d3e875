// Reading fiscal documents in TLV form into tags (TTLVParser), and building TLV items value by
// value, containers included (TTagNode).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/model/tlv_tags.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

class TTLVParser {
 public:
  TTLVParser();

  const TTLVTags& Tags() const { return tags_; }
  const TTLVTags& Items() const { return items_; }
  TTLVTags& Items() { return items_; }
  bool ShowTagNumbers() const { return show_tag_numbers_; }
  void SetShowTagNumbers(bool value) { show_tag_numbers_ = value; }
  const QString& TaxValue() const { return tax_value_; }
  // Rebuilds the catalogue so that the rate-dependent names show the rate.
  void SetTaxValue(const QString& value);

  // Replaces the items with the document's tags. Raises "TLV length error" for input or a
  // container value of 1 to 3 bytes, leaving the items read so far.
  void Parse(QByteArrayView data);
  void ParseTags(QByteArrayView data, TTLVTags& list) const;
  QString ParseTLV(QByteArrayView data);
  // Pairs of hexadecimal digits, blanks allowed.
  QString ParseTLVAsHex(QStringView text);
  // Each tag's line after `indent`, CR LF, then its children one blank further in.
  QString ItemsToText(const TTLVTags& list, const QString& indent) const;

 private:
  TTLVTags tags_;
  TTLVTags items_;
  bool show_tag_numbers_ = false;
  QString tax_value_;
};

class TTagNode;

// The children of a node, which it owns.
class TTagNodes {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  TTagNode& Items(int index) const { return *list_.at(static_cast<size_t>(index)); }
  void Clear() { list_.clear(); }

 private:
  friend class TTagNode;
  std::vector<std::unique_ptr<TTagNode>> list_;
};

// A node of a tag tree under construction. A root stands for the container that the tree
// encodes; every container node of one tree has an identifier of its own, by which the caller
// picks the container that receives the next tag.
class TTagNode {
 public:
  // A root: a container with the identifier 0.
  TTagNode();
  TTagNode(const TTagNode&) = delete;
  TTagNode& operator=(const TTagNode&) = delete;

  // A child of this node. A container child gets the next identifier free in the whole tree.
  TTagNode& AddTag(int32_t number, uint32_t type);
  // The largest container identifier handed out at or below this node.
  int32_t GetLastTagID() const;
  int32_t GetFreeTagID() const { return GetLastTagID() + 1; }
  // This node or the first container below it, depth first, with that identifier; null if none.
  TTagNode* NodeByTagID(int32_t id);

  int32_t GetLength() const { return static_cast<int32_t>(GetValue().size()); }
  QByteArray GetValue() const;
  // Number and length, two bytes each, little-endian, then the value. Raises when the value does
  // not fit the 16-bit length.
  QByteArray GetTLV() const;
  // The fixed length that the catalogue gives a text tag, else 0.
  static int32_t GetStrLength(int32_t number);

  TTagNodes& Nodes() { return nodes_; }
  const TTagNodes& Nodes() const { return nodes_; }
  TTagNode* ParentNode() const { return parent_; }
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t value) { tag_ = value; }
  uint32_t TagType() const { return tag_type_; }
  void SetTagType(uint32_t value) { tag_type_ = value; }
  int32_t TagLength() const { return tag_length_; }
  void SetTagLength(int32_t value) { tag_length_ = value; }
  int32_t TagID() const { return tag_id_; }
  void SetTagID(int32_t value) { tag_id_ = value; }
  int32_t LastTagID() const { return last_tag_id_; }
  void SetLastTagID(int32_t value) { last_tag_id_ = value; }
  int32_t IntValue() const { return int_value_; }
  void SetIntValue(int32_t value) { int_value_ = value; }
  const QString& StrValue() const { return str_value_; }
  void SetStrValue(const QString& value) { str_value_ = value; }
  int32_t ValueLength() const { return value_length_; }
  void SetValueLength(int32_t value) { value_length_ = value; }
  const QByteArray& BinValue() const { return bin_value_; }
  void SetBinValue(const QByteArray& value) { bin_value_ = value; }
  DateTime DateTimeValue() const { return date_time_value_; }
  void SetDateTimeValue(DateTime value) { date_time_value_ = value; }
  Currency FVLNValue() const { return fvln_value_; }
  void SetFVLNValue(Currency value) { fvln_value_ = value; }
  double FVLNDValue() const { return fvlnd_value_; }
  void SetFVLNDValue(double value) { fvlnd_value_ = value; }

 private:
  TTagNode(TTagNode* parent, int32_t number, uint32_t type);
  // The first ValueLength bytes of BinValue as a number, missing bytes counting as zero.
  uint64_t BinNumber() const;

  TTagNodes nodes_;
  TTagNode* parent_ = nullptr;
  int32_t tag_ = 0;
  int32_t tag_length_ = 0;
  uint32_t tag_type_ = ttSTLV;
  int32_t int_value_ = 0;
  QString str_value_;
  int32_t tag_id_ = 0;
  int32_t last_tag_id_ = 0;
  int32_t value_length_ = 0;
  QByteArray bin_value_;
  DateTime date_time_value_;
  Currency fvln_value_;
  double fvlnd_value_ = 0;
};

}  // namespace tillon::driver
