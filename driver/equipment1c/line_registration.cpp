// The receipt's tags and its fiscal lines, each line one operation of the fiscal drive with the
// tags bound to it.
#include "driver/common/driver_error.h"
#include "driver/equipment1c/device1c.h"
#include "platform/core/bytes.h"
#include "platform/core/code_page.h"
#include "platform/core/decimal.h"
#include "platform/core/format.h"
#include "platform/core/text.h"

namespace tillon::driver::onec {
namespace F = fiskora;

namespace {

// 1 shifted left by the number in the trimmed text; raises for text that is no number.
int SignBit(const QString& text) {
  // The bit number must lie in 0 to 7 so that the result fits the byte tags it is sent in: "0"
  // gives 1, "5" gives 32, "7" gives 128. Empty text is no number and raises, which is why the
  // callers test for it first.
  bool ok = false;
  const int bit = text.trimmed().toInt(&ok);
  if (!ok || bit < 0 || bit > 7) throw Error(u"'"_s + text + u"' is not a valid integer value"_s);
  return 1 << bit;
}

// The excise in kopecks, cut toward zero from its exact decimal value.
int64_t ExciseKopecks(const QString& text) {
  // Parsing as a decimal keeps the value exact, where a double could fall just under a whole
  // kopeck and lose it in the cut. Text that does not parse and a value that does not convert to
  // Currency end in the same error.
  const std::optional<Decimal> value = Decimal::TryParse(text.trimmed(), u'.');
  const std::optional<Currency> amount = value ? value->ToCurrency(Rounding::kTruncate) : std::nullopt;
  if (!amount) throw Error(u"'"_s + text + u"' is not a valid floating point value"_s);
  // Raw() counts ten-thousandths, so dividing by 100 leaves kopecks: "12.349" is 123490 raw and
  // gives 1234. Integer division also cuts toward zero for negative amounts.
  return amount->Raw() / 100;
}

}  // namespace

// Starts a compound tag. The AddTag methods then fill it, and a send call with the same number
// finishes it, so no other compound tag may be begun in between.
void TDevice1C3::BeginSTLVTag(int tag) const {
  GetDriver().Set(F::TagNumber, tag);
  Check(GetDriver().Call(F::FNBeginSTLVTag));
}

// Empty text adds nothing, so callers can pass optional fields without testing them.
void TDevice1C3::AddTagStr(int tag, const QString& text) const {
  if (text.isEmpty()) return;
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, text);
  Check(driver.Call(F::FNAddTag));
}

// Has no notion of an empty value: a zero is added like any other number.
void TDevice1C3::AddTagByte(int tag, int value) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagByte);
  driver.Set(F::TagValueInt, value);
  Check(driver.Call(F::FNAddTag));
}

void TDevice1C3::AddTagUnixTime(int tag, DateTime value) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagUnixTime);
  driver.Set(F::TagValueDateTime, value);
  Check(driver.Call(F::FNAddTag));
}

void TDevice1C3::SendSTLVTag(int tag) const {
  // The number is set again because each AddTag call has overwritten TagNumber with that of its
  // own inner tag.
  GetDriver().Set(F::TagNumber, tag);
  Check(GetDriver().Call(F::FNSendSTLVTag), u"Ошибка отправки тега "_s + QString::number(tag));
}

// Binds a string tag to a line, not to the receipt. Unlike AddTagStr it does not skip empty text.
void TDevice1C3::SendTagStrOperation(int tag, const QString& text) const {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::TagNumber, tag);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, text);
  Check(driver.Call(F::FNSendTagOperation), u"Ошибка отправки тега "_s + QString::number(tag));
}

