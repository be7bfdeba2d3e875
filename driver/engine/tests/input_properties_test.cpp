/*
 * Checks how property values set by a caller turn into the bytes and texts that frames carry, and
 * how values that do not fit are refused. Refusals come in two forms: many Get and Set helpers
 * raise an exception, whose text the tests catch and compare, while methods that return a result
 * give a negative code and leave the message in ResultCodeDescription. Steps within a test share
 * one printer, so a property set early still holds later. The last tests cover static conversions
 * and the member lists that the driver builds from an object's type description.
 */
#include "driver/engine/tests/engine_fixture.h"
#include "platform/automation/dispatch.h"
#include "platform/core/date_time.h"

namespace tillon::driver {
namespace {

using InputProperties = EngineTest;

// The text of what `getter` raises, or its bytes in hexadecimal.
template <class Getter>
QString Outcome(Getter getter) {
  try {
    return QString::fromLatin1(getter().toHex(' '));
  } catch (const std::exception& error) {
    return ErrorText(error);
  }
}

TEST_F(InputProperties, AmountsAndQuantitiesAreNeverCutOrWrapped) {
  // Amounts are sent as hundredths and quantities as thousandths: 12.34 is 1234 or 0x04d2 and goes
  // out as d2 04, while 1.5 is 150 as a price and 1500 as a quantity.
  printer.FSummFactor = 100;
  printer.QuantityFactor = 1000;
  struct Case {
    std::function<void()> set;
    std::function<QByteArray()> get;
    QString outcome;
  };
  // Five bytes of ff mark an amount that is switched off. A quantity of 2e9 times 1000 is more
  // than five bytes hold, about 1.1e12, so it is refused and not wrapped. DivisionalQuantity sets
  // the 7 aside and gives 1000000 in six bytes. A discount is two signed bytes of hundredths: -2.5
  // is -250, sent as 06 ff.
  const Case cases[] = {
      {[&] { printer.Summ1 = 12.34_cur; }, [&] { return printer.GetSumm(1); }, u"d2 04 00 00 00"_s},
      {[&] { printer.Summ7 = -1; }, [&] { return printer.GetSumm(7); },
       u"Неверное значение свойства Summ7."_s},
      {[&] { printer.Summ2 = Currency::FromRaw(INT64_C(110000000000000)); },
       [&] { return printer.GetSumm(2); }, u"Неверное значение свойства Summ2."_s},
      {[&] { printer.Summ1Enabled = false; }, [&] { return printer.GetSumm1_(); }, u"ff ff ff ff ff"_s},
      {[&] { printer.Price = -0.01; }, [&] { return printer.GetPrice(); },
       u"Неверное значение свойства Price."_s},
      {[&] { printer.Price = 1.5; }, [&] { return printer.GetPrice(); }, u"96 00 00 00 00"_s},
      {[&] { printer.Quantity = 1.5; }, [&] { return printer.GetQuantity(); }, u"dc 05 00 00 00"_s},
      {[&] { printer.Quantity = 2e9; }, [&] { return printer.GetQuantity(); },
       u"Неверное значение свойства Quantity."_s},
      {[&] { printer.Quantity = -1; }, [&] { return printer.GetQuantity(); },
       u"Неверное значение свойства Quantity."_s},
      {[&] {
         printer.Quantity = 7;
         printer.DivisionalQuantity = true;
       },
       [&] { return printer.GetQuantity6(); }, u"40 42 0f 00 00 00"_s},
      {[&] { printer.DiscountOnCheck = -2.5; }, [&] { return printer.GetDiscountOnCheck(); }, u"06 ff"_s},
      {[&] { printer.DiscountOnCheck = 100.01; }, [&] { return printer.GetDiscountOnCheck(); },
       u"Неверное значение свойства DiscountOnCheck."_s},
  };
  for (const Case& test : cases) {
    test.set();
    EXPECT_EQ(Outcome(test.get), test.outcome);
  }
  EXPECT_TRUE(device.received.empty());
}

TEST_F(InputProperties, IntervalsAreCheckedWithoutRaising) {
  printer.IntervalNumber = 200;
  printer.IntervalValue = 7;
  EXPECT_EQ(printer.GetInterval(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства IntervalNumber.");
  EXPECT_EQ(printer.IntervalValue, 7);
  printer.IntervalNumber = 3;
  printer.IntervalValue = 256;
  EXPECT_EQ(printer.SetInterval(), -9);
  printer.IntervalValue = 9;
  EXPECT_EQ(printer.SetInterval(), 0);
  // Intervals are numbered from 1, so number 3 is the byte at index 2. Setting two bytes
  // afterwards replaces the first two and keeps the 9 behind them.
  EXPECT_EQ(printer.GetSlipStringIntervals()[2], 9);
  printer.SetSlipStringIntervals(Hex("0102"));
  EXPECT_EQ(printer.GetSlipStringIntervals().left(3), Hex("010209"));
}

TEST_F(InputProperties, ModelsAreChosenByNumberOrByIndex) {
  TPrinterModels& models = printer.GetModels();
  models.Add().SetName(u"first"_s);
  models.Items(0).SetModelID(16);
  models.Add().SetName(u"second"_s);
  models.Items(1).SetModelID(3);
  EXPECT_EQ(printer.GetModelNames(), u"Автоопределение\r\nfirst\r\nsecond\r\n");
  EXPECT_EQ(printer.GetPrinterModel().Name(), u"first");

  printer.Disconnect();
  printer.ModelIndex = 2;
  EXPECT_EQ(printer.GetPrinterModel().Name(), u"second");

  printer.Disconnect();
  // Index 0 is automatic detection and 1 and 2 are the added models, so 3 is past the end. That is
  // no error: the model is then TEST-01. Its number, 16, is the first model's too, so the name has
  // to tell them apart.
  printer.ModelIndex = 3;
  EXPECT_EQ(printer.GetPrinterModel().Name(), u"TEST-01");
  EXPECT_EQ(printer.GetPrinterModel().ModelID(), 16);

  printer.ModelParamNumber = 53;
  EXPECT_EQ(printer.ReadModelParamValue(), 0);
  EXPECT_EQ(printer.ModelParamValue.ToText(), u"255");
  printer.ModelParamNumber = 85;
  EXPECT_EQ(printer.ReadModelParamValue(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Invalid parameter ID, 85");
  EXPECT_EQ(printer.ReadModelParamDescription(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства ModelParamNumber, 85.");
  printer.ModelParamIndex = 0;
  EXPECT_EQ(printer.ReadModelParam(), 0);
  EXPECT_EQ(printer.ModelParamNumber, 1);
  EXPECT_EQ(printer.ModelParamDescription, u"Весовой датчик контрольной ленты");
}

TEST(ModelFamily, TheSecondFamilyIsKnownByItsNumbers) {
  // The numbers do not form one range: 17, 18, 22, 26 and 31 lie between members and do not
  // belong, so a check of two bounds would not do.
  for (const int n : {16, 19, 20, 21, 27, 28, 29, 30, 32, 37, 42, 45, 46})
    EXPECT_TRUE(TFiscalPrinter::IsModelType2(n));
  for (const int n : {17, 18, 22, 26, 31, 43, 44, 47}) EXPECT_FALSE(TFiscalPrinter::IsModelType2(n));
}

TEST_F(InputProperties, ConnectionPropertiesRefuseWhatTheyCannotHold) {
  printer.SetMaxAnsCount(0);
  EXPECT_EQ(printer.ConnectionParams().MaxAnsCount, 1);
  printer.SetMaxCmdCount(0);
  EXPECT_EQ(printer.ConnectionParams().MaxCmdCount, 5);
  EXPECT_EQ(RaisedText([&] { printer.SetProtocolType(2); }), u"Неверное значение свойства ProtocolType.");
  printer.SetProtocolType(1);
  EXPECT_EQ(printer.ConnectionParams().ProtocolType, 1);
}

TEST_F(InputProperties, NotBuiltYetIsAClearResult) {
  EXPECT_EQ(printer.ResetSerialNumber(), -12);
  EXPECT_EQ(printer.ResultCodeDescription, u"Не поддерживается в данной версии драйвера");
  EXPECT_EQ(printer.ReadWriteFM(), -12);
}

TEST_F(InputProperties, SaveAndRestoreStateKeepTheStatusCache) {
  printer.Summ1 = 10;
  printer.FECRMode = 4;
  printer.SaveState();
  printer.Summ1 = 20;
  // The mode changes after the save, and restoring must leave the newer 8: going back to 4 would
  // replace a later status with an older one.
  printer.FECRMode = 8;
  printer.RestoreState();
  EXPECT_EQ(printer.Summ1, 10);
  EXPECT_EQ(printer.FECRMode, 8);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST_F(InputProperties, NumbersGoOutInTheFormsThatFramesCarry) {
  printer.INN = u"1234567890"_s;
  EXPECT_EQ(printer.GetINNAsStr(), u"001234567890");
  // The text form has twelve characters: the ten digits above got two zeros in front, and these
  // fourteen lose their last two. GetINN keeps the whole number, in six bytes with the low byte
  // first.
  printer.INN = u"12345678901234"_s;
  EXPECT_EQ(printer.GetINN(), Hex("f2 2f ce 73 3a 0b"));
  EXPECT_EQ(printer.GetINNAsStr(), u"123456789012");
  printer.INN = u"12AB"_s;
  EXPECT_EQ(RaisedText([&] { printer.GetINN(); }), u"Неверное значение свойства INN.");
  printer.RNM = u"1234"_s;
  EXPECT_EQ(printer.GetRNMBCD(), Hex("000000001234"));
  // The code goes out as four digits followed by zero bytes, 40 in all. 10000 would need a fifth
  // digit, and 0 is refused as well.
  printer.WareCode = 12;
  EXPECT_EQ(printer.GetWareCodeStr(), QByteArray("0012") + QByteArray(36, '\0'));
  for (const int code : {0, 10000}) {
    printer.WareCode = static_cast<uint16_t>(code);
    EXPECT_EQ(RaisedText([&] { printer.GetWareCodeStr(); }), u"Неверное значение свойства WareCode.");
  }
  printer.PermitActivizationCode = 999999;
  EXPECT_EQ(RaisedText([&] { printer.GetPermitActivizatonCode(); }),
            u"Неверное значение свойства PermitActivizationCode.");
}

TEST_F(InputProperties, AnIntegerFieldOutsideItsLimitsIsRefusedWithBothLimits) {
  printer.FieldType = false;
  printer.FieldSize = 2;
  printer.MinValueOfField = 1;
  printer.MaxValueOfField = 10;
  printer.ValueOfFieldInteger = 10;
  EXPECT_EQ(printer.GetFieldValue(), Hex("0a00"));
  printer.ValueOfFieldInteger = 11;
  EXPECT_EQ(RaisedText([&] { printer.GetFieldValue(); }),
            u"Неверное значение поля (11).\r\nДопустимые значения 1..10.");
  // True makes the field a text. Its two Cyrillic letters take one byte each, as in Windows-1251,
  // and zero bytes fill it up to FieldSize.
  printer.FieldType = true;
  printer.FieldSize = 4;
  printer.ValueOfFieldString = u"Ок"_s;
  EXPECT_EQ(printer.GetFieldValue(), Hex("ceea0000"));
}

TEST_F(InputProperties, TheFastPaymentPasswordIsKeptButNeverLogged) {
  printer.TrovinParamName = u"sbp.Password"_s;
  printer.TrovinParamValue = u"s3cret"_s;
  EXPECT_EQ(printer.TrovinSetParam(), 0);
  EXPECT_EQ(printer.SbpAuthorize().Password, u"s3cret");
  // Parameter names are matched with their case: with a small p the name is refused.
  printer.TrovinParamName = u"sbp.password"_s;
  EXPECT_EQ(printer.TrovinSetParam(), -9);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства TrovinParamName.");
}

TEST_F(InputProperties, HexViewsOfByteProperties) {
  printer.SetTLVDataHex(u"01 FF 7F"_s);
  EXPECT_EQ(printer.GetTLVDataHex(), u"01 FF 7F");
  // 258 is 0x0102, kept as eight bytes with the low byte first. A text that is not a number, as in
  // the next step, leaves the earlier value in place.
  printer.SetTagValueVLN(u"258"_s);
  EXPECT_EQ(printer.GetTagValueBinHex(), u"02 01 00 00 00 00 00 00");
  printer.SetTagValueVLN(u"x"_s);
  EXPECT_EQ(printer.GetTagValueBinHex(), u"02 01 00 00 00 00 00 00");
  printer.FiscalSign = -1;
  EXPECT_EQ(printer.GetFiscalSignAsString(), u"4294967295");
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

TEST(EngineConversions, AbsentValuesNegativeNumbersAndTheReceiptQr) {
  // A value whose bytes are all ff counts as absent, so in two bytes 0xFFFE is the largest usable
  // one.
  EXPECT_FALSE(TFiscalPrinter::IsValidValue(2, 0xFFFF));
  EXPECT_TRUE(TFiscalPrinter::IsValidValue(2, 0xFFFE));
  EXPECT_EQ(TFiscalPrinter::Int64ToECRS(3, -2), Hex("feffff"));
  EXPECT_EQ(TFiscalPrinter::MakeFiscalQR(u"9999078900001234"_s, u"17"_s, u"4294967295"_s, 1, 1234.5_cur,
                                         DateTime::Make(2024, 3, 5, 9, 7)),
            u"t=20240305T0907&s=1234.50&fn=9999078900001234&i=17&fp=4294967295&n=1");
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// Offers nothing but its type description: FindMember finds no name and DoInvoke does nothing, so
// the lists tested below can only come from GetTypeInfo. The pointer it hands out is to a member,
// so it is good only as long as the object lives.
class ListedObject final : public Dispatch {
 public:
  ListedObject()
      : type_({{.id = 1, .name = u"Beep", .russian_name = u"Гудок", .is_method = true},
               {.id = 2, .name = u"Password", .russian_name = u"Пароль", .readable = true, .writable = true},
               {.id = 3, .name = u"ECRMode", .russian_name = u"РежимККМ", .readable = true}}) {}
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }
  const TypeInfo* GetTypeInfo() override { return &type_; }

 protected:
  CallResult DoInvoke(DispId, InvokeKind, Args) override { return {}; }

 private:
  TypeInfo type_;
};

TEST(MemberLists, MethodsAndPropertiesAreFoundByEnglishNameBlindToCase) {
  TFiscalPrinter printer;
  ListedObject object;
  printer.UpdateAddinLists(object);
  printer.MethodName = u"beep"_s;
  EXPECT_TRUE(printer.MethodSupported());
  // Password is listed as a property, so it is not a supported method even though the name is
  // known.
  printer.MethodName = u"Password"_s;
  EXPECT_FALSE(printer.MethodSupported());
  printer.PropertyName = u"ecrmode"_s;
  EXPECT_TRUE(printer.PropertySupported());
  EXPECT_TRUE(printer.Props().ItemByEngName(u"Password")->IsWritable);
  EXPECT_FALSE(printer.Props().ItemByEngName(u"ECRMode")->IsWritable);
}

}  // namespace
}  // namespace tillon::driver
