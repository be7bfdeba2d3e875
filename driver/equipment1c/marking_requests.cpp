// Marking-code requests of the 3.x register: the code checked by the fiscal drive before it goes
// on a receipt, the processing result read back, and the code accepted or declined.
#include <pugixml.hpp>

#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/equipment1c/cloud_client.h"
#include "driver/equipment1c/device1c.h"
#include "driver/equipment1c/xml_values.h"
#include "platform/core/bytes.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

// The value of `number` among the top-level items of `tlv`, read as a little-endian integer.
std::optional<int> TlvInteger(const QByteArray& tlv, int number) {
  // A header takes four bytes, two of tag and two of length, so a tail shorter than that ends the
  // walk with no value.
  for (qsizetype at = 0; at + 4 <= tlv.size();) {
    const auto byte = [&](qsizetype index) { return static_cast<uint8_t>(tlv[index]); };
    // Both halves of the header are little-endian: bytes 3D 08 give 0x083D, which is tag 2109.
    const int tag = byte(at) | (byte(at + 1) << 8);
    const qsizetype length = byte(at + 2) | (byte(at + 3) << 8);
    // An item whose stated length runs past the array ends the search, which keeps the reads below
    // inside the data.
    if (at + 4 + length > tlv.size()) return std::nullopt;
    if (tag == number) {
      int value = 0;
      // Bytes are taken from the highest down, so 01 02 gives 0x0201, or 513. Only the lowest four
      // count, as an int holds no more. An item of zero length skips the loop and yields 0, which
      // differs from the empty result for an absent tag.
      for (qsizetype i = std::min<qsizetype>(length, 4) - 1; i >= 0; --i)
        value = (value << 8) | byte(at + 4 + i);
      return value;
    }
    at += 4 + length;
  }
  return std::nullopt;
}

// Builds the immediate answer for both the cloud and the register path, so the two report a check
// in the same form.
QString RequestKMResultToXML(bool checking, bool checking_result) {
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("RequestKMResult");
  SetAttribute(node, "Checking", To1Cbool(checking));
  SetAttribute(node, "CheckingResult", To1Cbool(checking_result));
  return XmlText(document);
}

}  // namespace

// Fills the request that both paths of RequestKM work from. A document without the RequestKM root
// throws before any field is set.
void TRequestKM::Load(const QString& xml) {
  pugi::xml_document document;
  ParseXml(document, xml);
  const pugi::xml_node node = document.child("RequestKM");
  if (!node) throw Error(u"Wrong XML RequestKM Table"_s);
  // 1C's request carries its identifier, which the processing result echoes.
  GUID = LoadString(node, "GUID", false);
  WaitForResult = LoadBool(node, "WaitForResult", false);
  MarkingCode = DecodeBase64(LoadString(node, "MarkingCode", true));
  PlannedStatus = LoadInteger(node, "PlannedStatus", true);
  HasQuantity = HasAttribute(node, "Quantity");
  // Presence is kept apart from the value because ODRequestKM sends a quantity only when the
  // attribute was given. Text that does not parse as a number leaves Quantity at 0 with
  // HasQuantity still true.
  if (HasQuantity) {
    bool ok = false;
    Quantity = LoadString(node, "Quantity", false).trimmed().toDouble(&ok);
    if (!ok) Quantity = 0;
  }
  HasMeasureOfQuantity = HasAttribute(node, "MeasureOfQuantity");
  if (HasMeasureOfQuantity) MeasureOfQuantity = LoadInteger(node, "MeasureOfQuantity", false);
  // The element alone marks the request as fractional, whatever its two numbers are.
  if (const pugi::xml_node fraction = node.child("FractionalQuantity")) {
    Fractional = true;
    Numerator = LoadInteger(fraction, "Numerator", false);
    Denominator = LoadInteger(fraction, "Denominator", false);
  }
}

// StatusInfo is written only when it was found, while HandleCode is written in either case.
// RequestStatus is not part of this XML: GetProcessingKMResult hands it back through its own
// parameter.
QString TProcessingKMResult::ToXML() const {
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("ProcessingKMResult");
  SetAttribute(node, "GUID", GUID);
  SetAttribute(node, "Result", To1Cbool(Res));
  SetAttribute(node, "ResultCode", QString::number(ResultCode));
  if (HasStatusInfo) SetAttribute(node, "StatusInfo", QString::number(StatusInfo));
  SetAttribute(node, "HandleCode", QString::number(HandleCode));
  return XmlText(document);
}

