/*
 * Turns the exchange fields into the flat block of memory that a payment module expects at its
 * protocol version, and reads the block back once the module has filled it. The constructor finds
 * the block's size by kind and version, zeroes the block and walks the kind's field table to fill
 * it; PutAnswer walks the same table after the call. Size alone decides which fields a version
 * has: one that does not fit is skipped both ways. The block points at texts that the ModuleRecord
 * owns, so the object must live through the module call and PutAnswer.
 */
#include "payments/manager/records.h"
#include "platform/core/text.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>

#include "payments/manager/errors.h"
#include "platform/core/code_page.h"

namespace tillon::tendora {
namespace {

using IntField = int32_t TTrovinFields::*;
using TextField = QString TTrovinFields::*;

// How a field lies in the record and which way it travels. WidthOf, the constructor and PutAnswer
// each switch on it, so a new value needs a place in all three; the default branches would
// otherwise take it for a pointer that is never read back.
enum class Wire {
  kInt,   // sent from `send_int` (or 0), read back into `back_int`
  kText,  // sent as a copy of `send_text` (or null), read back into `back_text`
  kSlip,  // sent null, read back through SetStringForPrint
  // The two counts and the two array pointers are only sent; PutAnswer passes over them, so the
  // lists stay as they were.
  kGoodsCount,
  kGoods,
  kPaysCount,
  kPays,
  kBirthday,  // the 16 bytes of ClientBirthday, both ways
};

// One field of a record kind at its offset in the largest layout; it is in a version's record
// when it fits in that version's size. A field is sent from the exchange only from `send_from`
// on (0 before it).
struct FieldRule {
  size_t offset;
  Wire wire;
  // A null member pointer means that the field does not travel that way: it goes out as 0 or null,
  // or its answer is dropped.
  IntField send_int = nullptr;
  IntField back_int = nullptr;
  TextField send_text = nullptr;
  TextField back_text = nullptr;
  // Tested on sending only. An answer is read back at any version whose record has room for the
  // field.
  int send_from = 0;
};

using F = TTrovinFields;

constexpr FieldRule Int(size_t offset, IntField send, IntField back, int send_from = 0) {
  return {.offset = offset, .wire = Wire::kInt, .send_int = send, .back_int = back, .send_from = send_from};
}
constexpr FieldRule Text(size_t offset, TextField send, TextField back, int send_from = 0) {
  return {
      .offset = offset, .wire = Wire::kText, .send_text = send, .back_text = back, .send_from = send_from};
}
// For fields whose source and target follow from the wire kind itself, so no member pointers are
// needed.
constexpr FieldRule Of(size_t offset, Wire wire) { return {.offset = offset, .wire = wire}; }

#define AT(record, field) offsetof(record, field)

// The offsets come from the version 12 layout but serve every version, which holds only while each
// older layout is an exact beginning of it. A field placed in the middle of the structure would
// shift the later ones for all older modules.
constexpr std::array kPayFields{
    Int(AT(TPayStructure12, Amount), &F::Amount, &F::Amount),
    Text(AT(TPayStructure12, CardNumber), &F::CardNumber, &F::CardNumber),
    Int(AT(TPayStructure12, KKMNumber), &F::KKMNumber, nullptr),
    Int(AT(TPayStructure12, CheckNumber), &F::CheckNumber, nullptr),
    Text(AT(TPayStructure12, AuthCode), &F::AuthCode, &F::AuthCode),
    Text(AT(TPayStructure12, RRN), &F::RRN, &F::RRN),
    Int(AT(TPayStructure12, Error), nullptr, &F::LastError),
    Text(AT(TPayStructure12, ErrorMsg), nullptr, &F::LastErrorMsg),
    Of(AT(TPayStructure12, StringFoPrint), Wire::kSlip),
    Text(AT(TPayStructure12, DisplayMessage), &F::DisplayMessage, nullptr),
    // Versions 3 to 5 are sent no discount, but may answer one.
    Int(AT(TPayStructure12, DiscountAmount), &F::DiscountAmount, &F::DiscountAmount, 6),
    Int(AT(TPayStructure12, MustCommit), nullptr, &F::MustCommit),
    Text(AT(TPayStructure12, StringForBuy), nullptr, &F::StringForBuy),
    Int(AT(TPayStructure12, ComissionAmount), &F::Commission, nullptr),
    Int(AT(TPayStructure12, BonusAmount), &F::BonusAmount, nullptr),
    Of(AT(TPayStructure12, GoodsCount), Wire::kGoodsCount),
    Of(AT(TPayStructure12, Goods), Wire::kGoods),
    Of(AT(TPayStructure12, PaysCount), Wire::kPaysCount),
    Of(AT(TPayStructure12, Pays), Wire::kPays),
    Int(AT(TPayStructure12, CardInputType), &F::CardInputType, nullptr),
    Int(AT(TPayStructure12, CashierCode), &F::CashierCode, nullptr),
    Text(AT(TPayStructure12, CashierName), &F::CashierName, nullptr),
    Text(AT(TPayStructure12, CardType), nullptr, &F::CardType),
    Text(AT(TPayStructure12, QRCode), &F::QRCode, &F::QRCode),
};

// All versions that have service payments share one layout, so no field here is ever cut off by
// size.
constexpr std::array kServiceFields{
    Int(AT(TServicePayStructure0, Sum), &F::Amount, &F::Amount),
    Text(AT(TServicePayStructure0, PhoneNumber), &F::ServicePhoneNumber, &F::ServicePhoneNumber),
    Text(AT(TServicePayStructure0, TransID), &F::ServiceTransID, &F::ServiceTransID),
    Text(AT(TServicePayStructure0, OperCode), &F::ProviderCode, &F::ProviderCode),
    Text(AT(TServicePayStructure0, OperName), &F::Provider, &F::Provider),
    Text(AT(TServicePayStructure0, SessionID), &F::ServiceSessionID, &F::ServiceSessionID),
    Int(AT(TServicePayStructure0, Comission), nullptr, &F::ServiceComission),
    Int(AT(TServicePayStructure0, ErrorCode), nullptr, &F::LastError),
    Text(AT(TServicePayStructure0, ErrMsg), nullptr, &F::LastErrorMsg),
    Of(AT(TServicePayStructure0, StringForPrint), Wire::kSlip),
    Text(AT(TServicePayStructure0, StringForBuy), nullptr, &F::StringForBuy),
};

// Amount is an answer only: the module receives 0 there, and if it leaves that alone the exchange
// field becomes 0 too.
constexpr std::array kGiftCardFields{
    Int(AT(TGiftCardStructure2, Amount), nullptr, &F::Amount),
    Text(AT(TGiftCardStructure2, CardNumber), &F::CardNumber, &F::CardNumber),
    Int(AT(TGiftCardStructure2, Error), nullptr, &F::LastError),
    Text(AT(TGiftCardStructure2, ErrorMsg), nullptr, &F::LastErrorMsg),
    Of(AT(TGiftCardStructure2, StringFoPrint), Wire::kSlip),
    Text(AT(TGiftCardStructure2, DisplayMessage), &F::DisplayMessage, nullptr),
};

// Offsets are those of the version 8 layout, so the shorter layouts of versions 2 to 7 must be
// beginnings of it. CheckCount and CheckSum have no member on either side: they go out as 0 and
// their answers are dropped.
constexpr std::array kDiscountCardFields{
    Int(AT(TDiscountCardStructure8, Balance), nullptr, &F::Amount),
    Int(AT(TDiscountCardStructure8, CheckCount), nullptr, nullptr),
    Int(AT(TDiscountCardStructure8, CheckSum), nullptr, nullptr),
    Text(AT(TDiscountCardStructure8, CardNumber), &F::CardNumber, &F::CardNumber),
    Int(AT(TDiscountCardStructure8, Error), nullptr, &F::LastError),
    Text(AT(TDiscountCardStructure8, ErrorMsg), nullptr, &F::LastErrorMsg),
    Of(AT(TDiscountCardStructure8, StringFoPrint), Wire::kSlip),
    Text(AT(TDiscountCardStructure8, DisplayMessage), &F::DisplayMessage, nullptr, 7),
    Int(AT(TDiscountCardStructure8, Discount), nullptr, &F::Discount),
    Int(AT(TDiscountCardStructure8, CardInputType), &F::CardInputType, nullptr),
    Text(AT(TDiscountCardStructure8, AltCardNumber), &F::AltCardNumber, nullptr),
    Int(AT(TDiscountCardStructure8, AltCardInputType), &F::AltCardInputType, nullptr),
    Text(AT(TDiscountCardStructure8, ClientName), &F::ClientName, &F::ClientName),
    Of(AT(TDiscountCardStructure8, ClientBirthday), Wire::kBirthday),
};

// Every field is an answer, so the module receives a record of zeros.
constexpr std::array kConnectionFields{
    Int(AT(TSimpleOutStruct0, ErrorCode), nullptr, &F::LastError),
    Text(AT(TSimpleOutStruct0, ErrorMsg), nullptr, &F::LastErrorMsg),
    Of(AT(TSimpleOutStruct0, StringForPrint), Wire::kSlip),
};

#undef AT

// The layouts of each version; 0 where the version has no record of the kind.
struct VersionLayouts {
  size_t pay, service, gift_card, discount_card, capabilities;
};

// The row index is the protocol version, so the order matters. Service payments begin at version 1
// and both card records at version 2. If the maximum grew without a new row here, the missing row
// would be all zeros and read as a version with no records.
constexpr std::array<VersionLayouts, TILLON_PAYMENT_PROTOCOL_MAX + 1> kVersions{{
    {sizeof(TPayStructure0), 0, 0, 0, sizeof(TAddInfo0)},
    {sizeof(TPayStructure1), sizeof(TServicePayStructure0), 0, 0, sizeof(TAddInfo1)},
    {sizeof(TPayStructure2), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure2), sizeof(TAddInfo2)},
    {sizeof(TPayStructure3), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure2), sizeof(TAddInfo3)},
    {sizeof(TPayStructure4), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure2), sizeof(TAddInfo4)},
    {sizeof(TPayStructure5), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure2), sizeof(TAddInfo5)},
    {sizeof(TPayStructure6), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure2), sizeof(TAddInfo6)},
    {sizeof(TPayStructure7), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure7), sizeof(TAddInfo7)},
    {sizeof(TPayStructure8), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure8), sizeof(TAddInfo8)},
    {sizeof(TPayStructure9), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure8), sizeof(TAddInfo9)},
    {sizeof(TPayStructure10), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure8), sizeof(TAddInfo10)},
    {sizeof(TPayStructure11), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure8), sizeof(TAddInfo11)},
    {sizeof(TPayStructure12), sizeof(TServicePayStructure0), sizeof(TGiftCardStructure2),
     sizeof(TDiscountCardStructure8), sizeof(TAddInfo12)},
}};

