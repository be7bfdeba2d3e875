// The members of ITrovin in their interface order, with their dispids.
#include "payments/manager/errors.h"
#include "payments/manager/trovin.h"
#include "platform/core/text.h"

namespace tillon::tendora {

// Each pairing of log name and field gives its own function, so the table can hold plain function
// pointers that capture nothing. A string literal can be a template argument because LogName
// copies its characters into a public array. The compiler doesn't check that a row's member name,
// log name and field belong together: any other QString field would compile too. A row for a card
// number must pass true for kMasked, because the default sends the value to the log as it stands.
template <Trovin::LogName kLog, auto kField, bool kMasked>
void Trovin::PutText(Trovin& self, const QString& value) {
  // The full value is kept even for a masked property, and Get hands it back unmasked. Masking
  // applies to the log line alone.
  self.fields_.*kField = value;
  // With kMasked set, the sixteen digits 1234567890123456 reach the log as 123456******3456, the
  // first six and last four surviving. In track 2 data everything from the separator on is starred
  // as well.
  TLogger::Instance().SetOLEProperty(kLog.text, kMasked ? MaskCardNumber(value) : value);
}

// The integer counterpart of PutText, with no masking option, so a value that must stay out of the
// log can't go through it. Properties whose setter has more to do name a member function in their
// row instead, as PayType and UseVoicePay do.
template <Trovin::LogName kLog, auto kField>
void Trovin::PutInt(Trovin& self, int32_t value) {
  // The value is stored as given, with no range check here: zero and negative numbers are kept,
  // and reading the property returns them unchanged.
  self.fields_.*kField = value;
  // QString::number writes plain decimal without digit grouping, whatever the locale, so 150000 is
  // logged as "150000" and -500 as "-500".
  TLogger::Instance().SetOLEProperty(kLog.text, QString::number(value));
}

// Ties each automation name and dispid to the code behind it. Rows take three forms: a pointer to
// a member function, a lambda that receives the object as self, or an instance of Get, PutText or
// PutInt. Being a static member of Trovin, this function may name the private helpers, and so may
// the lambdas inside it. Most lambdas only choose a frame: Operate acts on the pay type selected
// through PayType, while QueryA and QueryB ask about the pay type number passed by the caller.
const MemberTable<Trovin>& Trovin::Members() {
  using Row = Member<Trovin>;
  using F = TTrovinFields;
  using enum Listing;
  using enum Errors;
  using O = Operation;
  using C = Check;
  // Built once, on the first call, and shared by all Trovin objects, so a row must keep no state
  // of its own and reach the object through self. The dispids are written out and don't follow row
  // order, so moving a row leaves its number alone, but changing a number breaks clients that have
  // bound to it. They run from 0xC9 to 0x12B with 0xDF and 0x118 absent, so counting rows doesn't
  // give the next free one.
  static const MemberTable<Trovin> table{
      Row::Method(0xEA, u"Init", {}, &Trovin::Init),
      Row::Method(0xEB, u"Done", {}, &Trovin::Done),
      Row::Method(0xE9, u"Showproperties", {}, &Trovin::Showproperties),
      Row::Method(0xEC, u"GetPayTypeID", {}, &Trovin::GetPayTypeID),
      Row::Method(0xED, u"GetPayTypeIndex", {}, &Trovin::GetPayTypeIndex),
      Row::Method(0xD3, u"CancelLastTransaction", {},
                  [](Trovin& self) {
                    // The log name is a separate literal, not derived from the member name, so
                    // renaming one leaves the other as it was.
                    return self.Operate(u"CANCELLASTTRANSACTION", kFull, kReported, O::kCancelLastTrans,
                                        [](TDllItem& item) {
                                          // The order decides which refusal the caller sees: a
                                          // module that lacks both capabilities is turned down for
                                          // kPay. The lambda returns nothing, so a failed Require
                                          // can stop the operation only by throwing, before the
                                          // module is called.
                                          item.Require(C::kPay);
                                          item.Require(C::kCancelLastTrans);
                                        });
                  }),
      Row::Method(0xC9, u"Pay", {}, &Trovin::Pay),
      Row::Method(0xCA, u"GetPayType", {}, &Trovin::GetPayType),
      Row::Method(0xCB, u"PayTypeEnabled", {},
                  [](Trovin& self, int32_t number) {
                    // Passes turns the check into the returned number, so a missing capability is
                    // an ordinary answer here and not an error. QueryA clears the result first, so
                    // a caller must read the outcome of an earlier operation before asking this.
                    return self.QueryA(u"PAYTYPEENABLED", number,
                                       [](TDllItem& item) { return Passes(item, C::kPay); });
                  }),
      Row::Method(0xCD, u"MultiAuth", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryA(u"MULTIAUTH", number, [](TDllItem& item) {
                      // Without payment support the question has no meaning, so that case leaves
                      // as an error and not as an answer of 0.
                      item.Require(C::kPay);
                      // The braces allow a widening to int32_t, such as from bool, but refuse to
                      // compile if the getter's type could lose bits.
                      return int32_t{item.GetMultiAuth()};
                    });
                  }),
      Row::Method(0xCE, u"GetComponents", {}, [](Trovin&) { return QString(); }),
      Row::Method(0xCF, u"ServicePay", {}, &Trovin::ServicePay),
      Row::Method(0xD0, u"ServicePayTypeEnabled", {},
                  [](Trovin& self, int32_t number) {
                    // Asks for kServicePay alone. Ordinary payment is a separate capability,
                    // answered by PayTypeEnabled.
                    return self.QueryA(u"SERVICEPAYTYPEENABLED", number,
                                       [](TDllItem& item) { return Passes(item, C::kServicePay); });
                  }),
      Row::Method(0xD2, u"CancelAllow", {},
                  [](Trovin& self, int32_t number) {
                    // Mixes the two kinds of check. A module without kPay ends in an error, while
                    // one that can pay but can't cancel gives a plain answer through Passes. These
                    // are the same two checks, in the same order, that CancelLastTransaction
                    // makes, so the pair should change together.
                    return self.QueryA(u"CANCELALLOW", number, [](TDllItem& item) {
                      item.Require(C::kPay);
                      return Passes(item, C::kCancelLastTrans);
                    });
                  }),
      Row::Method(0xD4, u"ReadPhoneNumberOnCash", {},
                  [](Trovin& self, int32_t number) {
                    // No Require comes before the getter, unlike in MultiAuth: an initialised
                    // module is enough to be asked, whatever operations it supports.
                    return self.QueryA(u"READPHONENUMBERONCASH", number, [](TDllItem& item) {
                      return int32_t{item.GetReadPhoneNumberOnCash()};
                    });
                  }),
      Row::Method(0xD5, u"ReadServiceProviderOnCash", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryA(u"READSERVICEPROVIDERONCASH", number, [](TDllItem& item) {
                      return int32_t{item.GetReadServiceProviderOnCash()};
                    });
                  }),
      Row::Method(0xCC, u"CloseDay", {},
                  [](Trovin& self) {
                    // Closes the day for the selected pay type only. A caller with several pay
                    // types has to set PayType and call this for each one that needs it.
                    return self.Operate(u"CLOSEDAY", kFull, kReported, O::kCloseDay,
                                        [](TDllItem& item) { item.Require(C::kCloseDay); });
                  }),
      Row::Method(0xD1, u"ReadCardOnCash", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryA(u"READCARDONCASH", number,
                                       [](TDllItem& item) { return int32_t{item.GetReadCardOnCash()}; });
                  }),
      Row::Property(0xD6, u"CardNumber", {}, &Get<&F::CardNumber>,
                    &PutText<u"CARDNUMBER", &F::CardNumber, true>),
      Row::Property(0xD7, u"PayType", {}, &Get<&F::PayType>, &Trovin::PutPayType),
      Row::ReadOnly(0xD9, u"TerminalID", {}, &Get<&F::TerminalID>),
      Row::ReadOnly(0xDA, u"NumberOfPoint", {}, &Get<&F::NumberOfPoint>),
      Row::Property(0xDB, u"Amount", {}, &Get<&F::Amount>, &PutInt<u"AMOUNT", &F::Amount>),
      Row::ReadOnly(0xDC, u"PayTypeCount", {}, &Trovin::PayTypeCount),
      Row::ReadOnly(0xDD, u"LastError", {}, &Get<&F::LastError>),
      Row::ReadOnly(0xDE, u"LastErrorMsg", {}, &Get<&F::LastErrorMsg>),
      Row::Property(0xE0, u"KKMNumber", {}, &Get<&F::KKMNumber>, &PutInt<u"KKMNUMBER", &F::KKMNumber>),
      Row::Property(0xE1, u"CheckNumber", {}, &Get<&F::CheckNumber>,
                    &PutInt<u"CHECKNUMBER", &F::CheckNumber>),
      Row::Property(0xE2, u"Provider", {}, &Get<&F::Provider>, &PutText<u"PROVIDER", &F::Provider>),
      Row::Property(0xE3, u"AuthCode", {}, &Get<&F::AuthCode>, &PutText<u"AUTHCODE", &F::AuthCode>),
      Row::Property(0xE4, u"RRN", {}, &Get<&F::RRN>, &PutText<u"RRN", &F::RRN>),
      Row::Property(0xE6, u"ServiceComission", {}, &Get<&F::ServiceComission>,
                    &PutInt<u"SERVICECOMISSION", &F::ServiceComission>),
      Row::Property(0xE7, u"ProviderCode", {}, &Get<&F::ProviderCode>,
                    &PutText<u"PROVIDERCODE", &F::ProviderCode>),
      Row::ReadOnly(0xE8, u"Version", {}, &Get<&F::Version>),
      Row::ReadOnly(0xEE, u"StringForPrint", {}, &Get<&F::StringForPrint>),
      Row::Property(0xF0, u"ServicePhoneNumber", {}, &Get<&F::ServicePhoneNumber>,
                    &PutText<u"SERVICEPHONENUMBER", &F::ServicePhoneNumber>),
      Row::Property(0xF1, u"ServiceTransID", {}, &Get<&F::ServiceTransID>,
                    &PutText<u"SERVICETRANSID", &F::ServiceTransID>),
      Row::Property(0xF3, u"ServiceSessionID", {}, &Get<&F::ServiceSessionID>,
                    &PutText<u"SERVICESESSIONID", &F::ServiceSessionID>),
      Row::ReadOnly(0xEF, u"StringForBuy", {}, &Get<&F::StringForBuy>),
      Row::Method(0xF7, u"VoicePayEnabled", {},
                  [](Trovin& self, int32_t number) {
                    // QueryB touches no error, so LastError and LastErrorMsg of the previous
                    // operation can still be read after this call. The log shows this member as
                    // VOICEPAYTYPEENABLED, which is the text to search for.
                    return self.QueryB(u"VOICEPAYTYPEENABLED", number, C::kVoicePay);
                  }),
      Row::Property(0xF6, u"UseVoicePay", {}, &Get<&F::UseVoicePay>, &Trovin::PutUseVoicePay),
      Row::Property(0xF8, u"DisplayMessage", {}, &Get<&F::DisplayMessage>,
                    &PutText<u"DISPLAYMESSAGE", &F::DisplayMessage>),
      Row::Method(0xE5, u"GetGiftCardNominalAllow", {},
                  [](Trovin& self, int32_t number) {
                    // Tests the same Check that GetGiftCardNominal requires. The allow members and
                    // their operations are paired only by using the same constant, so a change to
                    // one side has to be made on the other.
                    return self.QueryB(u"GETGIFTCARDNOMINALALLOW", number, C::kGetGiftCardNominal);
                  }),
      Row::Method(0xF2, u"GetGiftCardNominal", {},
                  [](Trovin& self) {
                    // Passes kChanged where the balance request below passes kFull. The choice
                    // affects how the result line lists the logged fields, not what the module is
                    // asked to do.
                    return self.Operate(u"GETGIFTCARDNOMINAL", kChanged, kReported, O::kGetGiftCardNominal,
                                        [](TDllItem& item) { item.Require(C::kGetGiftCardNominal); });
                  }),
      Row::Method(0xF4, u"ActivateGiftCard", {}, &Trovin::ActivateGiftCard),
      Row::Method(0xF5, u"ActivateGiftCardAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"ACTIVATEGIFTCARDALLOW", number, C::kActivateGiftCard);
                  }),
      Row::Method(0xF9, u"GetGiftCardBalance", {},
                  [](Trovin& self) {
                    // Both balance members are logged with BALLANCE in their names, so a log
                    // search for the member name as spelled in the interface finds neither.
                    return self.Operate(u"GETGIFTCARDBALLANCE", kFull, kReported, O::kGetGiftCardBalance,
                                        [](TDllItem& item) { item.Require(C::kGetGiftCardBalance); });
                  }),
      Row::Method(0xFA, u"GetGiftCardBalanceAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"GETGIFTCARDBALLANCEALLOW", number, C::kGetGiftCardBalance);
                  }),
      Row::Method(0xFB, u"GetDiscountCardInfo", {},
                  [](Trovin& self) {
                    return self.Operate(u"GETDISCOUNTCARDINFO", kFull, kReported, O::kGetDiscountCardInfo,
                                        [](TDllItem& item) { item.Require(C::kGetDiscountCardInfo); });
                  }),
      Row::Method(0xFC, u"GetDiscountCardInfoAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"GETDISCOUNTCARDINFOALLOW", number, C::kGetDiscountCardInfo);
                  }),
      Row::Method(0xFD, u"CorrectDiscountCard", {},
                  [](Trovin& self) {
                    return self.Operate(u"CORRECTDISCOUNTCARD", kFull, kReported, O::kCorrectDiscountCard,
                                        [](TDllItem& item) { item.Require(C::kCorrectDiscountCard); });
                  }),
      Row::Method(0xFE, u"CorrectDiscountCardAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"CORRECTDISCOUNTCARDALLOW", number, C::kCorrectDiscountCard);
                  }),
      Row::Method(0xFF, u"PrintReportAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"PRINTREPORTALLOW", number, C::kPrintReport);
                  }),
      Row::Method(0x100, u"PrintCheckCopyAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"PRINTCHECKCOPYALLOW", number, C::kPrintCheckCopy);
                  }),
      Row::Method(0x101, u"PrintReport", {},
                  [](Trovin& self) {
                    return self.Operate(u"PRINTREPORT", kFull, kReported, O::kPrintReport,
                                        [](TDllItem& item) { item.Require(C::kPrintReport); });
                  }),
      Row::Method(0x102, u"PrintCheckCopy", {},
                  [](Trovin& self) {
                    return self.Operate(u"PRINTCHECKCOPY", kFull, kReported, O::kPrintCheckCopy,
                                        [](TDllItem& item) { item.Require(C::kPrintCheckCopy); });
                  }),
      Row::Method(0x103, u"CloseDayAllow", {},
                  [](Trovin& self, int32_t number) {
                    // Goes through QueryA, unlike the print and connection allow members around
                    // it. It therefore needs an initialised module and clears the result, so the
                    // outcome of a preceding operation must be read before this call.
                    return self.QueryA(u"CLOSEDAYALLOW", number,
                                       [](TDllItem& item) { return Passes(item, C::kCloseDay); });
                  }),
      Row::Property(0x104, u"DiscountAmount", {}, &Get<&F::DiscountAmount>,
                    &PutInt<u"DISCOUNTAMOUNT", &F::DiscountAmount>),
      Row::Method(0x105, u"CheckConnectionAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"CHECKCONNECTIONALLOW", number, C::kCheckConnection);
                  }),
      Row::Method(0x106, u"CheckConnection", {},
                  [](Trovin& self) {
                    // The connection test is an operation like the others: it acts on the selected
                    // pay type and leaves its outcome in LastError, whereas CheckConnectionAllow
                    // takes a number and leaves the errors alone.
                    return self.Operate(u"CHECKCONNECTION", kChanged, kReported, O::kCheckConnection,
                                        [](TDllItem& item) { item.Require(C::kCheckConnection); });
                  }),
      Row::ReadOnly(0x107, u"MustCommit", {}, &Get<&F::MustCommit>),
      Row::Method(
          0x108, u"Commit", {},
          [](Trovin& self) { return self.Operate(u"COMMIT", kChanged, kReported, O::kCommit, nullptr); }),
      Row::ReadOnly(0x109, u"ProtocolVersion", {},
                    [](Trovin&) { return int32_t{TILLON_PAYMENT_PROTOCOL_MAX}; }),
      Row::Property(0x10A, u"Commission", {}, &Get<&F::Commission>, &PutInt<u"COMMISSION", &F::Commission>),
      Row::Property(0xD8, u"UseArbitraryNominal", {}, &Get<&F::UseArbitraryNominal>,
                    &Trovin::PutUseArbitraryNominal),
      Row::Method(0x10B, u"ExternalDiscountAllow", {},
                  [](Trovin& self, int32_t number) {
                    // One answer covers both ExternalDiscount_GetID and ExternalDiscount_UpdateDC,
                    // since each of them requires this same capability.
                    return self.QueryB(u"EXTERNALDISCOUNTALLOW", number, C::kExternalDiscount);
                  }),
      Row::Method(0x10C, u"ExternalDiscount_GetID", {},
                  [](Trovin& self) {
                    return self.Operate(u"EXTERNALDISCOUNT_GETID", kFull, kReported,
                                        O::kExternalDiscount_GetID,
                                        [](TDllItem& item) { item.Require(C::kExternalDiscount); });
                  }),
      Row::Method(0x10D, u"ExternalDiscount_UpdateDC", {},
                  [](Trovin& self) {
                    // Differs from ExternalDiscount_GetID in the operation and the log name, not
                    // in the check. A module can't be declared able to do one and not the other.
                    return self.Operate(u"EXTERNALDISCOUNT_UPDATEDC", kFull, kReported,
                                        O::kExternalDiscount_UpdateDC,
                                        [](TDllItem& item) { item.Require(C::kExternalDiscount); });
                  }),
      Row::Method(0x10E, u"GiftCardPreActivationSlip", {},
                  [](Trovin& self) {
                    return self.Operate(u"GIFTCARDPREACTIVATIONSLIP", kFull, kReported,
                                        O::kGiftCardPreActivationSlip,
                                        [](TDllItem& item) { item.Require(C::kGiftCardPreActivationSlip); });
                  }),
      Row::Method(0x10F, u"GiftCardPreActivationSlipAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"GIFTCARDPREACTIVATIONSLIPALLOW", number,
                                       C::kGiftCardPreActivationSlip);
                  }),
      Row::Property(0x110, u"BonusAmount", {}, &Get<&F::BonusAmount>,
                    &PutInt<u"BONUSAMOUNT", &F::BonusAmount>),
      Row::Method(0x111, u"MultiCloseDay", {},
                  [](Trovin& self, int32_t number) {
                    // Nothing is closed here, despite the name: the member only reads a setting of
                    // the module with the given number. CloseDay does the closing.
                    return self.QueryA(u"MULTICLOSEDAY", number, [](TDllItem& item) {
                      // Keeps the setting from being reported for a module that can't close a day
                      // at all; that case becomes an error, as in MultiAuth.
                      item.Require(C::kCloseDay);
                      return int32_t{item.GetMultiCloseDay()};
                    });
                  }),
      Row::Method(0x112, u"AddGood", {}, &Trovin::AddGood),
      Row::Method(0x113, u"AddPay", {}, &Trovin::AddPay),
      Row::Property(0x114, u"Discount", {}, &Get<&F::Discount>, &PutInt<u"DISCOUNT", &F::Discount>),
      Row::Property(0x115, u"CardInputType", {}, &Get<&F::CardInputType>,
                    &PutInt<u"CARDINPUTTYPE", &F::CardInputType>),
      Row::Method(0x116, u"ClearGoods", {}, [](Trovin& self) { return self.ClearList(u"CLEARGOODS", true); }),
      Row::Method(0x117, u"ClearPays", {}, [](Trovin& self) { return self.ClearList(u"CLEARPAYS", false); }),
      Row::Method(0x119, u"GetMaxPayAmountOnCheck", {},
                  [](Trovin& self) {
                    // This row and the three other operations that pass kSwallowed
                    // (GetDiscountAmountOnCheck, GetCardInfoByCheck and ConvertDiscountCard)
                    // differ from the rest of the Operate rows, which pass kReported. Copying a
                    // row from one group to the other changes how its errors are treated.
                    return self.Operate(u"GETMAXPAYAMOUNTONCHECK",
                                        TLogger::Instance().Level() > 4 ? kFull : kChanged, kSwallowed,
                                        O::kGetMaxPayAmountOnCheck,
                                        [](TDllItem& item) { item.Require(C::kGetMaxPayAmountOnCheck); });
                  }),
      Row::Method(0x11A, u"GetDiscountAmountOnCheck", {},
                  [](Trovin& self) {
                    return self.Operate(u"GETDISCOUNTAMOUNTONCHECK", kChanged, kSwallowed,
                                        O::kGetDiscountAmountOnCheck,
                                        [](TDllItem& item) { item.Require(C::kGetDiscountAmountOnCheck); });
                  }),
      Row::Method(0x11B, u"GetCardInfoByCheck", {},
                  [](Trovin& self) {
                    return self.Operate(u"GETCARDINFOBYCHECK", kChanged, kSwallowed, O::kGetCardInfoByCheck,
                                        [](TDllItem& item) { item.Require(C::kGetCardInfoByCheck); });
                  }),
      Row::Method(0x11C, u"GetMaxPayAmountOnCheckAllow", {},
                  [](Trovin& self, int32_t number) {
                    // Being a QueryB, this can be asked before the matching operation without
                    // disturbing the errors left by an earlier one.
                    return self.QueryB(u"GETMAXPAYAMOUNTONCHECKALLOW", number, C::kGetMaxPayAmountOnCheck);
                  }),
      Row::Method(0x11D, u"GetDiscountAmountOnCheckAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"GETDISCOUNTAMOUNTONCHECKALLOW", number,
                                       C::kGetDiscountAmountOnCheck);
                  }),
      Row::Method(0x11E, u"GetCardInfoByCheckAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"GETCARDINFOBYCHECKALLOW", number, C::kGetCardInfoByCheck);
                  }),
      Row::Method(0x11F, u"ConvertDiscountCard", {},
                  [](Trovin& self) {
                    return self.Operate(u"CONVERTDISCOUNTCARD", kChanged, kSwallowed, O::kConvertDiscountCard,
                                        [](TDllItem& item) { item.Require(C::kConvertDiscountCard); });
                  }),
      Row::Method(0x120, u"ConvertDiscountCardAllow", {},
                  [](Trovin& self, int32_t number) {
                    return self.QueryB(u"CONVERTDISCOUNTCARDALLOW", number, C::kConvertDiscountCard);
                  }),
      Row::Property(0x121, u"AltCardNumber", {}, &Get<&F::AltCardNumber>,
                    &PutText<u"ALTCARDNUMBER", &F::AltCardNumber, true>),
      Row::Property(0x122, u"AltCardInputType", {}, &Get<&F::AltCardInputType>,
                    &PutInt<u"ALTCARDINPUTTYPE", &F::AltCardInputType>),
      Row::Property(0x123, u"ClientName", {}, &Get<&F::ClientName>, &PutText<u"CLIENTNAME", &F::ClientName>),
      Row::Property(0x124, u"ClientBirthday", {}, &Trovin::GetClientBirthday, &Trovin::PutClientBirthday),
      Row::Method(0x125, u"UsePrePay", {},
                  [](Trovin& self, int32_t number) {
                    // Reports the module's own setting with no capability check before it. The
                    // number chooses the module, so the answer may concern another pay type than
                    // the one PrePay will use.
                    return self.QueryA(u"USEPREPAY", number,
                                       [](TDllItem& item) { return int32_t{item.GetUsePrePay()}; });
                  }),
      Row::Method(0x126, u"PrePay", {}, &Trovin::PrePay),
      Row::Property(0x127, u"CashierCode", {}, &Get<&F::CashierCode>,
                    &PutInt<u"CASHIERCODE", &F::CashierCode>),
      Row::Property(0x128, u"CashierName", {}, &Get<&F::CashierName>,
                    &PutText<u"CASHIERNAME", &F::CashierName>),
      Row::Property(0x129, u"CardType", {}, &Get<&F::CardType>, &PutText<u"CARDTYPE", &F::CardType>),
      Row::Property(0x12A, u"QRCode", {}, &Get<&F::QRCode>, &PutText<u"QRCode", &F::QRCode>),
      Row::Method(0x12B, u"UseQRPresented", {},
                  [](Trovin& self, int32_t number) {
                    // Follows the pattern of UsePrePay: an initialised module is needed, the
                    // result is cleared, and the getter's value is returned as a number.
                    return self.QueryA(u"USEQRPRESENTED", number,
                                       [](TDllItem& item) { return int32_t{item.GetUseQRPresented()}; });
                  }),
  };
  // The reference stays valid until the program's static objects are destroyed, so callers may
  // keep it and need not copy the table.
  return table;
}

}  // namespace tillon::tendora