// Answers with the outcome of the local check and stores the marking system's outcome for a later
// GetProcessingKMResult. The cloud path keeps it in FODCheckKMStatus, the register path in
// FProcessingKMResult.
void TDevice1C3::RequestKM(const QString& xml, QString& result) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT RequestKM");
  TRequestKM request;
  request.Load(xml);
  if (IsCloud()) {
    FLogger.Debug(u"OD RequestKM "_s + xml);
    bool checking = false, checking_result = false;
    ODRequestKM(request, checking, checking_result);
    result = RequestKMResultToXML(checking, checking_result);
    FLogger.Debug(u"RequestKM: "_s + result);
    return;
  }
  FLogger.Debug(u"RequestKM "_s + xml);
  const IFiskora49& driver = GetDriver();
  driver.Set(F::BarcodeHex, ToHex(request.MarkingCode, ' '));
  driver.Set(F::ItemStatus, request.PlannedStatus);
  // Emptied first, so that a status other than 2 or 4, which skips the block below, does not send
  // TLV data left from an earlier call.
  driver.Set(F::TLVDataHex, QString());
  const int status = driver.Get(F::ItemStatus);
  if (status == 4 || status == 2) {
    QString tlv;
    // Encodes the tag set just before and appends its hex. The driver returns each tag in the same
    // TLVDataHex property, so the pieces gather in a local string and go back in one go after the
    // last.
    const auto take = [&] {
      Check(driver.Call(F::GetTagAsTLV));
      tlv += driver.Get(F::TLVDataHex);
    };
    driver.Set(F::TagNumber, 2108);
    driver.Set(F::TagType, kTagByte);
    driver.Set(F::TagValueInt, request.MeasureOfQuantity);
    take();
    driver.Set(F::TagNumber, 1023);
    driver.Set(F::TagType, kTagFVLN);
    // A fractional item goes as quantity 1 with its share in tag 1291: for one half, 1023 is 1.0,
    // 1293 is 1 and 1294 is 2.
    driver.Set(F::TagValueFVLND, request.Fractional ? 1.0 : request.Quantity);
    take();
    if (request.Fractional) {
      driver.Set(F::TagNumber, 1291);
      driver.Set(F::TagType, kTagSTLV);
      driver.Call(F::FNBeginSTLVTag);
      for (const auto& [tag, value] :
           {std::pair{1293, request.Numerator}, std::pair{1294, request.Denominator}}) {
        driver.Set(F::TagNumber, tag);
        driver.Set(F::TagType, kTagVLN);
        driver.Set(F::TagValueVLN, QString::number(value));
        driver.Call(F::FNAddTag);
      }
      // The loop left TagNumber at 1294 and TagType at kTagVLN, so both must name the enclosing
      // tag again before it is encoded.
      driver.Set(F::TagNumber, 1291);
      driver.Set(F::TagType, kTagSTLV);
      take();
    }
    driver.Set(F::TLVDataHex, tlv);
  }
  driver.Set(F::CheckItemMode, 0);
  Check(driver.Call(F::FNCheckItemBarcode));
  const int local = driver.Get(F::CheckItemLocalResult);
  // Bit 0 tells that the check was made and bit 1 that it succeeded: 3 gives true and true, 1
  // gives true and false.
  const bool checking = (local & 1) != 0;
  const bool checking_result = (local & 2) != 0;

  // The sign must be tested along with the bit: -1 has bit 1 set in two's complement and would
  // pass the mask alone. A status of 3 gives Res true, 1 gives false.
  const int server = driver.Get(F::KMServerCheckingStatus);
  // Cleared as a whole, so that StatusInfo of the previous code cannot show up in this one's
  // result.
  FProcessingKMResult = {};
  FProcessingKMResult.GUID = request.GUID;
  // A negative status means no answer from the marking system: that is no success.
  FProcessingKMResult.Res = server >= 0 && (server & 2) != 0;
  FProcessingKMResult.ResultCode = server;
  FProcessingKMResult.RequestStatus = server < 0 ? 2 : 0;
  if (const auto info = TlvInteger(HexToStr(driver.Get(F::TLVDataHex)), 2109)) {
    FProcessingKMResult.HasStatusInfo = true;
    FProcessingKMResult.StatusInfo = *info;
  }
  result = RequestKMResultToXML(checking, checking_result);
  FLogger.Debug(u"RequestKM: "_s + result);
}