// Sends the tags that belong to the receipt as a whole; those of a single line go through
// BindTags. Each block depends on its own Enabled flag or on a non-empty value, and the correction
// tags also on the correction argument.
void TDevice1C3::SendTags32(const TPositions1C3& package, bool correction) {
  const IFiskora49& driver = GetDriver();
  SendStrTag(1192, package.FAdditionalAttribute);
  if (!package.FAdditionalAttribute.isEmpty()) PrintPair(u"ДОП.РЕКВ."_s, package.FAdditionalAttribute);
  if (const TAgentData& agent = package.FAgentData; agent.Enabled) {
    SendAgentTags({agent.AgentOperation, agent.AgentPhone, agent.PaymentProcessorPhone,
                   agent.AcquirerOperatorPhone, agent.AcquirerOperatorName, agent.AcquirerOperatorAddress,
                   agent.AcquirerOperatorINN});
  }
  // Only the vendor's phone is sent at receipt level; name and INN go with the lines, in
  // SendAgentDataOperation.
  if (package.FVendorData.Enabled) SendStrTag(1171, package.FVendorData.VendorPhone);
  if (!package.FAgentType.isEmpty()) {
    driver.Set(F::TagNumber, 1057);
    driver.Set(F::TagType, kTagByte);
    driver.Set(F::TagValueInt, SignBit(package.FAgentType));
    Check(driver.Call(F::FNSendTag), u"Ошибка передачи тега 1057");
  }
  if (package.FUserAttribute.Enabled) {
    BeginSTLVTag(1084);
    // Longer texts are cut to 64 and 255 characters instead of being refused.
    AddTagStr(1085, package.FUserAttribute.Name.left(64));
    AddTagStr(1086, package.FUserAttribute.Value.left(255));
    driver.Set(F::TagNumber, 1084);
    Check(driver.Call(F::FNSendSTLVTag), u"Ошибка передачи тега 1084");
  }
  if (correction && package.FCorrectionData.Enabled) {
    SendStrTag(1179, package.FCorrectionData.Number);
    driver.Set(F::TagNumber, 1173);
    driver.Set(F::TagType, kTagByte);
    driver.Set(F::TagValueInt, package.FCorrectionData.AType);
    Check(driver.Call(F::FNSendTag), u"Ошибка передачи тега 1173");
  }
  // The date is tested by itself, not by FCorrectionData.Enabled; a default DateTime means that
  // none was given.
  if (correction && package.FCorrectionData.Date != DateTime()) {
    driver.Set(F::TagNumber, 1178);
    driver.Set(F::TagType, kTagUnixTime);
    driver.Set(F::TagValueDateTime, package.FCorrectionData.Date.Date());
    Check(driver.Call(F::FNSendTag), u"Ошибка передачи тега 1178");
  }
  if (const TCustomerDetail& customer = package.FCustomerDetail; customer.Enabled) {
    // Version 2 takes the customer's name and INN as two separate tags, versions above 3 as parts
    // of compound tag 1256. For other versions no customer tag is sent.
    if (FFFDVersion == 2) {
      SendStrTag(1227, customer.Info);
      SendStrTag(1228, customer.INN);
    } else if (FFFDVersion > 3) {
      BeginSTLVTag(1256);
      AddTagStr(1227, customer.Info);
      AddTagStr(1228, customer.INN);
      // The birth date and the document type code have flags of their own, because once formatted
      // they are never empty and AddTagStr would not drop them.
      if (customer.DateOfBirthEnabled) AddTagStr(1243, customer.DateOfBirth.Format(u"dd.mm.yyyy"));
      AddTagStr(1244, customer.Citizenship);
      if (customer.DocumentTypeCodeEnabled) AddTagStr(1245, QString::number(customer.DocumentTypeCode));
      AddTagStr(1246, customer.DocumentData);
      AddTagStr(1254, customer.Address);
      SendSTLVTag(1256);
    }
  }
  if (const TOperationalAttribute& operational = package.FOperationalAttribute; operational.Enabled) {
    BeginSTLVTag(1270);
    AddTagByte(1271, operational.OperationID);
    AddTagStr(1272, operational.OperationData);
    AddTagUnixTime(1273, operational.DateTime_);
    SendSTLVTag(1270);
  }
  if (const TIndustryAttribute& industry = package.FIndustryAttribute; industry.Enabled) {
    BeginSTLVTag(1261);
    AddTagStr(1262, industry.IdentifierFOIV);
    AddTagStr(1263, industry.DocumentDate);
    AddTagStr(1264, industry.DocumentNumber);
    AddTagStr(1265, industry.AttributeValue);
    SendSTLVTag(1261);
  }
}

