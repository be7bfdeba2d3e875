#include "driver/model/tlv_parser.h"

#include <algorithm>

#include "driver/common/bin_utils.h"
#include "driver/common/logger.h"
#include "driver/model/format_tlv.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

uint16_t Word(QByteArrayView data, qsizetype pos) {
  uint16_t result = 0;
  for (int i = 0; i < 2; ++i) {
    if (pos + i < data.size())
      result |= static_cast<uint16_t>(static_cast<uint8_t>(data[pos + i]) << (8 * i));
  }
  return result;
}

QByteArray Item(int32_t number, const QByteArray& value) {
  if (value.size() > 0xFFFF) {
    throw Error(u"TLV length error: tag %1 holds %2 bytes"_s.arg(number).arg(value.size()));
  }
  return TFormatTLV::Int2ValueTLV(2, number) + TFormatTLV::Int2ValueTLV(2, value.size()) + value;
}

const TLogger& NodeLogger() {
  static const TLogger logger(u"TTagNode"_s);
  return logger;
}

}  // namespace

TTLVParser::TTLVParser() { tags_.CreateTags(); }

void TTLVParser::SetTaxValue(const QString& value) {
  tax_value_ = value;
  tags_.SetTaxValue(value);
  tags_.CreateTags();
}

void TTLVParser::Parse(QByteArrayView data) {
  items_.Clear();
  ParseTags(data, items_);
}

void TTLVParser::ParseTags(QByteArrayView data, TTLVTags& list) const {
  if (data.isEmpty()) return;
  if (data.size() < 4) throw Error(u"TLV length error"_s);
  qsizetype pos = 0;
  while (pos < data.size()) {
    const int32_t number = Word(data, pos);
    const int32_t length = Word(data, pos + 2);
    // A tag the catalogue lacks keeps its number, so that it is written back as it came.
    TTagInfo info{number, 0, ttStringNotFixed, true, {}, {}};
    if (const TTLVTag* known = tags_.FindTag(number)) info = known->Info();
    TTLVTag& tag = list.AddTag(info);
    const qsizetype start = std::min(pos + 4, data.size());
    tag.SetData(data.sliced(start, std::min<qsizetype>(length, data.size() - start)).toByteArray());
    tag.SetDataLen(length);
    pos += length + 4;
    if (tag.TagType() == ttSTLV) ParseTags(tag.Data(), tag.Items());
  }
}

QString TTLVParser::ParseTLV(QByteArrayView data) {
  Parse(data);
  return ItemsToText(items_, {});
}

QString TTLVParser::ParseTLVAsHex(QStringView text) { return ParseTLV(HexToStr(text)); }

QString TTLVParser::ItemsToText(const TTLVTags& list, const QString& indent) const {
  QString result;
  for (int i = 0; i < list.Count(); ++i) {
    const TTLVTag& tag = list.Items(i);
    result += indent + tag.GetText2(show_tag_numbers_) + u"\r\n"_s;
    if (tag.Items().Count() > 0) result += ItemsToText(tag.Items(), indent + u' ');
  }
  return result;
}

TTagNode::TTagNode() = default;

TTagNode::TTagNode(TTagNode* parent, int32_t number, uint32_t type)
    : parent_(parent), tag_(number), tag_type_(type), tag_id_(-1) {}

TTagNode& TTagNode::AddTag(int32_t number, uint32_t type) {
  auto child = std::unique_ptr<TTagNode>(new TTagNode(this, number, type));
  if (type == ttSTLV) {
    // Identifiers are counted over the whole tree: counted below this node alone, a container of
    // a sibling branch could get the same number and receive tags meant for the other.
    const TTagNode* root = this;
    while (root->parent_ != nullptr) root = root->parent_;
    const int32_t id = root->GetFreeTagID();
    child->tag_id_ = id;
    child->last_tag_id_ = id;
    last_tag_id_ = id;
  }
  nodes_.list_.push_back(std::move(child));
  return *nodes_.list_.back();
}

int32_t TTagNode::GetLastTagID() const {
  int32_t result = last_tag_id_;
  for (const auto& child : nodes_.list_) {
    if (child->tag_type_ == ttSTLV) result = std::max(result, child->GetLastTagID());
  }
  return result;
}

TTagNode* TTagNode::NodeByTagID(int32_t id) {
  // Only containers take tags: the -1 of the other nodes names none of them.
  if (tag_type_ != ttSTLV) return nullptr;
  if (tag_id_ == id) return this;
  for (const auto& child : nodes_.list_) {
    if (TTagNode* found = child->NodeByTagID(id)) return found;
  }
  return nullptr;
}

int32_t TTagNode::GetStrLength(int32_t number) {
  const TTagInfo* info = FindCatalogueTag(number);
  return info != nullptr && info->IsFixedLength ? info->TagLen : 0;
}

uint64_t TTagNode::BinNumber() const {
  const qsizetype count = std::min<qsizetype>({bin_value_.size(), value_length_, 8});
  return TFormatTLV::ValueTLV2Int(QByteArrayView(bin_value_).first(std::max<qsizetype>(count, 0)));
}

QByteArray TTagNode::GetValue() const {
  switch (tag_type_) {
    case ttSTLV: {
      QByteArray result;
      for (const auto& child : nodes_.list_) result += child->GetTLV();
      return result;
    }
    case ttByte: return TFormatTLV::Int2ValueTLV(1, int_value_);
    case ttUint16: return TFormatTLV::Int2ValueTLV(2, int_value_);
    case ttUInt32: return TFormatTLV::Int2ValueTLV(4, int_value_);
    case ttVLN: {
      // A value given in fewer bytes than its length is the same number, zero-extended.
      const QByteArray result = TFormatTLV::VLN2ValueTLVLen(value_length_, static_cast<int64_t>(BinNumber()));
      if (TLogger::Enabled()) {
        NodeLogger().Debug(u"TTagNode.GetValue.ttVLN: "_s + StrToHex(bin_value_));
        NodeLogger().Debug(u"TTagNode.GetValue.ttVLN: "_s + StrToHex(result));
      }
      return result;
    }
    case ttFVLN: return TFormatTLV::FVLN2ValueTLVLen(value_length_, fvln_value_);
    case ttBitMask: return TFormatTLV::Int2ValueTLV(value_length_, static_cast<int64_t>(BinNumber()));
    case ttUnixTime: return TFormatTLV::UnixTime2ValueTLV(date_time_value_);
    case ttString: {
      const int32_t fixed = GetStrLength(tag_);
      if (fixed == 0) return TFormatTLV::ASCII2ValueTLV(str_value_);
      return TFormatTLV::ASCII2ValueTLV(str_value_.left(fixed).leftJustified(fixed, u' '));
    }
    case ttStringNotFixed: return TFormatTLV::ASCII2ValueTLV(str_value_);
    case ttFVLND: return TFormatTLV::FVLND2ValueTLVLen(value_length_, fvlnd_value_);
    case ttByteArray: return bin_value_;
    default: return {};
  }
}

QByteArray TTagNode::GetTLV() const { return Item(tag_, GetValue()); }

}  // namespace tillon::driver
