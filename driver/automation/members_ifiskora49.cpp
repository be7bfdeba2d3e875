// The members of the newest interface: fonts, the marking-code scanner and fast payments, in declaration
// order.
#include "driver/automation/member_rows.h"

namespace tillon::driver::rows {

std::vector<Row> IFiskora49Rows() {
  return {
      // IFiskora49
      Property<kLong, &S::UpdateKeysResultCode, &S::UpdateKeysResultCode>(0x95f, u"UpdateKeysResultCode",
                                                                          u"КодОбновленияКлючей"),
      Property<kLong, &S::UpdateKeysStatus, &S::UpdateKeysStatus>(0x960, u"UpdateKeysStatus",
                                                                  u"СтатусОбновленияКлючей"),
      Property<kLong, &S::PrinterHeadTemperature, &S::PrinterHeadTemperature>(
          0x961, u"PrinterHeadTemperature", u"ТемператураТПГ"),
      Property<kLong, &S::PreviousECRMode, &S::PreviousECRMode>(0x962, u"PreviousECRMode",
                                                                u"ПредыдущийРежимККТ"),
      Property<kBool, &S::FWUpdPrintStatus, &S::FWUpdPrintStatus>(0x963, u"FWUpdPrintStatus",
                                                                  u"ОбнПечататьСтатус"),
      Later(0x964, u"ReadFontHash", u"ПрочитатьХэшШрифта"),
      Later(0x965, u"ResetFont", u"СброситьШрифт"),
      Property<kText, &S::FontHashHex, &S::FontHashHex>(0x966, u"FontHashHex", u"ХэшШрифтаХекс"),
      Later(0x967, u"MCScannerKeyAgreement", u"КМСканерСогласованиеКлюча"),
      Later(0x968, u"MCScannerGetLastMCStatus", u"КМСканерЗапросПоследнегоСтатусаКМ"),
      Property<kText, &S::MCScannerStatusHex, &S::MCScannerStatusHex>(0x969, u"MCScannerStatusHex",
                                                                      u"КМСканерСтатусХекс"),
      Property<kText, &S::MCScannerKeyHex, &S::MCScannerKeyHex>(0x96a, u"MCScannerKeyHex",
                                                                u"КМСканерКлючХекс")
          .Secret(),
      Property<kText, &S::TrovinParamName, &S::TrovinParamName>(0x96b, u"TrovinParamName",
                                                                u"ТРВИмяПараметра"),
      Property<kLong, &S::TrovinProcessingId, &S::TrovinProcessingId>(0x96c, u"TrovinProcessingID",
                                                                      u"ТРВИДПроцессинга"),
      Property<kText, &S::TrovinServerURL, &S::TrovinServerURL>(0x96d, u"TrovinServerURL", u"ТРВАдрСервера"),
      Property<kText, &S::TrovinKDevice, &S::TrovinKDevice>(0x96e, u"TrovinKDevice", u"ТРВКУстройств"),
      Property<kBool, &S::TrovinUseQRDisplay, &S::TrovinUseQRDisplay>(0x96f, u"TrovinUseQRDisplay",
                                                                      u"ТРВИспДисплей"),
      Property<kLong, &S::QRDisplayPortNumber, &S::QRDisplayPortNumber>(0x970, u"QRDisplayPortNumber",
                                                                        u"ТРВНомерПортаДисплея"),
      Property<kText, &S::QRDisplayText, &S::QRDisplayText>(0x971, u"QRDisplayText", u"ТРВТекстДисплея"),
      Property<kText, &S::TrovinClientPaymentID, &S::TrovinClientPaymentID>(0x972, u"TrovinClientPaymentID",
                                                                            u"ТРВИДПлатежаКлиента"),
      Property<kText, &S::TrovinProcessingPaymentID, &S::TrovinProcessingPaymentID>(
          0x973, u"TrovinProcessingPaymentID", u"ТРВИДПлатежаПроцессинга"),
      Property<kText, &S::TrovinServerPaymentID, &S::TrovinServerPaymentID>(0x974, u"TrovinServerPaymentID",
                                                                            u"ТРВИДПлатежаСервера"),
      ReadOnly<kLong, &S::TrovinErrorCode>(0x975, u"TrovinErrorCode", u"ТРВКодОшибки"),
      ReadOnly<kText, &S::TrovinErrorMessage>(0x976, u"TrovinErrorMessage", u"ТРВОписаниеОшибки"),
      ReadOnly<kText, &S::TrovinProcessingResponse>(0x977, u"TrovinProcessingResponse",
                                                    u"ТРВОтветПроцессинга"),
      ReadOnly<kLong, &S::TrovinPayStatus>(0x978, u"TrovinPayStatus", u"ТРВСтатусОплаты"),
      ReadOnly<kBool, &S::TrovinIsStatusFinal>(0x979, u"TrovinIsStatusFinal", u"ТРВФинальныйСтатус"),
      Property<kText, &S::TrovinCashRegisterCode, &S::TrovinCashRegisterCode>(
          0x97a, u"TrovinCashRegisterCode", u"ТРВКодКассовойСсылки"),
      Op<&E::TrovinSetParam>(0x97b, u"TrovinSetParam", u"ТРВУстПараметр"),
      Later(0x97c, u"TrovinCreatePayData", u"ТРВСоздатьПлатеж"),
      Later(0x97d, u"TrovinGetPayStatus", u"ТРВПолучитьСтатусОплаты"),
      Later(0x97e, u"TrovinCancel", u"ТРВОтметитьОплату"),
      Later(0x97f, u"TrovinRefund", u"ТРВВозвратПлатежа"),
      Later(0x980, u"TrovinCreateCashRegisterCode", u"ТРВСоздатьКассовуюСсылку"),
      Later(0x981, u"TrovinCreatePayDataByCode", u"ТРВСоздатьПлатежПоСсылке"),
      Property<kText, &S::TrovinParamValue, &S::TrovinParamValue>(0x982, u"TrovinParamValue",
                                                                  u"ТРВЗначениеПатаметра")
          .Tagged(kMaskedBySbpName),
      Property<kLong, &S::MCScannerComNumber, &S::MCScannerComNumber>(0x983, u"MCScannerComNumber",
                                                                      u"КМСканерНомерПорта"),
      Property<kLong, &S::MCScannerDeviceType, &S::MCScannerDeviceType>(0x984, u"MCScannerDeviceType",
                                                                        u"КМСканерТипУстройства"),
      Property<kLong, &S::MCScannerFirmwareVersion, &S::MCScannerFirmwareVersion>(
          0x985, u"MCScannerFirmwareVersion", u"КМСканерВерсияПрошивки"),
      Property<kLong, &S::MCScannerHardwareVersion, &S::MCScannerHardwareVersion>(
          0x986, u"MCScannerHardwareVersion", u"КМСканерВерсияУстройства"),
      Later(0x987, u"MCScannerReadDeviceStatus", u"КМСканерПрочестьСостояниеУстройства"),
      Later(0x988, u"MCScannerReadKey", u"КМСканерПрочитатьКлюч"),
      Later(0x989, u"MCScannerSendMCStatus", u"КМСканерОтправитьСтатусКМ"),
      Property<kBool, &S::MCScannerAutoSendMCStatus, &S::MCScannerAutoSendMCStatus>(
          0x98a, u"MCScannerAutoSendMCStatus", u"КМСканерАвтоОтправитьСтатусКМ"),
      Later(0x98b, u"MCScannerSearchDevice", u"КМСканерПоискУстройства"),
      Property<kText, &S::MCScannerDeviceName, &S::MCScannerDeviceName>(0x98c, u"MCScannerDeviceName",
                                                                        u"КМСканерИмяУстройства"),
      Later(0x98d, u"TrovinReadParam", u"ТРВПрочитатьПараметр"),
  };
}

}  // namespace tillon::driver::rows