// Registers one line with its tags and then prints its discount. The receipt must be open and
// fiscal; otherwise nothing of the line is sent.
void TDevice1C3::PrintFiscalString32(const TFiscalString32& line, bool use_tax_sum) {
  CheckReceiptOpened();
  SetAdminPassword();
  if (!FIsFiscalCheck) RaiseError(2001, u"Открыт нефискальный чек - операция невозможна"_s);
  FLogger.Debug(FormatInvariant(
      u"PrintFiscalLine Name=%s, Q=%.6f,  P=%.2f, T=%.2f, D=%.2f, Dep=%d, Tax=%d, TaxValue=%.2f, "
      u"ItemCodeData=%s, AgentSign=%s, PayType=%d, PayItem=%d, CountryOrigin=%s, CustomsDeclaration=%s, "
      u"ExciseAmount=%s, AdditionalAttribute=%s, MeasurementUnit=%s, UseTaxSum = %s",
      line.FName, line.FQuantity, line.FPriceWithDiscount, line.FSumWithDiscount, line.FDiscountSum,
      line.FDepartment, line.FTax, line.FTaxSumm, ToHex(line.FMarking), line.FAgentType,
      line.FSignMethodCalculation, line.FSignCalculationObject, line.FCountryOfOfigin,
      line.FCustomsDeclaration, line.FExciseAmount, line.FAdditionalAttribute, line.FMeasurementUnit,
      use_tax_sum ? u"True"_s : u"False"_s));
  // Neither the tags nor the operation name the line they belong to, so the order of the calls
  // matters: models of type 2 get the tags first, the others the operation first.
  if (IsModelType2()) {
    BindTags(line);
    DoOperation(line, use_tax_sum);
  } else {
    DoOperation(line, use_tax_sum);
    BindTags(line);
  }
  // The margin of 1e-8 keeps floating-point noise from printing a line. A sum of 5 prints as a
  // discount of 5.00, a sum of -5 as a surcharge of 5.00. This is text only: the price and sum
  // sent already include it.
  if (line.FDiscountSum > 1e-8) {
    PrintPair(u"СКИДКА"_s, FormatInvariant(u"%.2f", line.FDiscountSum));
  } else if (line.FDiscountSum < -1e-8) {
    PrintPair(u"НАДБАВКА"_s, FormatInvariant(u"%.2f", -line.FDiscountSum));
  }
}

// Sets the operation's properties, runs it and adds the line to the receipt's tax totals. Unused
// properties are written as well, since the driver object would otherwise keep the values of an
// earlier line.
void TDevice1C3::DoOperation(const TFiscalString32& line, bool use_tax_sum) {
  const IFiskora49& driver = GetDriver();
  driver.Set(F::Tax1, line.FTax);
  driver.Set(F::Tax2, 0);
  driver.Set(F::Tax3, 0);
  driver.Set(F::Tax4, 0);
  driver.Set(F::StringForPrinting, line.FName);
  driver.Set(F::Price, Currency::FromDouble(line.FPriceWithDiscount));
  driver.Set(F::Quantity, line.FQuantity);
  // The line's sum is sent alongside price and quantity, so 3 at 33.33 with a sum of 100.00
  // reaches the register as 100.00, not as 99.99.
  driver.Set(F::Summ1Enabled, true);
  const Currency amount = Currency::FromDouble(line.FSumWithDiscount);
  driver.Set(F::Summ1, amount);
  driver.Set(F::Department, line.FDepartment);
  // BindTags may have left an item's barcode in this property.
  driver.Set(F::BarCode, u"0"_s);
  driver.Set(F::DiscountName, QString());
  const Currency tax_sum = Currency::FromDouble(line.FTaxSumm);
  driver.Set(F::TaxValueEnabled, use_tax_sum);
  driver.Set(F::TaxValue, use_tax_sum ? tax_sum : Currency());
  driver.Set(F::PaymentTypeSign, line.FSignMethodCalculation);
  driver.Set(F::PaymentItemSign, line.FSignCalculationObject);
  // Above version 3 the unit travels here as a code; for older versions it is zero and BindTags
  // sends the unit as text in tag 1197.
  if (FFFDVersion > 3) {
    driver.Set(F::MeasureUnit, line.FMeasureOfQuantity);
    driver.Set(F::DivisionalQuantity, line.FFractionalQuantity.Enabled);
    driver.Set(F::Numerator, QString::number(line.FFractionalQuantity.Numerator));
    driver.Set(F::Denominator, QString::number(line.FFractionalQuantity.Denominator));
  } else {
    driver.Set(F::MeasureUnit, 0);
    driver.Set(F::DivisionalQuantity, false);
  }
  FLogger.Debug(FormatInvariant(u"TaxValue = %.2f", line.FTaxSumm));
  driver.Set(F::CheckType, static_cast<int>(fRecType));
  Check(driver.Call(F::FNOperation), u"Ошибка FNOperation");
  // A department the register does not know is refused by the driver, before anything is sent. The
  // tax index picks the receipt's tax total: a 0 % or no-VAT line counts with its amount, the
  // others with their tax.
  if (line.FTax < 1 || line.FTax > 6) throw Error(u"Invalid Tax type"_s);
  // The range check above also guards this index. With tax index 1, a line of 120.00 with 20.00
  // tax adds 20.00; with index 3 it adds 120.00. The tax is counted even when use_tax_sum is false
  // and the register was given zero.
  TaxValues[static_cast<size_t>(line.FTax)] += line.FTax == 3 || line.FTax == 4 ? amount : tax_sum;
}

