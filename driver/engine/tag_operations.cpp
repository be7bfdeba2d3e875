// Tags that the client adds to the open fiscal document (0xFF 0x0C) or to its current line
// (0xFF 0x4D): one tag from the Tag* properties, a container built node by node, ready TLV bytes,
// and the few tags that have properties of their own. Long data reaches the device's data buffer
// first, 64 bytes a command (0xDD).
#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/format_tlv.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// Number and length, two bytes each, little-endian, then the value.
QByteArray Item(int32_t number, const QByteArray& value) {
  if (value.size() > 0xFFFF) RaiseError(kOtherError, u"TLV length error"_s);
  return ToLittleEndian(static_cast<uint64_t>(number), 2) +
         ToLittleEndian(static_cast<uint64_t>(value.size()), 2) + value;
}

// The little-endian number in the first `length` bytes of `bin`; missing bytes count as zero.
int64_t BinNumber(const QByteArray& bin, int32_t length) {
  const qsizetype count = std::clamp<qsizetype>(std::min<qsizetype>(bin.size(), length), 0, 8);
  return static_cast<int64_t>(TFormatTLV::ValueTLV2Int(QByteArrayView(bin).first(count)));
}

constexpr int kLongTLV = 250;  // from this length document-level data goes through the buffer

}  // namespace

int TFiscalPrinter::IntLoadBlockData(int ABlockType, int ABlockNumber, const QByteArray& Data) {
  return Send(Frame(0xDD).Password().Byte(ABlockType).Byte(ABlockNumber).Bytes(Data));
}

int TFiscalPrinter::LoadBarcodeData(int ABlockType, const QByteArray& Data) {
  return Guarded([&] {
    if (TLogger::Enabled()) {
      FLogger.Debug(Format(u"Load data to buffer (BlockType = %d) : ", ABlockType) + StrToHex(Data));
    }
    // The block number is one byte: more blocks would overwrite the first ones.
    if (Data.size() > 64 * 256) InvalidProp(u"BlockNumber");
    int rc = ClearResult();
    for (qsizetype at = 0, block = 0; at < Data.size() && rc == 0; at += 64, ++block) {
      rc = IntLoadBlockData(ABlockType, static_cast<int>(block), Data.mid(at, 64));
    }
    return rc;
  });
}

int TFiscalPrinter::FNSendTLV() {
  return Guarded([&] {
    const QByteArray data = ToAnsi(TLVData);
    if (data.size() < kLongTLV || FConnectionParams.ProtocolType != 0) {
      return Send(Frame(0xFF, 0x0C).Password().Bytes(data));
    }
    if (const int rc = LoadBarcodeData(1, data); rc != 0) return rc;
    return Send(Frame(0xFF, 0x64).Password());
  });
}

int TFiscalPrinter::FNSendTLVOperation() {
  return Guarded([&] {
    const QByteArray data = ToAnsi(TLVData);
    if (data.size() >= kLongTLV && FConnectionParams.ProtocolType == 0) {
      RaiseError(-42, GetRes(u"Длина данных TLV структуры превышает допустимую"));
    }
    return Send(Frame(0xFF, 0x4D).Password().Bytes(data));
  });
}

int TFiscalPrinter::FNCustomSendTag(bool AOperation) {
  if (const int rc = GetTagAsTLV(); rc != 0) return rc;
  return AOperation ? FNSendTLVOperation() : FNSendTLV();
}

int TFiscalPrinter::FNSendTag() {
  const int rc = FNCustomSendTag(false);
  // Registers answer 51 for a tag 1119 that they fill themselves; the document has it either way.
  if (rc == 51 && TagNumber == 1119) return ClearResult();
  return rc;
}

int TFiscalPrinter::FNSendTagOperation() { return FNCustomSendTag(true); }

bool TFiscalPrinter::IsTagFixedLength(int32_t& Length) const {
  const TTagInfo* info = FindCatalogueTag(TagNumber);
  Length = info != nullptr && info->IsFixedLength ? info->TagLen : 0;
  return info != nullptr && info->IsFixedLength;
}

int TFiscalPrinter::FNGetTagDescription() {
  return Guarded([&] {
    ClearResult();
    const TTagInfo* info = FindCatalogueTag(TagNumber);
    if (info == nullptr) RaiseError(-39, GetRes(u"Неизвестный тег"));
    TagType = static_cast<int32_t>(info->TagType);
    TagDescription = info->Description;
    TagValueLength = info->TagLen;
    return 0;
  });
}

int TFiscalPrinter::GetTagAsTLV() {
  return Guarded([&] {
    if (TagType == ttString && TagValueStr.isEmpty()) {
      ClearResult();
      FLogger.Error(u"Tag value string is empty");
      InvalidProp(u"TagValueStr");
    }
    const int32_t type = TagType;
    FNGetTagDescription();
    TagType = type;
    ClearResult();
    QByteArray value;
    switch (type) {
      case ttByte: value = TFormatTLV::Int2ValueTLV(1, TagValueInt); break;
      case ttUint16: value = TFormatTLV::Int2ValueTLV(2, TagValueInt); break;
      case ttUInt32: value = TFormatTLV::Int2ValueTLV(4, static_cast<uint32_t>(TagValueInt)); break;
      case ttVLN:
        value = TFormatTLV::VLN2ValueTLVLen(TagValueLength, BinNumber(ToAnsi(TagValueBin), TagValueLength));
        break;
      case ttFVLN: value = TFormatTLV::FVLN2ValueTLVLen(TagValueLength, TagValueFVLN); break;
      case ttBitMask:
        value = TFormatTLV::Int2ValueTLV(TagValueLength, BinNumber(ToAnsi(TagValueBin), TagValueLength));
        break;
      case ttUnixTime: value = TFormatTLV::UnixTime2ValueTLV(DateTime::FromDays(TagValueDateTime)); break;
      case ttString: {
        int32_t fixed = 0;
        const QString text =
            IsTagFixedLength(fixed) ? TagValueStr.left(fixed).leftJustified(fixed, u' ') : TagValueStr;
        value = TFormatTLV::ASCII2ValueTLV(text);
        break;
      }
      case ttSTLV:
        FSTLVStarted = false;
        TLVData = FromAnsi(FSTLVTag->GetTLV());
        return 0;
      case ttByteArray: value = ToAnsi(TagValueBin); break;
      case ttFVLND: value = TFormatTLV::FVLND2ValueTLVLen(TagValueLength, TagValueFVLND); break;
      default: InvalidProp(u"TagType");
    }
    TLVData = FromAnsi(Item(TagNumber, value));
    return 0;
  });
}

