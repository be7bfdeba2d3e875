// Marking codes: the fiscal drive checks a code locally and with the marking server (0xFF 0x61),
// the client accepts or declines the result (0xFF 0x69), and the code is bound to the receipt line
// (0xFF 0x67). The order of the steps is the client's; the engine keeps no state between them.
#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/link/mc_scanner.h"
#include "driver/model/format_tlv.h"
#include "driver/model/tlv_parser.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

// Turns the caller's properties into marking command frames and unpacks the answers back into
// properties. Both item checks validate through CheckMarkingInput and meet in SendItemCheck; after
// a successful check or FNSendItemBarcode, ScannerAutoSend may pass the drive's status on to the
// scanner. Scanner methods either send 0xFE commands to the drive or open the scanner's own port,
// and they exchange status and key through hex properties. The Decode methods fill the result
// properties, and the answers to 0xFF 0x61 and 0xFF 0x67 share DecodeMarkingCheck. TLVData is both
// input and result, so a decoded check replaces what the caller put there.
uint8_t At(const QByteArray& data, qsizetype index) { return static_cast<uint8_t>(data[index]); }

// Most significant byte first: 0x4508 in two bytes gives 45 08.
QByteArray BigEndian(uint64_t value, int size) {
  QByteArray bytes = ToLittleEndian(value, size);
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

}  // namespace

// SendItemCheck and FNSendItemBarcode ask for the zero, so their frames count 13 bytes for such a
// code; FNBindMarkingItem passes the code as it stands.
QByteArray TFiscalPrinter::MarkingCode(bool APad12) const {
  // A code of 12 characters is a short EAN: the drive takes it with its leading zero.
  const QString code = APad12 && BarCode.size() == 12 ? u"0"_s + BarCode : BarCode;
  return ToAnsi(code);
}

void TFiscalPrinter::CheckMarkingInput() const {
  // The code's length travels in one byte of the frame, so 255 is the most it can state. The
  // leading zero cannot break this, as it is added to 12 characters only.
  if (BarCode.size() >= 256) InvalidProp(u"BarCode");
  if ((ItemStatus < 1 || ItemStatus > 4) && ItemStatus != 255) InvalidProp(u"ItemStatus");
  if (CheckItemMode != 0) InvalidProp(u"CheckItemMode");
}

// Both lengths precede both data fields, in the same order, so that the code and the extra data
// can be told apart. A failed check returns its own code and leaves the scanner alone; after a
// good one the result is that of ScannerAutoSend, so a nonzero code can also come from the scanner
// step.
int TFiscalPrinter::SendItemCheck(const QByteArray& TLV) {
  // The length of the extra data is one byte: more would be cut and misread by the drive.
  if (TLV.size() > 255) InvalidProp(u"TLVData");
  const QByteArray code = MarkingCode(true);
  const int rc = Send(Frame(0xFF, 0x61)
                          .Password()
                          .Byte(ItemStatus)
                          .Byte(CheckItemMode)
                          .Byte(code.size())
                          .Byte(TLV.size())
                          .Bytes(code)
                          .Bytes(TLV));
  return rc == 0 ? ScannerAutoSend() : rc;
}

int TFiscalPrinter::ScannerAutoSend() {
  if (!MCScannerAutoSendMCStatus) return 0;
  // The status must be read first: DecodeMarkingService stores it in MCScannerStatusHex, which
  // MCScannerSendMCStatus then sends. In the other order the scanner would get the status of an
  // earlier item.
  if (const int rc = MCScannerGetLastMCStatus(); rc != 0) return rc;
  return MCScannerSendMCStatus();
}

int TFiscalPrinter::FNCheckItemBarcode() {
  return Guarded([&] {
    CheckMarkingInput();
    return SendItemCheck(ToAnsi(TLVData));
  });
}