// Sends the check to the cloud and reads both flags from fsCheckStatus with the same bits as the
// register path. The answer is stored only once SendKMCheck has returned.
void TDevice1C3::ODRequestKM(const TRequestKM& request, bool& checking, bool& checking_result) {
  TKMCheckQueryRec query;
  query.id = NewCloudId();
  query.GUID = request.GUID;
  query.plannedStatus = request.PlannedStatus;
  query.ItemCode = request.MarkingCode;
  // Measure and quantity go out for the same two statuses as on the register, but here only if the
  // request carried them.
  if (request.PlannedStatus == 2 || request.PlannedStatus == 4) {
    if (request.HasMeasureOfQuantity) query.quantityMeasurementUnit = request.MeasureOfQuantity;
    if (request.HasQuantity) query.quantity = request.Quantity;
  }
  if (request.Fractional)
    query.fractionalQuantity = TFractionalQuantityRec{request.Numerator, request.Denominator};
  TKMCheckDocStatus answer;
  ODClient2(FParams).SendKMCheck(query, answer);
  checking = (answer.fsCheckStatus & 1) != 0;
  checking_result = (answer.fsCheckStatus & 2) != 0;
  FODCheckKMStatus = answer;
}

// On the cloud path an answer can be fetched once, and a second call without a new check throws.
// On the register path the stored result stays, so repeated calls return the same.
void TDevice1C3::GetProcessingKMResult(QString& result, int32_t& status) {
  if (IsKg()) RefuseOutsideRegister(u"KgKKT GetProcessingKMResult");
  if (IsCloud()) {
    FLogger.Debug(u"OD GetProcessingKMResult");
    if (!FODCheckKMStatus) throw Error(u"Не была произведена проверка КМ"_s);
    const TKMCheckDocStatus& answer = *FODCheckKMStatus;
    TProcessingKMResult processing;
    processing.RequestStatus = answer.oismCheckResultCode >= 0 ? 0 : 2;
    // A negative code means no answer from the marking system: that is no success.
    processing.Res = answer.oismCheckResultCode >= 0 && (answer.oismCheckResultCode & 2) != 0;
    processing.ResultCode = answer.oismCheckResultCode;
    processing.GUID = answer.GUID;
    if (answer.oismResponse && answer.oismResponse->resultCode) {
      processing.HandleCode = *answer.oismResponse->resultCode;
    }
    // This ends the life of the object that `answer` refers to. Whatever is still needed must
    // already be copied into `processing`.
    FODCheckKMStatus.reset();
    status = processing.RequestStatus;
    result = processing.ToXML();
    FLogger.Debug(u"OD RequestStatus: "_s + QString::number(status));
    FLogger.Debug(u"OD GetProcessingKMResult: "_s + result);
    return;
  }
  FLogger.Debug(u"GetProcessingKMResult");
  status = FProcessingKMResult.RequestStatus;
  result = FProcessingKMResult.ToXML();
  FLogger.Debug(u"RequestStatus: "_s + QString::number(status));
  FLogger.Debug(u"GetProcessingKMResult: "_s + result);
}

// Type 0 accepts the code and any other value declines it. The cloud path only logs the call, and
// guid is not compared with the last request.
void TDevice1C3::ConfirmKM(const QString& guid, int type) {
  (void)guid;
  if (IsCloud()) return FLogger.Debug(u"OD ConfirmKM "_s + QString::number(type));
  FLogger.Debug(u"ConfirmKM "_s + QString::number(type));
  if (IsKg()) RefuseOutsideRegister();
  Check(GetDriver().Call(type == 0 ? F::FNAcceptMakringCode : F::FNDeclineMarkingCode));
}

// Opening and closing a session only log; RequestKM depends on no state from them.
void TDevice1C3::OpenSessionRegistrationKM3() { FLogger.Debug(u"OpenSessionRegistrationKM"); }
void TDevice1C3::CloseSessionRegistrationKM3() { FLogger.Debug(u"CloseSessionRegistrationKM"); }

}  // namespace tillon::driver::onec