// The range check behind every use of the table. Without it a negative or too high version would
// index outside kVersions.
const VersionLayouts& LayoutsOf(int version) {
  if (version < 0 || version > TILLON_PAYMENT_PROTOCOL_MAX) RaiseError(code::kWrongVersion);
  return kVersions[static_cast<size_t>(version)];
}

std::span<const FieldRule> FieldsOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::kPay: return kPayFields;
    case RecordKind::kServicePay: return kServiceFields;
    case RecordKind::kGiftCard: return kGiftCardFields;
    case RecordKind::kDiscountCard: return kDiscountCardFields;
    case RecordKind::kConnection: return kConnectionFields;
  }
  // Reached only by a value outside the enumeration; the empty span makes the callers copy
  // nothing.
  return {};
}

size_t WidthOf(Wire wire) {
  switch (wire) {
    case Wire::kInt:
    case Wire::kGoodsCount:
    case Wire::kPaysCount: return sizeof(int32_t);
    case Wire::kBirthday: return sizeof(TSystemTime);
    // Texts, the slip and the goods and pays arrays are pointers, so their width follows the
    // process: 8 bytes in a 64-bit build, 4 in a 32-bit one.
    default: return sizeof(void*);
  }
}

// Copies bytes rather than writing through a cast pointer, so the offset needs no alignment and no
// aliasing rule is broken. T sets how many bytes are written and must agree with WidthOf, on which
// the fit test relies.
template <class T>
void Put(std::byte* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof(T));
}

