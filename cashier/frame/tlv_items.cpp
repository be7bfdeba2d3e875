/*
 * Converts between TLV bytes, a tree of typed items and the configuration's values. The tag alone
 * decides how a value is encoded: TagKind looks it up, and the factories, the parser and the value
 * conversion all switch on the kind it returns. Reading goes from ParseItems through OfKind to
 * SetValue, which calls ParseItems again for a container. Writing goes from Wire through Value and
 * back into Wire for the children. Numbers are little-endian throughout, and the long form widens
 * an item's length from two bytes to four.
 */
#include "cashier/frame/tlv_items.h"

#include <QStringList>
#include <cmath>

#include "cashier/frame/hex_digests.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"

namespace tillon::tallix {
namespace {

// Both ends are inclusive, and a single tag has first equal to last. The kind is the number that
// OfKind and ItemFromValue switch on, so a new kind needs a case in both.
struct TagRange {
  int first, last, kind;
};

// clang-format off
constexpr TagRange kTags[] = {
    {1050, 1055, 1}, {2602, 2602, 1}, {2613, 2613, 1}, {2615, 2615, 1}, {2619, 2619, 1},
    {2814, 2814, 1}, {8220, 8221, 1}, {8308, 8309, 1}, {8312, 8312, 1}, {8317, 8318, 1},
    {8322, 8322, 1}, {9000, 9000, 1},
    {1038, 1038, 2}, {1042, 1042, 2}, {1097, 1097, 2}, {2503, 2503, 2}, {2616, 2616, 2},
    {2820, 2820, 2}, {2855, 2856, 2}, {8200, 8200, 2}, {8211, 8211, 2}, {8213, 8213, 2},
    {8219, 8219, 2}, {8225, 8225, 2}, {8307, 8307, 2}, {8310, 8310, 2}, {8319, 8320, 2},
    {2500, 2500, 3}, {2611, 2611, 3}, {2821, 2821, 3}, {2846, 2846, 3}, {2848, 2848, 3},
    {8215, 8215, 3}, {8306, 8306, 3}, {8323, 8323, 3},
    {1032, 1033, 4}, {1059, 1059, 4}, {1067, 1069, 4}, {1071, 1071, 4}, {1084, 1084, 4},
    {2604, 2604, 4}, {2610, 2610, 4}, {2800, 2807, 4}, {2812, 2813, 4}, {2815, 2816, 4},
    {2818, 2819, 4}, {2822, 2823, 4}, {2825, 2826, 4}, {2834, 2834, 4}, {2836, 2836, 4},
    {2841, 2845, 4}, {2859, 2859, 4}, {8007, 8007, 4}, {8101, 8101, 4}, {8103, 8103, 4},
    {8223, 8223, 4},
    {1012, 1012, 5}, {2601, 2601, 5}, {7000, 7000, 5}, {8314, 8314, 5},
    {1020, 1020, 6}, {1031, 1031, 6}, {1035, 1035, 6}, {1043, 1043, 6}, {1064, 1064, 6},
    {1072, 1072, 6}, {1079, 1079, 6}, {1081, 1081, 6}, {2501, 2501, 6}, {2609, 2609, 6},
    {2811, 2811, 6}, {2817, 2817, 6}, {2833, 2833, 6}, {2835, 2835, 6},
    {1023, 1023, 7}, {1034, 1034, 7}, {1063, 1063, 7}, {1070, 1070, 7},
    {1008, 1009, 8}, {1013, 1014, 8}, {1017, 1018, 8}, {1021, 1021, 8}, {1029, 1030, 8},
    {1037, 1037, 8}, {1041, 1041, 8}, {1048, 1049, 8}, {1060, 1061, 8}, {1065, 1066, 8},
    {1073, 1078, 8}, {1080, 1080, 8}, {1082, 1083, 8}, {1085, 1086, 8}, {1098, 1098, 8},
    {2502, 2502, 8}, {2600, 2600, 8}, {2603, 2603, 8}, {2605, 2608, 8}, {2612, 2612, 8},
    {2614, 2614, 8}, {2617, 2618, 8}, {2620, 2621, 8}, {2809, 2810, 8}, {2824, 2824, 8},
    {2827, 2832, 8}, {2837, 2837, 8}, {2840, 2840, 8}, {2852, 2854, 8}, {8311, 8311, 8},
    {8313, 8313, 8}, {8315, 8316, 8}, {8321, 8321, 8}, {8325, 8327, 8}, {8337, 8339, 8},
    {2808, 2808, 9},
    {2857, 2857, 10}, {8222, 8222, 10},
};
// clang-format on

constexpr int64_t kPowers[] = {1, 10, 100, 1000, 10000};

// Writes the low byte first and exactly size bytes: 300 in two bytes is 2C 01. Bits above that
// width are dropped.
void AppendLittle(QByteArray& out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Accepts zero to eight bytes, and no bytes read as 0, which is how VlnBytes writes zero. The
// value is not sign-extended: four FF bytes give 4294967295.
uint64_t ReadLittle(QByteArrayView bytes) {
  if (bytes.size() > 8) throw ConvertError(u"Переполнение целого значения TLV");
  uint64_t value = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) value |= uint64_t(uint8_t(bytes[i])) << (8 * i);
  return value;
}

// Uses as few bytes as the value needs: 300 gives 2C 01 and 0 gives none. A negative number cast
// to unsigned takes all eight.
QByteArray VlnBytes(uint64_t value) {
  QByteArray out;
  for (; value != 0; value >>= 8) out.append(static_cast<char>(value & 0xFF));
  return out;
}

}  // namespace

// Returns 0 for a tag outside the table, which the callers treat as no item.
int TagKind(int tag) {
  for (const TagRange& range : kTags)
    if (tag >= range.first && tag <= range.last) return range.kind;
  return 0;
}

TlvItem TlvItem::Int(int tag, int size, int64_t value) {
  TlvItem item(tag, Class::kInt);
  item.size_ = size;
  item.number_ = value;
  return item;
}

TlvItem TlvItem::UnixTime(int tag, DateTime value) {
  TlvItem item(tag, Class::kUnixTime);
  item.time_ = value;
  return item;
}

TlvItem TlvItem::Vln(int tag, int64_t value) {
  TlvItem item(tag, Class::kVln);
  item.number_ = value;
  return item;
}

TlvItem TlvItem::FVln(int tag, Currency value) {
  TlvItem item(tag, Class::kFVln);
  // Raw ten-thousandths, the scale that Value and SetValue count on: 12.5 is held as 125000.
  item.number_ = value.Raw();
  return item;
}

TlvItem TlvItem::Ascii(int tag, QString value) {
  TlvItem item(tag, Class::kAscii);
  item.text_ = std::move(value);
  return item;
}

// The flag is passed on when the container's bytes are parsed, and it decides whether SetLongForm
// may change this container.
TlvItem TlvItem::Stlv(int tag, bool long_children) {
  TlvItem item(tag, Class::kStlv);
  item.long_children_ = long_children;
  // 8103 carries a 4-byte length wherever it stands.
  if (long_children && tag == 8103) item.long_form_ = true;
  return item;
}

TlvItem TlvItem::Binary(int tag, QByteArray value) {
  TlvItem item(tag, Class::kBinary);
  item.bytes_ = std::move(value);
  return item;
}

// Makes a blank item of the tag's class for the parser, which then fills it through SetValue.
// Kinds without a case here, such as 9, give nothing, like unknown tags.
std::optional<TlvItem> TlvItem::OfKind(int tag, bool long_children) {
  switch (TagKind(tag)) {
    case 1: return Int(tag, 1, 0);
    case 2: return Int(tag, 4, 0);
    case 3: return Int(tag, 2, 0);
    case 4: return Stlv(tag, long_children);
    case 5: return UnixTime(tag, DateTime::FromUnix(0));
    case 6: return Vln(tag, 0);
    case 7: return FVln(tag, 0);
    case 8: return Ascii(tag, {});
    case 10: return Binary(tag, {});
    default: return std::nullopt;
  }
}

void TlvItem::SetLongForm(bool long_form) {
  // A container made without long children keeps the length form it has. Other items take whatever
  // their parent or the parser gives them.
  if (class_ == Class::kStlv && !long_children_) return;
  long_form_ = long_form;
}

// The child takes over this item's length form, so the parent's form has to be settled before
// children are added. The returned reference lasts until the next AddChild, which may move the
// vector's elements.
TlvItem& TlvItem::AddChild(TlvItem child) {
  child.SetLongForm(long_form_);
  children_.push_back(std::move(child));
  return children_.back();
}

// Looks at direct children only and returns the first when a tag repeats. The pointer lasts as
// long as the list of children stays unchanged.
const TlvItem* TlvItem::Find(int tag) const {
  for (const TlvItem& child : children_)
    if (child.tag_ == tag) return &child;
  return nullptr;
}

QByteArray TlvItem::Value() const {
  QByteArray out;
  switch (class_) {
    case Class::kInt: AppendLittle(out, static_cast<uint64_t>(number_), size_); break;
    case Class::kUnixTime: {
      // The difference is in milliseconds and is rounded to the nearest second, not cut: 1500
      // gives 2.
      const int64_t seconds =
          std::llround(static_cast<double>((time_ - DateTime::FromUnix(0)).count()) / 1000.0);
      AppendLittle(out, static_cast<uint64_t>(seconds), 4);
      break;
    }
    case Class::kVln: out = VlnBytes(static_cast<uint64_t>(number_)); break;
    case Class::kFVln: {
      // Finds the fewest decimals that lose nothing. For 12.5, held as 125000, division by 10000
      // leaves a remainder and division by 1000 does not, so decimals is 1 and the bytes are 01
      // 7D. The bound of 4 keeps the index into kPowers from going negative. Zero stops at once
      // and encodes as the single byte 00.
      int decimals = 0;
      while (decimals < 4 && number_ % kPowers[4 - decimals] != 0) ++decimals;
      out.append(static_cast<char>(decimals));
      out.append(VlnBytes(static_cast<uint64_t>(number_ / kPowers[4 - decimals])));
      break;
    }
    case Class::kAscii: out = ToOem(text_); break;
    case Class::kStlv:
      for (const TlvItem& child : children_) out.append(child.Wire());
      break;
    case Class::kBinary: out = bytes_; break;
  }
  return out;
}

// The value is built first because its size goes before it. Tag 1020 with the number 300 in the
// short form is FC 03, 02 00, 2C 01. The length counts the value alone, not the header.
QByteArray TlvItem::Wire() const {
  const QByteArray value = Value();
  QByteArray out;
  AppendLittle(out, static_cast<uint64_t>(tag_), 2);
  AppendLittle(out, static_cast<uint64_t>(value.size()), long_form_ ? 4 : 2);
  out.append(value);
  return out;
}

// Replaces the value and keeps the tag, class and length form. For a container the form must
// already be set, since its children are parsed by it.
void TlvItem::SetValue(QByteArrayView bytes) {
  switch (class_) {
    case Class::kInt:
      number_ = static_cast<int64_t>(ReadLittle(bytes));
      // The width follows the received bytes and not the tag's usual size, so the item is written
      // back as wide as it came.
      size_ = static_cast<int>(bytes.size());
      break;
    case Class::kUnixTime:
      // Four bytes are read as a signed number of seconds; any other length gives the Unix epoch.
      time_ = DateTime::FromUnix(bytes.size() == 4 ? static_cast<int32_t>(ReadLittle(bytes)) : 0);
      break;
    case Class::kVln: number_ = static_cast<int64_t>(ReadLittle(bytes)); break;
    case Class::kFVln: {
      // A lone decimals byte is the amount 0, which is how 0 encodes.
      if (bytes.isEmpty() || uint8_t(bytes[0]) > 4) throw ConvertError(u"Не верная длина FVLN");
      const int decimals = uint8_t(bytes[0]);
      const uint64_t scaled = ReadLittle(bytes.sliced(1));
      // The reverse of the scaling in Value: bytes 01 7D have one decimal, so 125 is multiplied by
      // 1000 and gives 125000, which is 12.5. The limit is tested by division because the product
      // itself could overflow.
      const auto factor = static_cast<uint64_t>(kPowers[4 - decimals]);
      // The amount is held in ten-thousandths: a number that does not fit there is no amount.
      if (scaled > static_cast<uint64_t>(INT64_MAX) / factor)
        throw ConvertError(u"Переполнение целого значения TLV");
      number_ = static_cast<int64_t>(scaled * factor);
      break;
    }
    case Class::kAscii: text_ = FromOem(bytes); break;
    case Class::kStlv: children_ = ParseItems(bytes, long_children_, long_form_); break;
    case Class::kBinary: bytes_ = bytes.toByteArray(); break;
  }
}

// Binary data comes out as hex text. A container has no single value and gives an empty one; its
// children have to be read one by one.
Variant TlvItem::AsVariant() const {
  switch (class_) {
    case Class::kInt:
    case Class::kVln: return Variant(number_);
    case Class::kUnixTime: return Variant(time_);
    case Class::kFVln: return Variant(Amount());
    case Class::kAscii: return Variant(text_);
    case Class::kBinary: return Variant(BytesToHex(bytes_));
    case Class::kStlv: break;
  }
  return {};
}

QString TlvItem::AsText() const {
  switch (class_) {
    case Class::kInt: return QString::number(number_);
    case Class::kVln: return QString::number(static_cast<int32_t>(number_));
    case Class::kUnixTime: return time_.Format(u"dd.mm.yyyy hh:nn:ss");
    case Class::kFVln: return Amount().ToString();
    case Class::kAscii: return text_;
    case Class::kBinary: return BytesToHex(bytes_);
    case Class::kStlv: {
      // Each child gives "tag -> text". The lines of a nested container follow its own arrow
      // without indentation, so the text does not show where that container ends.
      QStringList lines;
      for (const TlvItem& child : children_)
        lines.append(QString::number(child.tag_) + u" -> " + child.AsText());
      return lines.join(u"\r\n");
    }
  }
  return {};
}

// Reads items until fewer bytes remain than a header needs, and ignores such a tail without an
// error. Errors come from values that do not convert and from nesting that is too deep.
std::vector<TlvItem> ParseItems(QByteArrayView data, bool long_children, bool long_form) {
  // Containers nest a few levels in every message; a chain of thousands would only exhaust the
  // stack of the thread that reads it.
  constexpr int kDeepest = 64;
  // Counted per thread because the recursion passes through SetValue, which has no depth argument
  // to hand on.
  thread_local int depth = 0;
  if (depth >= kDeepest) throw ConvertError(u"Слишком глубокая вложенность TLV");
  ++depth;
  // Lowers the count on every way out, also when a nested value throws; otherwise later messages
  // on this thread would start too deep. It is declared after the increment, so the refusal above
  // changes nothing.
  const struct Leave {
    ~Leave() { --depth; }
  } leave;
  std::vector<TlvItem> items;
  qsizetype at = 0;
  while (data.size() - at >= 4) {
    const int tag = static_cast<int>(ReadLittle(data.sliced(at, 2)));
    const bool item_long = long_form || tag == 8103;
    if (item_long && data.size() - at < 6) break;
    const qsizetype header = item_long ? 6 : 4;
    const auto length = static_cast<qsizetype>(ReadLittle(data.sliced(at + 2, header - 2)));
    const qsizetype start = at + header;
    // A length that runs past the data is cut to what is left, so a truncated last item is still
    // read.
    const qsizetype taken = std::min(length, data.size() - start);
    const QByteArrayView value = data.sliced(start, taken);
    at = start + taken;
    std::optional<TlvItem> item = TlvItem::OfKind(tag, long_children);
    // The position has already moved past the value, so an unknown tag is skipped whole and
    // reading goes on with the next item.
    if (!item) continue;
    // Must come before SetValue, which hands the form on to the children of a container.
    item->SetLongForm(item_long);
    item->SetValue(value);
    items.push_back(std::move(*item));
  }
  return items;
}

// An array becomes a container whose elements are pairs of tag and value, and a pair whose value
// is an array becomes a nested container. At the top level a value that is neither an array nor
// text gives nothing, while inside a pair such a value goes to ItemFromValue.
std::optional<TlvItem> ItemFromVariant(const Variant& value, int tag) {
  if (value.IsArray()) {
    TlvItem container = TlvItem::Stlv(tag, false);
    for (const Variant& column : value.ToArray()) {
      const VariantArray& pair = column.ToArray();
      // Elements after the second are ignored; a shorter pair fails the whole conversion.
      if (pair.size() < 2) throw ConvertError(u"Ожидалась пара из тега и значения");
      const int child_tag = pair[0].ToInt();
      std::optional<TlvItem> child =
          pair[1].IsArray() ? ItemFromVariant(pair[1], child_tag) : ItemFromValue(child_tag, pair[1]);
      // A child whose tag has no usable kind is left out, and the container is still returned.
      if (child) container.AddChild(std::move(*child));
    }
    return container;
  }
  if (value.IsText()) return ItemFromValue(tag, value);
  return std::nullopt;
}

// The tag picks the conversion, whatever type the value has. Container tags give nothing here,
// since containers are built from arrays in ItemFromVariant.
std::optional<TlvItem> ItemFromValue(int tag, const Variant& value) {
  switch (TagKind(tag)) {
    case 1: return TlvItem::Int(tag, 1, value.ToInt64());
    case 2: return TlvItem::Int(tag, 4, value.ToInt64());
    case 3: return TlvItem::Int(tag, 2, value.ToInt64());
    case 5: return TlvItem::UnixTime(tag, value.ToDate());
    case 6: return TlvItem::Vln(tag, value.ToInt64());
    case 7: return TlvItem::FVln(tag, value.ToCurrency());
    case 8: return TlvItem::Ascii(tag, value.ToText());
    case 10: return TlvItem::Binary(tag, ToAnsi(value.ToText()));
    default: return std::nullopt;
  }
}

}  // namespace tillon::tallix
