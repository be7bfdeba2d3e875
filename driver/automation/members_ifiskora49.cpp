// The members of the newest interface: fonts, the marking-code scanner and fast payments, in declaration
// order.
#include "driver/automation/member_rows.h"

namespace tillon::driver::rows {

// Builds a fresh table on each call and returns it by value. The field rows fix their accessors as
// template arguments, so a get or put goes straight through Read or Write to the named field,
// reached through the engine object. Those two take the engine lock just for members of the
// connection settings, so a row changed to name a field of C would begin to lock. The first
// template argument picks both the conversion and the reported type: kBool on FWUpdPrintStatus
// stores a put of 5 as 1, while kLong would keep 5 as far as the field's width allows.
std::vector<Row> IFiskora49Rows() {
  // Each entry stands alone, and a call chained after one, such as Secret() on MCScannerKeyHex or
  // Tagged() on TrovinParamValue, applies to that row only and has to move with it. The error
  // code, error message, processing response, pay status and final-status flag are ReadOnly rows,
  // which are given no writer, so clients can read these results but not put them. TrovinSetParam
  // is an Op row: Run invokes the engine operation and hands its result back as the method's own.
  // The handle, the quoted name and the field are written separately and may differ in spelling,
  // as TrovinProcessingID and the field TrovinProcessingId do; clients see the quoted names.
  return {
      // IFiskora49
      Property<kLong, &S::UpdateKeysResultCode, &S::UpdateKeysResultCode>(
          fiskora::UpdateKeysResultCode.id, u"UpdateKeysResultCode", u"КодОбновленияКлючей"),
      Property<kLong, &S::UpdateKeysStatus, &S::UpdateKeysStatus>(
          fiskora::UpdateKeysStatus.id, u"UpdateKeysStatus", u"СтатусОбновленияКлючей"),
      Property<kLong, &S::PrinterHeadTemperature, &S::PrinterHeadTemperature>(
          fiskora::PrinterHeadTemperature.id, u"PrinterHeadTemperature", u"ТемператураТПГ"),
      Property<kLong, &S::PreviousECRMode, &S::PreviousECRMode>(fiskora::PreviousECRMode.id,
                                                                u"PreviousECRMode", u"ПредыдущийРежимККТ"),
      Property<kBool, &S::FWUpdPrintStatus, &S::FWUpdPrintStatus>(fiskora::FWUpdPrintStatus.id,
                                                                  u"FWUpdPrintStatus", u"ОбнПечататьСтатус"),
      Later(fiskora::ReadFontHash.id, u"ReadFontHash", u"ПрочитатьХэшШрифта"),
      Later(fiskora::ResetFont.id, u"ResetFont", u"СброситьШрифт"),
      Property<kText, &S::FontHashHex, &S::FontHashHex>(fiskora::FontHashHex.id, u"FontHashHex",
                                                        u"ХэшШрифтаХекс"),
      Later(fiskora::MCScannerKeyAgreement.id, u"MCScannerKeyAgreement", u"КМСканерСогласованиеКлюча"),
      Later(fiskora::MCScannerGetLastMCStatus.id, u"MCScannerGetLastMCStatus",
            u"КМСканерЗапросПоследнегоСтатусаКМ"),
      Property<kText, &S::MCScannerStatusHex, &S::MCScannerStatusHex>(
          fiskora::MCScannerStatusHex.id, u"MCScannerStatusHex", u"КМСканерСтатусХекс"),
      Property<kText, &S::MCScannerKeyHex, &S::MCScannerKeyHex>(fiskora::MCScannerKeyHex.id,
                                                                u"MCScannerKeyHex", u"КМСканерКлючХекс")
          .Secret(),
      Property<kText, &S::TrovinParamName, &S::TrovinParamName>(fiskora::TrovinParamName.id,
                                                                u"TrovinParamName", u"ТРВИмяПараметра"),
      Property<kLong, &S::TrovinProcessingId, &S::TrovinProcessingId>(
          fiskora::TrovinProcessingID.id, u"TrovinProcessingID", u"ТРВИДПроцессинга"),
      Property<kText, &S::TrovinServerURL, &S::TrovinServerURL>(fiskora::TrovinServerURL.id,
                                                                u"TrovinServerURL", u"ТРВАдрСервера"),
      Property<kText, &S::TrovinKDevice, &S::TrovinKDevice>(fiskora::TrovinKDevice.id, u"TrovinKDevice",
                                                            u"ТРВКУстройств"),
      Property<kBool, &S::TrovinUseQRDisplay, &S::TrovinUseQRDisplay>(
          fiskora::TrovinUseQRDisplay.id, u"TrovinUseQRDisplay", u"ТРВИспДисплей"),
      Property<kLong, &S::QRDisplayPortNumber, &S::QRDisplayPortNumber>(
          fiskora::QRDisplayPortNumber.id, u"QRDisplayPortNumber", u"ТРВНомерПортаДисплея"),
      Property<kText, &S::QRDisplayText, &S::QRDisplayText>(fiskora::QRDisplayText.id, u"QRDisplayText",
                                                            u"ТРВТекстДисплея"),
      Property<kText, &S::TrovinClientPaymentID, &S::TrovinClientPaymentID>(
          fiskora::TrovinClientPaymentID.id, u"TrovinClientPaymentID", u"ТРВИДПлатежаКлиента"),
      Property<kText, &S::TrovinProcessingPaymentID, &S::TrovinProcessingPaymentID>(
          fiskora::TrovinProcessingPaymentID.id, u"TrovinProcessingPaymentID", u"ТРВИДПлатежаПроцессинга"),
      Property<kText, &S::TrovinServerPaymentID, &S::TrovinServerPaymentID>(
          fiskora::TrovinServerPaymentID.id, u"TrovinServerPaymentID", u"ТРВИДПлатежаСервера"),
      ReadOnly<kLong, &S::TrovinErrorCode>(fiskora::TrovinErrorCode.id, u"TrovinErrorCode", u"ТРВКодОшибки"),
      ReadOnly<kText, &S::TrovinErrorMessage>(fiskora::TrovinErrorMessage.id, u"TrovinErrorMessage",
                                              u"ТРВОписаниеОшибки"),
      ReadOnly<kText, &S::TrovinProcessingResponse>(fiskora::TrovinProcessingResponse.id,
                                                    u"TrovinProcessingResponse", u"ТРВОтветПроцессинга"),
      ReadOnly<kLong, &S::TrovinPayStatus>(fiskora::TrovinPayStatus.id, u"TrovinPayStatus",
                                           u"ТРВСтатусОплаты"),
      ReadOnly<kBool, &S::TrovinIsStatusFinal>(fiskora::TrovinIsStatusFinal.id, u"TrovinIsStatusFinal",
                                               u"ТРВФинальныйСтатус"),
      Property<kText, &S::TrovinCashRegisterCode, &S::TrovinCashRegisterCode>(
          fiskora::TrovinCashRegisterCode.id, u"TrovinCashRegisterCode", u"ТРВКодКассовойСсылки"),
      Op<&E::TrovinSetParam>(fiskora::TrovinSetParam.id, u"TrovinSetParam", u"ТРВУстПараметр"),
      Later(fiskora::TrovinCreatePayData.id, u"TrovinCreatePayData", u"ТРВСоздатьПлатеж"),
      Later(fiskora::TrovinGetPayStatus.id, u"TrovinGetPayStatus", u"ТРВПолучитьСтатусОплаты"),
      Later(fiskora::TrovinCancel.id, u"TrovinCancel", u"ТРВОтметитьОплату"),
      Later(fiskora::TrovinRefund.id, u"TrovinRefund", u"ТРВВозвратПлатежа"),
      Later(fiskora::TrovinCreateCashRegisterCode.id, u"TrovinCreateCashRegisterCode",
            u"ТРВСоздатьКассовуюСсылку"),
      Later(fiskora::TrovinCreatePayDataByCode.id, u"TrovinCreatePayDataByCode", u"ТРВСоздатьПлатежПоСсылке"),
      Property<kText, &S::TrovinParamValue, &S::TrovinParamValue>(
          fiskora::TrovinParamValue.id, u"TrovinParamValue", u"ТРВЗначениеПатаметра")
          .Tagged(kMaskedBySbpName),
      Property<kLong, &S::MCScannerComNumber, &S::MCScannerComNumber>(
          fiskora::MCScannerComNumber.id, u"MCScannerComNumber", u"КМСканерНомерПорта"),
      Property<kLong, &S::MCScannerDeviceType, &S::MCScannerDeviceType>(
          fiskora::MCScannerDeviceType.id, u"MCScannerDeviceType", u"КМСканерТипУстройства"),
      Property<kLong, &S::MCScannerFirmwareVersion, &S::MCScannerFirmwareVersion>(
          fiskora::MCScannerFirmwareVersion.id, u"MCScannerFirmwareVersion", u"КМСканерВерсияПрошивки"),
      Property<kLong, &S::MCScannerHardwareVersion, &S::MCScannerHardwareVersion>(
          fiskora::MCScannerHardwareVersion.id, u"MCScannerHardwareVersion", u"КМСканерВерсияУстройства"),
      Later(fiskora::MCScannerReadDeviceStatus.id, u"MCScannerReadDeviceStatus",
            u"КМСканерПрочестьСостояниеУстройства"),
      Later(fiskora::MCScannerReadKey.id, u"MCScannerReadKey", u"КМСканерПрочитатьКлюч"),
      Later(fiskora::MCScannerSendMCStatus.id, u"MCScannerSendMCStatus", u"КМСканерОтправитьСтатусКМ"),
      Property<kBool, &S::MCScannerAutoSendMCStatus, &S::MCScannerAutoSendMCStatus>(
          fiskora::MCScannerAutoSendMCStatus.id, u"MCScannerAutoSendMCStatus",
          u"КМСканерАвтоОтправитьСтатусКМ"),
      Later(fiskora::MCScannerSearchDevice.id, u"MCScannerSearchDevice", u"КМСканерПоискУстройства"),
      Property<kText, &S::MCScannerDeviceName, &S::MCScannerDeviceName>(
          fiskora::MCScannerDeviceName.id, u"MCScannerDeviceName", u"КМСканерИмяУстройства"),
      Later(fiskora::TrovinReadParam.id, u"TrovinReadParam", u"ТРВПрочитатьПараметр"),
  };
}

}  // namespace tillon::driver::rows