int TFiscalPrinter::FNBeginSTLVTag() {
  return Guarded([&] {
    if (!FSTLVStarted) {
      FSTLVTag = std::make_unique<TTagNode>();
      FSTLVTag->SetTag(TagNumber);
      FSTLVTag->SetTagType(ttSTLV);
      TagID = 0;
    } else {
      TTagNode* parent = FSTLVTag->NodeByTagID(TagID);
      if (parent == nullptr) InvalidProp(u"TagID");
      TagID = parent->AddTag(TagNumber, ttSTLV).TagID();
    }
    FSTLVStarted = true;
    return ClearResult();
  });
}

int TFiscalPrinter::FNAddTag() {
  return Guarded([&] {
    if (!FSTLVStarted) RaiseError(kOtherError, u"Call FNBeginSTLVTag first"_s);
    TTagNode* parent = FSTLVTag->NodeByTagID(TagID);
    if (parent == nullptr) InvalidProp(u"TagID");
    if (TagType == ttSTLV) RaiseError(kOtherError, u"Use FNBeginSTLVTag to add STLV"_s);
    if (TagType < 0 || TagType > static_cast<int32_t>(ttFVLND)) InvalidProp(u"TagType");
    TTagNode& node = parent->AddTag(TagNumber, static_cast<uint32_t>(TagType));
    switch (TagType) {
      case ttByte:
      case ttUint16:
      case ttUInt32: node.SetIntValue(TagValueInt); break;
      case ttVLN:
      case ttBitMask:
        node.SetBinValue(ToAnsi(TagValueBin));
        node.SetValueLength(TagValueLength);
        break;
      case ttFVLN:
        node.SetFVLNValue(TagValueFVLN);
        node.SetValueLength(TagValueLength);
        break;
      case ttUnixTime: node.SetDateTimeValue(DateTime::FromDays(TagValueDateTime)); break;
      // The node pads a text of fixed length itself when the tree is encoded.
      case ttString:
      case ttStringNotFixed: node.SetStrValue(TagValueStr); break;
      case ttByteArray: node.SetBinValue(ToAnsi(TagValueBin)); break;
      case ttFVLND:
        node.SetFVLNDValue(TagValueFVLND);
        node.SetValueLength(TagValueLength);
        break;
      default: break;
    }
    return ClearResult();
  });
}

int TFiscalPrinter::FNSendSTLVTagCustom(bool AOperation) {
  return Guarded([&] {
    // The tree is taken whatever the send gives: a failed send means building it again.
    FSTLVStarted = false;
    TLVData = FromAnsi(FSTLVTag->GetTLV());
    return AOperation ? FNSendTLVOperation() : FNSendTLV();
  });
}

int TFiscalPrinter::FNSendSTLVTag() { return FNSendSTLVTagCustom(false); }
int TFiscalPrinter::FNSendSTLVTagOperation() { return FNSendSTLVTagCustom(true); }

int TFiscalPrinter::FNSendUserAttribute() {
  TagNumber = 1084;
  if (const int rc = FNBeginSTLVTag(); rc != 0) return rc;
  const std::pair<int32_t, const QString*> parts[] = {{1085, &UserAttributeName},
                                                      {1086, &UserAttributeValue}};
  for (const auto& [number, text] : parts) {
    TagNumber = number;
    TagType = ttString;
    TagValueStr = *text;
    if (const int rc = FNAddTag(); rc != 0) return rc;
  }
  return FNSendSTLVTag();
}

int TFiscalPrinter::SendTextTag(int32_t Number, const QString& Text, int MaxLength) {
  return Guarded([&] {
    TLVData = FromAnsi(Item(Number, TFormatTLV::ASCII2ValueTLV(Text.left(MaxLength))));
    return FNSendTLV();
  });
}

int TFiscalPrinter::FNSendCustomerEmail() { return SendTextTag(1008, CustomerEmail, 64); }
int TFiscalPrinter::FNSendSenderEmail() { return SendTextTag(1117, EmailAddress, 64); }

int TFiscalPrinter::FNSendAutomatNumber(const QString& ANumber) {
  FLogger.Debug(u"Send TAG AutomatNumber "_s + ANumber);
  return SendTextTag(1036, ANumber, 20);
}

int64_t TFiscalPrinter::StrToInteger64(const QString& Text, const QString& Name) {
  bool ok = false;
  const int64_t value = Text.trimmed().toLongLong(&ok);
  if (!ok) RaiseError(kOtherError, u"Incorrect "_s + Name + u" value"_s);
  return value;
}

}  // namespace tillon::driver