template <class T>
T Get(const std::byte* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof(T));
  return value;
}

}  // namespace

// Looks the version up even for the connection record, whose size is the same everywhere, so a
// version out of range raises for that kind too.
std::optional<size_t> RecordSize(RecordKind kind, int version) {
  const VersionLayouts& layouts = LayoutsOf(version);
  size_t size = 0;
  switch (kind) {
    case RecordKind::kPay: size = layouts.pay; break;
    case RecordKind::kServicePay: size = layouts.service; break;
    case RecordKind::kGiftCard: size = layouts.gift_card; break;
    case RecordKind::kDiscountCard: size = layouts.discount_card; break;
    case RecordKind::kConnection: size = sizeof(TSimpleOutStruct0); break;
  }
  // A 0 in the table stands for a missing record: gift cards give nothing at version 1 and the
  // size of TGiftCardStructure2 at version 2.
  return size ? std::optional(size) : std::nullopt;
}

size_t CapabilityBlockSize(int version) { return LayoutsOf(version).capabilities; }

std::optional<QByteArray> WideStrToPChar(const QString& text) {
  // An empty text therefore reaches the module as a null pointer, not as a pointer to an empty
  // string.
  if (text.isEmpty()) return std::nullopt;
  return ToAnsi(text);
}

QString PCharToWideStr(const char* text) { return text ? FromAnsi(text) : QString(); }

