// The tags of fiscal documents: the catalogue of the tags the driver knows (number, encoding,
// length, printed name and description), and the tags of a parsed document with their value
// bytes and, for containers, their children. A tag renders its value as the printed line.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tillon::driver {

// The same numbers as the engine's TagType property.
enum TTagType : uint32_t {
  ttByte = 0,
  ttUint16 = 1,
  ttUInt32 = 2,
  ttVLN = 3,
  ttFVLN = 4,
  ttBitMask = 5,
  ttUnixTime = 6,
  ttString = 7,
  ttSTLV = 8,
  ttByteArray = 9,
  ttStringNotFixed = 10,
  ttFVLND = 11,
};

struct TTagInfo {
  int32_t TagID = 0;
  // The exact length when IsFixedLength, else the catalogue's maximum (not enforced) or 0.
  int32_t TagLen = 0;
  uint32_t TagType = ttByte;
  bool IsFixedLength = false;
  QString Description;
  QString ShortDescription;
};

class TTLVTag;

// An owning list of tags, in insertion order.
class TTLVTags {
 public:
  TTLVTags() = default;
  TTLVTags(const TTLVTags& other) { *this = other; }
  TTLVTags& operator=(const TTLVTags& other);
  TTLVTags(TTLVTags&&) noexcept = default;
  TTLVTags& operator=(TTLVTags&&) noexcept = default;
  ~TTLVTags();

  void Clear();
  int Count() const { return static_cast<int>(list_.size()); }
  TTLVTag& Items(int index) const { return *list_.at(static_cast<size_t>(index)); }

  TTLVTag& AddTag(const TTagInfo& info);
  TTLVTag& AddTag(int32_t number, const QString& description, const QString& short_description, uint32_t type,
                  int32_t length, bool fixed);
  // Appends a deep copy.
  TTLVTag& Add(const TTLVTag& tag);
  // Takes the tag out of the list and hands it over; nothing when it is not in the list.
  std::unique_ptr<TTLVTag> RemoveItem(const TTLVTag& tag);

  // Fills the list with the driver's catalogue, the rate-dependent names built with TaxValue and
  // TaxValue2 and every text in the interface language.
  void CreateTags();

  // The first tag of this level with that number, or null.
  TTLVTag* FindTag(int32_t number) const;
  // Whether the number occurs at any depth.
  bool TagExists(int32_t number) const;
  // The TLV items of every tag, one after another.
  QByteArray GetBinData() const;
  void Assign(const TTLVTags& source);
  // Each tag's line after `indent`, CR LF, then its children two blanks further in.
  QString GetText2(bool show_numbers, const QString& indent) const;

  const QString& TaxValue() const { return tax_value_; }
  void SetTaxValue(const QString& value) { tax_value_ = value; }
  const QString& TaxValue2() const { return tax_value2_; }
  void SetTaxValue2(const QString& value) { tax_value2_ = value; }

 private:
  std::vector<std::unique_ptr<TTLVTag>> list_;
  QString tax_value_ = QStringLiteral("20");
  QString tax_value2_;
};

class TTLVTag {
 public:
  explicit TTLVTag(const TTagInfo& info) : info_(info) {}
  TTLVTag(const TTLVTag& other) = default;
  TTLVTag& operator=(const TTLVTag& other) = default;

  const QByteArray& Data() const { return data_; }
  void SetData(const QByteArray& data) { data_ = data; }
  // The length the TLV header stated, which a cut document leaves above Data's.
  int32_t DataLen() const { return data_len_; }
  void SetDataLen(int32_t length) { data_len_ = length; }
  TTLVTags& Items() { return items_; }
  const TTLVTags& Items() const { return items_; }
  const TTagInfo& Info() const { return info_; }
  void SetInfo(const TTagInfo& info) { info_ = info; }

  int32_t TagID() const { return info_.TagID; }
  int32_t TagLen() const { return info_.TagLen; }
  uint32_t TagType() const { return info_.TagType; }
  bool FixedLength() const { return info_.IsFixedLength; }
  const QString& Description() const { return info_.Description; }
  const QString& ShortDescription() const { return info_.ShortDescription; }

  uint64_t AsInteger() const;
  // TagLen bytes, little-endian; raises "Invalid data length" for a TagLen outside 1 to 8.
  void SetAsInteger(uint64_t value);

  // Number and length (two bytes each, little-endian), then the value: Data, or the children's
  // items for a container. Raises when the value does not fit the 16-bit length.
  QByteArray GetBinData() const;
  // The value as text; never fails on short data.
  QString GetText() const;
  // The printed line: the short name, a colon and the value, the number and a comma in front.
  QString GetText2(bool show_number) const;
  void Assign(const TTLVTag& tag) { *this = tag; }

 private:
  QByteArray data_;
  TTagInfo info_;
  int32_t data_len_ = 0;
  TTLVTags items_;
};

QString TLVDocTypeToStr(int32_t type);
QString CalcTypeToStr(int32_t sign);
QString ReasonCodeToStr(uint32_t mask);
QString TaxSystemToStr(uint32_t mask);
QString FFDVerToStr(int32_t version);

// The tag's info from a catalogue built once for the process (fixed lengths, types); null for an
// unknown number. The names there use the default rate.
const TTagInfo* FindCatalogueTag(int32_t number);

}  // namespace tillon::driver