// Builds the extra data from the quantity properties and ignores the caller's TLVData, unlike
// FNCheckItemBarcode.
int TFiscalPrinter::FNCheckItemBarcode2() {
  return Guarded([&] {
    CheckMarkingInput();
    int64_t numerator = 0, denominator = 0;
    // Parsed only for a divisional quantity, so the two texts may hold anything otherwise.
    if (DivisionalQuantity) {
      numerator = StrToInteger64(Numerator, u"Numerator"_s);
      denominator = StrToInteger64(Denominator, u"Denominator"_s);
    }
    QByteArray tlv;
    // With the other statuses tlv stays empty and the frame carries a zero length for it.
    if (ItemStatus == 2 || ItemStatus == 4) {
      TTagNode items;
      items.AddTag(2108, ttByte).SetIntValue(MeasureUnit);
      TTagNode& quantity = items.AddTag(1023, ttFVLND);
      quantity.SetValueLength(8);
      // A fraction is sent as quantity 1 plus its two parts: for 1/3, tag 1023 holds 1.0 and tag
      // 1291 holds 1293 = 1 and 1294 = 3.
      quantity.SetFVLNDValue(DivisionalQuantity ? 1.0 : Quantity);
      if (DivisionalQuantity) {
        TTagNode& fraction = items.AddTag(1291, ttSTLV);
        for (const auto& [number, value] : {std::pair{1293, numerator}, std::pair{1294, denominator}}) {
          TTagNode& part = fraction.AddTag(number, ttVLN);
          part.SetBinValue(ToLittleEndian(static_cast<uint64_t>(value), 8));
          part.SetValueLength(8);
        }
      }
      tlv = items.GetValue();
    }
    return SendItemCheck(tlv);
  });
}

int TFiscalPrinter::FNSendItemBarcode() {
  return Guarded([&] {
    if (BarCode.size() > 248) InvalidProp(u"Barcode");
    const QByteArray code = MarkingCode(true);
    const int rc = Send(Frame(0xFF, 0x67).Password().Byte(code.size()).Bytes(code));
    return rc == 0 ? ScannerAutoSend() : rc;
  });
}

// Loads the code into the drive first, because the binding frame that follows carries its length
// alone. FNSendItemBarcode instead puts the code into the frame itself.
int TFiscalPrinter::FNBindMarkingItem() {
  return Guarded([&] {
    if (BarCode.size() > 255) InvalidProp(u"BarCode");
    const QByteArray code = MarkingCode(false);
    if (const int rc = LoadBarcodeData(1, code); rc != 0) return rc;
    return Send(Frame(0xFF, 0x67).Password().Byte(code.size()));
  });
}

// This command and the next two differ in the last byte alone: 0 declines, 1 accepts, 2 clears the
// buffer.
int TFiscalPrinter::FNDeclineMarkingCode() {
  return Guarded([&] { return Send(Frame(0xFF, 0x69).Password().Byte(0)); });
}
int TFiscalPrinter::FNAcceptMakringCode() {
  return Guarded([&] { return Send(Frame(0xFF, 0x69).Password().Byte(1)); });
}
int TFiscalPrinter::FNMarkingClearBuffer() {
  return Guarded([&] { return Send(Frame(0xFF, 0x69).Password().Byte(2)); });
}
// Packs the item code as tag 1162 in the layout that MarkingType selects, then sends it through
// FNSendTLVOperation. It overwrites TLVData, and for types 2, 3 and 5 also SerialNumber with its
// cut or padded form.
int TFiscalPrinter::FNSendItemCodeData() {
  return Guarded([&] {
    ClearResult();
    QByteArray value;
    if (MarkingType == 0x444D || MarkingType == 3 || MarkingType == 5 || MarkingType == 0x1520) {
      bool ok = false;
      const uint64_t gtin = GTIN.trimmed().toULongLong(&ok);
      // The limit is the largest number that six bytes hold; 14 digits of 9 still fit below it.
      if (GTIN.isEmpty() || !ok || gtin > 0xFFFFFFFFFFFFULL) InvalidProp(u"GTIN");
      if (SerialNumber.isEmpty()) InvalidProp(u"SerialNumber");
      // Type 3 needs exactly 13 characters: "ABC" gets ten spaces, a longer serial loses its tail.
      // Type 5 is cut at 24 but not padded.
      if (MarkingType == 3) SerialNumber = SerialNumber.left(13).leftJustified(13, u' ');
      if (MarkingType == 5) SerialNumber = SerialNumber.left(24);
      // Two letters, the number in six bytes, then the serial: GTIN 256 becomes 00 00 00 00 01 00.
      value = QByteArray("DM") + BigEndian(gtin, 6) + TFormatTLV::ASCII2ValueTLV(SerialNumber);
    } else if (MarkingType == 2) {
      if (SerialNumber.isEmpty()) InvalidProp(u"SerialNumber");
      SerialNumber = SerialNumber.left(20).leftJustified(20, u' ');
      value = QByteArray("RF") + TFormatTLV::ASCII2ValueTLV(SerialNumber);
    } else {
      value = BigEndian(static_cast<uint32_t>(MarkingType), 2);
      if (MarkingType == 0) {
        // Type 0 keeps the first 30 characters of the code, after a prefix of two zero bytes.
        value += TFormatTLV::ASCII2ValueTLV(BarCode.left(30));
      } else if (MarkingType == 0x4508 || MarkingType == 0x450D || MarkingType == 0x490E) {
        bool ok = false;
        // These types store the code as a number, not as text: 1234 with type 0x450D gives 45 0D
        // 00 00 00 00 04 D2. An empty or non-numeric code raises the error below.
        const uint64_t number = BarCode.trimmed().toULongLong(&ok);
        if (!ok) RaiseError(kOtherError, Format(u"'%s' is not a valid integer value", BarCode));
        value += BigEndian(number, 6);
      } else {
        value += TFormatTLV::ASCII2ValueTLV(BarCode);
      }
    }
    // Tag and length go low byte first, unlike the value: eight bytes of value get the header 8A
    // 04 08 00.
    TLVData =
        FromAnsi(ToLittleEndian(1162, 2) + ToLittleEndian(static_cast<uint64_t>(value.size()), 2) + value);
    return FNSendTLVOperation();
  });
}