ModuleRecord::ModuleRecord(RecordKind kind, int version, TTrovinFields& fields) : kind_(kind) {
  const std::optional<size_t> size = RecordSize(kind, version);
  // Pay records have a size at every version and the connection size is fixed, so only the other
  // three kinds can be missing. That is why the last branch can stand for discount cards.
  if (!size) {
    RaiseError(kind == RecordKind::kServicePay ? code::kNoServicePay
               : kind == RecordKind::kGiftCard ? code::kNoGiftCards
                                               : code::kNoDiscountCards);
  }
  size_ = *size;
  data_ = std::make_unique<std::byte[]>(size_);  // zeroed: every field 0 or null until set
  std::byte* record = data_.get();
  for (const FieldRule& field : FieldsOf(kind)) {
    // The whole field must end inside the record. A pointer of 8 bytes at offset 40 needs a record
    // of at least 48; in one of 44 it is skipped, and nothing is written past the end.
    if (field.offset + WidthOf(field.wire) > size_) continue;
    // For DiscountAmount, with send_from 6, version 5 fails this test and the record keeps its 0,
    // while version 6 sends the amount.
    const bool sent = version >= field.send_from;
    switch (field.wire) {
      case Wire::kInt:
        if (field.send_int && sent) Put<int32_t>(record, field.offset, fields.*field.send_int);
        break;
      case Wire::kText:
        if (field.send_text && sent) Put(record, field.offset, Copy(fields.*field.send_text));
        break;
      case Wire::kSlip: break;
      case Wire::kGoodsCount: Put<int32_t>(record, field.offset, fields.Goods.Count()); break;
      // Only the pointer goes into the record; unlike the texts, the array behind it is not copied
      // into this object.
      case Wire::kGoods: Put(record, field.offset, fields.Goods.Get_Structure()); break;
      case Wire::kPaysCount: Put<int32_t>(record, field.offset, fields.Pays.Count()); break;
      case Wire::kPays: Put(record, field.offset, fields.Pays.Get_Structure()); break;
      case Wire::kBirthday: Put(record, field.offset, fields.ClientBirthday); break;
    }
  }
}

// The module gets a bare pointer, so the bytes are held here until the record is destroyed. A
// deque does not move its elements when it grows at the end, so pointers handed out earlier stay
// valid.
const char* ModuleRecord::Copy(const QString& text) {
  std::optional<QByteArray> ansi = WideStrToPChar(text);
  if (!ansi) return nullptr;
  return copies_.emplace_back(std::move(*ansi)).constData();
}

// Reads each fitting field that has a target, whether or not the module touched it. A text sent
// and left alone comes back from this object's own copy, and an integer that nobody set comes back
// as 0, replacing the old value.
void ModuleRecord::PutAnswer(TTrovinFields& fields) const {
  const std::byte* record = data_.get();
  for (const FieldRule& field : FieldsOf(kind_)) {
    if (field.offset + WidthOf(field.wire) > size_) continue;
    switch (field.wire) {
      case Wire::kInt:
        if (field.back_int) fields.*field.back_int = Get<int32_t>(record, field.offset);
        break;
      case Wire::kText:
        if (field.back_text) fields.*field.back_text = PCharToWideStr(Get<const char*>(record, field.offset));
        break;
      case Wire::kSlip:
        // Called for a null pointer as well, with an empty text.
        fields.SetStringForPrint(PCharToWideStr(Get<const char*>(record, field.offset)));
        break;
      case Wire::kBirthday: fields.ClientBirthday = Get<TSystemTime>(record, field.offset); break;
      default: break;
    }
  }
}

}  // namespace tillon::tendora