// Binds the line's tags to its operation. The marking depends on the format version: versions 2
// and 3 send one item code, version 4 sends marking codes and the industry attribute. The tags
// after that are common to all versions, except 1197.
void TDevice1C3::BindTags(const TFiscalString32& line) {
  const IFiskora49& driver = GetDriver();
  if (FFFDVersion == 2 || FFFDVersion == 3) {
    FLogger.Debug(u"Marking = "_s + ToHex(line.FMarking));
    // A marking of "00" counts as none, and the line then falls back to its good code data.
    if (!line.FMarking.isEmpty() && line.FMarking != "00") {
      driver.Set(F::TagNumber, 1162);
      driver.Set(F::TagType, kTagBytes);
      // The property holds one character a byte; the drive takes the code's own bytes.
      driver.Set(F::TagValueBin, FromAnsi(line.FMarking));
      Check(driver.Call(F::FNSendTagOperation), u"Ошибка передачи тега 1162");
    } else if (line.FGoodCodeData.Enabled) {
      const TItemCodeData code = line.FGoodCodeData.GetItemCodeData();
      // A negative marking type means there is no code to send.
      if (code.MarkingType >= 0) {
        driver.Set(F::MarkingType, code.MarkingType);
        driver.Set(F::GTIN, FromAnsi(code.GTIN));
        driver.Set(F::SerialNumber, FromAnsi(code.SerialNumber));
        driver.Set(F::BarCode, FromAnsi(code.Barcode));
        Check(driver.Call(F::FNSendItemCodeData), u"Ошибка передачи тега 1162");
      }
    }
  } else if (FFFDVersion == 4) {
    // Both sources are sent, the line's own code first; SendMarkingCode drops an empty one.
    SendMarkingCode(line.FMarkingCode);
    if (line.FGoodCodeData.Enabled) {
      for (const QByteArray& code : line.FGoodCodeData.Codes()) SendMarkingCode(code);
    }
    if (const TIndustryAttribute& industry = line.FIndustryAttribute; industry.Enabled) {
      SendTagStrOperation(1262, industry.IdentifierFOIV);
      SendTagStrOperation(1263, industry.DocumentDate);
      SendTagStrOperation(1264, industry.DocumentNumber);
      SendTagStrOperation(1265, industry.AttributeValue);
    }
  }
  SendStrTagOperation(1230, line.FCountryOfOfigin);
  SendStrTagOperation(1231, line.FCustomsDeclaration);
  SendStrTagOperation(1191, line.FAdditionalAttribute);
  if (FFFDVersion < 4) SendStrTagOperation(1197, line.FMeasurementUnit);
  if (!line.FExciseAmount.isEmpty()) {
    // An exception caught here is logged and goes no further, so an unreadable excise amount does
    // not stop the receipt or the agent tags below.
    try {
      driver.Set(F::TagNumber, 1229);
      driver.Set(F::TagType, kTagVLN);
      driver.Set(F::TagValueVLN, QString::number(ExciseKopecks(line.FExciseAmount)));
      Check(driver.Call(F::FNSendTagOperation), u"Ошибка передачи тега 1229");
    } catch (const std::exception& error) {
      FLogger.Error(u"ExciseAmount"_s, error);
    }
  }
  if (line.FAgentData.Enabled) FLogger.Debug(u"SendAgentDataOperation");
  SendAgentDataOperation(line.FAgentData, line.FVendorData, line.FAgentType, SignBit);
}