int TFiscalPrinter::MCScannerGetLastMCStatus() {
  return Guarded([&] { return Send(Frame(0xFE, 0x0B).Int(0, 4)); });
}

// MCScannerKeyHex must already hold the key, for example from MCScannerReadKey.
int TFiscalPrinter::MCScannerKeyAgreement() {
  return Guarded([&] { return Send(Frame(0xFE, 0x0C).Bytes(HexToStr(MCScannerKeyHex))); });
}

// The scanner's own serial channel: a scanner object for each call, on MCScannerComNumber.
int TFiscalPrinter::MCScannerReadDeviceStatus() {
  FLogger.Debug(u"MCScannerReadDeviceStatus");
  return Guarded([&] {
    const TVMCDeviceInfoRec info = TVMCScanner(MCScannerComNumber).GetDeviceInfo();
    MCScannerFirmwareVersion = info.FirmwareVer;
    MCScannerHardwareVersion = info.HardwareVer;
    MCScannerDeviceType = info.DeviceType;
    MCScannerDeviceName = info.DeviceName();
    return ClearResult();
  });
}

int TFiscalPrinter::MCScannerReadKey() {
  FLogger.Debug(u"MCScannerReadKey");
  return Guarded([&] {
    MCScannerKeyHex = StrToHex2(TVMCScanner(MCScannerComNumber).ReadKey());
    return ClearResult();
  });
}

int TFiscalPrinter::MCScannerSearchDevice() {
  FLogger.Debug(u"MCScannerSearchDevice");
  return Guarded([&] {
    TSearchScanner search;
    if (!search.Search()) NoHardwareError();
    // The later scanner calls open this port, so a search also selects the scanner they use.
    MCScannerComNumber = search.ComNumber();
    MCScannerFirmwareVersion = search.DeviceInfo().FirmwareVer;
    MCScannerHardwareVersion = search.DeviceInfo().HardwareVer;
    MCScannerDeviceType = search.DeviceInfo().DeviceType;
    MCScannerDeviceName = search.DeviceInfo().DeviceName();
    return ClearResult();
  });
}

int TFiscalPrinter::MCScannerSendMCStatus() {
  FLogger.Debug(u"MCScannerSendMCStatus "_s + MCScannerStatusHex);
  return Guarded([&] {
    TVMCScanner(MCScannerComNumber).SendMCStatus(HexToStr(MCScannerStatusHex));
    return ClearResult();
  });
}