// Sends the line's agent and vendor data: two compound tags, then two plain ones. sign_byte turns
// the sign's text into the tag's byte; BindTags passes SignBit.
void TDevice1C3::SendAgentDataOperation(const TAgentData& agent, const TVendorData& vendor,
                                        const QString& sign, int (*sign_byte)(const QString&)) {
  const IFiskora49& driver = GetDriver();
  if (agent.Enabled) {
    BeginSTLVTag(1223);
    AddStrTag(1044, agent.AgentOperation);
    AddStrTag(1073, agent.AgentPhone);
    AddStrTag(1074, agent.PaymentProcessorPhone);
    AddStrTag(1075, agent.AcquirerOperatorPhone);
    AddStrTag(1026, agent.AcquirerOperatorName);
    AddStrTag(1005, agent.AcquirerOperatorAddress);
    AddStrTag(1016, agent.AcquirerOperatorINN);
    driver.Set(F::TagNumber, 1223);
    Check(driver.Call(F::FNSendSTLVTagOperation), u"Ошибка передачи тега 1223 в операции");
  }
  if (vendor.Enabled) {
    BeginSTLVTag(1224);
    FLogger.Debug(u"PurveyorPhone: "_s + vendor.VendorPhone);
    AddStrTag(1171, vendor.VendorPhone);
    FLogger.Debug(u"PurveyorName: "_s + vendor.VendorName);
    AddStrTag(1225, vendor.VendorName);
    driver.Set(F::TagNumber, 1224);
    Check(driver.Call(F::FNSendSTLVTagOperation), u"Ошибка передачи тега 1224 в операции");
  }
  // The INN is a tag of its own outside 1224 and is sent even when the vendor block is not
  // enabled.
  if (!vendor.VendorINN.isEmpty()) {
    driver.Set(F::TagNumber, 1226);
    driver.Set(F::TagType, kTagString);
    driver.Set(F::TagValueStr, vendor.VendorINN);
    Check(driver.Call(F::FNSendTagOperation), u"Ошибка передачи тега 1226 в операции");
  }
  FLogger.Debug(u"AgentSign: "_s + sign);
  // sign_byte must not see empty text, for which SignBit raises.
  if (!sign.isEmpty()) {
    driver.Set(F::TagNumber, 1222);
    driver.Set(F::TagType, kTagByte);
    driver.Set(F::TagValueInt, sign_byte(sign));
    Check(driver.Call(F::FNSendTagOperation), u"Ошибка передачи тега 1222 в операции");
  }
}

void TDevice1C3::SendMarkingCode(const QByteArray& code) {
  if (code.isEmpty()) return;
  const IFiskora49& driver = GetDriver();
  // The length decides the route: a code of 8 bytes or more goes as a hex barcode, one of 7 or
  // fewer as text in tag 1300.
  if (code.size() >= 8) {
    driver.Set(F::BarcodeHex, ToHex(code));
    Check(driver.Call(F::FNSendItemBarcode), u"Ошибка привязки КМ");
    return;
  }
  FLogger.Debug(u"Длина КМ < 8, привязка тега 1300");
  driver.Set(F::TagNumber, 1300);
  driver.Set(F::TagType, kTagString);
  driver.Set(F::TagValueStr, FromAnsi(code));
  Check(driver.Call(F::FNSendTagOperation), u"ошибка передачи тега 1300 в операции");
}

}  // namespace tillon::driver::onec