// Reads the check result at From: local result, local error, type, a length n, then n bytes from
// the server, namely its error, its status and TLV data. From is 0 for 0xFF 0x61 and 3 for 0xFF
// 0x67, where the marking type comes first.
void TFiscalPrinter::DecodeMarkingCheck(const QByteArray& Data, qsizetype From) {
  CheckMinLength(Data.size(), From + 4);
  const qsizetype n = At(Data, From + 3);
  CheckItemLocalResult = At(Data, From);
  CheckItemLocalError = At(Data, From + 1);
  MarkingType2 = At(Data, From + 2);
  // -1 means that the server's part did not arrive; without this reset the values of the previous
  // check would remain.
  KMServerErrorCode = -1;
  KMServerCheckingStatus = -1;
  TLVData.clear();
  const qsizetype server = From + 4;
  // Both n and the real size are tested, since an answer to 0xFF 0x61 may be shorter than n
  // states.
  if (n > 0 && Data.size() > server) KMServerErrorCode = At(Data, server);
  if (n > 1 && Data.size() > server + 1 && (KMServerErrorCode == 0 || KMServerErrorCode == 0x20)) {
    KMServerCheckingStatus = At(Data, server + 1);
  }
  // n also counts the error and status bytes: with n = 10 the TLV data is 8 bytes.
  if (n > 2 && KMServerErrorCode == 0) TLVData = FromAnsi(Data.mid(server + 2, n - 2));
}

void TFiscalPrinter::DecodeFF61(const QByteArray& Data) { DecodeMarkingCheck(Data, 0); }

void TFiscalPrinter::DecodeFF67(const QByteArray& Data) {
  CheckMinLength(Data.size(), 3);
  // The answer is either three bytes or has a check result too. Byte 6 is that result's n, so n =
  // 5 requires 12 bytes; this is verified before any property changes.
  if (Data.size() > 3) {
    CheckMinLength(Data.size(), 7);
    CheckMinLength(Data.size(), 7 + At(Data, 6));
  }
  MarkingType = (At(Data, 0) << 8) | At(Data, 1);
  FLogger.Debug(Format(u"MarkingType = %d", MarkingType));
  MarkingTypeEx = At(Data, 2);
  // Stays -1 when the answer brings no check result.
  CheckItemLocalResult = -1;
  if (Data.size() > 3) DecodeMarkingCheck(Data, 3);
}

void TFiscalPrinter::DecodeFF68(const QByteArray& Data) {
  CheckMinLength(Data.size(), 13);
  MessageState = At(Data, 0);
  MessageCount = static_cast<int32_t>(ReadLittleEndian(Data, 1, 2));
  MessageNumber = static_cast<int32_t>(ReadLittleEndian(Data, 3, 4));
  DecodeDataTime(Data.mid(7, 5));
  FreeMemorySize = At(Data, 12);
}

void TFiscalPrinter::DecodeFF69(const QByteArray& Data) {
  // An empty answer leaves the earlier status in place.
  if (!Data.isEmpty()) KMServerCheckingStatus = At(Data, 0);
}

void TFiscalPrinter::DecodeFF70(const QByteArray& Data) {
  CheckMinLength(Data.size(), 8);
  MCCheckStatus = At(Data, 0);
  MCNotificationStatus = At(Data, 1);
  MCCommandFlags = At(Data, 2);
  MCCheckResultSavedCount = At(Data, 3);
  MCRealizationCount = At(Data, 4);
  MCStorageSize = At(Data, 5);
  MessageCount = static_cast<int32_t>(ReadLittleEndian(Data, 6, 2));
}

// FECode picks the layout: 11 (0x0B) is the status for the scanner, kept whole as hex, and 12
// (0x0C) answers the key agreement with a data length, resetting the start block to 0.
void TFiscalPrinter::DecodeMarkingService(const QByteArray& Data) {
  if (FECode == 11) {
    CheckMinLength(Data.size(), 49);
    MCScannerStatusHex = StrToHex2(Data);
    FLogger.Debug(u"MCScannerStatus: "_s + MCScannerStatusHex);
  } else if (FECode == 12) {
    CheckMinLength(Data.size(), 1);
    BarcodeDataLength = At(Data, 0);
    BarcodeStartBlockNumber = 0;
  }
}

}  // namespace tillon::driver
