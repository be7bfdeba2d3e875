/*
 * Checks how the exchange fields are laid out in the binary record of a given protocol version and
 * how a module's answer is read back from it, with no module loaded. A ModuleRecord is built from
 * the fields, its data is cast to the structure of that version and changed in place as a module
 * would do it, and PutAnswer then carries the changes to the fields. The cast holds only while
 * kind, version and structure agree, which the size checks pin down. The remaining tests cover the
 * rules for slip texts and category lists, and the texts of error codes.
 */
#include "payments/manager/records.h"

#include "payments/manager/errors.h"
#include "platform/testing/testing.h"

namespace tillon::tendora {
namespace {

TEST(Records, EachVersionGetsExactlyItsLayout) {
  // A version without a structure of its own uses the nearest lower one: pay version 1 takes
  // structure 0, version 9 takes 7, and discount-card version 6 takes 2.
  EXPECT_EQ(RecordSize(RecordKind::kPay, 1), sizeof(TPayStructure0));
  EXPECT_EQ(RecordSize(RecordKind::kPay, 9), sizeof(TPayStructure7));
  EXPECT_EQ(RecordSize(RecordKind::kPay, 12), sizeof(TPayStructure12));
  // An empty result means a known version that lacks this record, whereas a version above the
  // highest, such as 13 below, throws.
  EXPECT_EQ(RecordSize(RecordKind::kServicePay, 0), std::nullopt);
  EXPECT_EQ(RecordSize(RecordKind::kGiftCard, 1), std::nullopt);
  EXPECT_EQ(RecordSize(RecordKind::kDiscountCard, 6), sizeof(TDiscountCardStructure2));
  EXPECT_EQ(RecordSize(RecordKind::kDiscountCard, 7), sizeof(TDiscountCardStructure7));
  EXPECT_EQ(RecordSize(RecordKind::kDiscountCard, 11), sizeof(TDiscountCardStructure8));
  EXPECT_EQ(CapabilityBlockSize(8), sizeof(TAddInfo6));
  EXPECT_THROW(RecordSize(RecordKind::kPay, 13), EKorvelException);
}

TEST(Records, AVersionWithoutTheRecordRaisesItsCode) {
  TTrovinFields fields;
  for (const auto& [kind, code] : {std::pair{RecordKind::kServicePay, 1006},
                                   {RecordKind::kGiftCard, 1022},
                                   {RecordKind::kDiscountCard, 1025}}) {
    try {
      // Where RecordSize gives an empty result, building the record throws, with a different code
      // for each kind. The line after it is reached only if nothing was thrown.
      ModuleRecord record(kind, 0, fields);
      ADD_FAILURE() << "no failure for code " << code;
    } catch (const EKorvelException& error) {
      EXPECT_EQ(error.ErrorCode(), code);
    }
  }
}

TEST(Records, SendsCopiesAndReadsAnswersBack) {
  TTrovinFields fields;
  fields.Amount = 1500;
  fields.CardNumber = u"Карта"_s;
  fields.DiscountAmount = 40;
  // Put so that the null answer below has something to empty.
  fields.AuthCode = u"old"_s;
  ModuleRecord record(RecordKind::kPay, 5, fields);
  ASSERT_EQ(record.Size(), sizeof(TPayStructure5));
  // Data() is untyped, so nothing but the size check above guards this cast.
  auto* pay = static_cast<TPayStructure5*>(record.Data());
  EXPECT_EQ(pay->Amount, 1500);
  // The text is sent in the ANSI code page, one byte for each of the five letters.
  EXPECT_EQ(QByteArray(pay->CardNumber), QByteArray("\xca\xe0\xf0\xf2\xe0"));
  EXPECT_EQ(pay->DiscountAmount, 0) << "versions 3 to 5 are sent no discount";
  EXPECT_EQ(pay->RRN, nullptr) << "an empty field goes as null";
  EXPECT_EQ(pay->DisplayMessage, nullptr);

  pay->DiscountAmount = 25;
  pay->AuthCode = nullptr;
  pay->StringFoPrint = "slip\x01 \n";
  pay->Error = 60;
  pay->ErrorMsg = "\xce\xf2\xea\xe0\xe7";  // "Отказ"
  record.PutAnswer(fields);
  EXPECT_EQ(fields.DiscountAmount, 25) << "but their answer comes back";
  EXPECT_EQ(fields.AuthCode, u"");
  EXPECT_EQ(fields.StringForPrint, u"slip");
  EXPECT_EQ(fields.LastError, 60);
  EXPECT_EQ(fields.LastErrorMsg, u"Отказ");
  EXPECT_EQ(fields.CardNumber, u"Карта") << "the module's own pointer is read, its copy untouched";
}

TEST(Records, GoodsAndPaysTravelFromVersionSeven) {
  TTrovinFields fields;
  ModuleRecord empty(RecordKind::kPay, 7, fields);
  auto* pay = static_cast<TPayStructure7*>(empty.Data());
  EXPECT_EQ(pay->GoodsCount, 0);
  EXPECT_EQ(pay->Goods, nullptr);
  EXPECT_EQ(pay->Pays, nullptr);

  fields.Goods.AddGood(
      {.articul = "A1", .name = "Хлеб", .amount = 500, .max_bonus = -1, .max_paid_bonus = 3});
  fields.Goods.AddGood({.articul = "A2", .amount = 100, .categories = {"7", "8"}});
  ModuleRecord record(RecordKind::kPay, 7, fields);
  pay = static_cast<TPayStructure7*>(record.Data());
  ASSERT_EQ(pay->GoodsCount, 2);
  EXPECT_STREQ(pay->Goods[0]->Articul, "A1");
  EXPECT_EQ(pay->Goods[0]->MaxBonus, 500) << "-1 stands for the line's amount";
  EXPECT_EQ(pay->Goods[0]->MaxPaidBonus, 3);
  EXPECT_EQ(pay->Goods[0]->Categories, nullptr);
  // Unlike the empty RRN of a pay record, an empty text in a goods line is sent as an empty
  // string.
  EXPECT_STREQ(pay->Goods[1]->Barcode, "") << "never null";
  ASSERT_EQ(pay->Goods[1]->CategoriesCount, 2);
  EXPECT_STREQ(pay->Goods[1]->Categories[1], "8");
}

TEST(ExchangeFields, SlipTextLosesOnlyAMarkedEnd) {
  // The end is cut only from a \x01 that has text before it and nothing but blanks or line ends
  // after it. A hex escape takes in every hex digit that follows, so a letter from a to f straight
  // after \x01 would change the character; x does not.
  const std::pair<QString, QString> cases[] = {
      {u"ab\x01  \n"_s, u"ab"_s}, {u"ab\n"_s, u"ab\n"_s},       {u"\x01"_s, u"\x01"_s},
      {u"ab\x01"_s, u"ab"_s},     {u"ab\x01x"_s, u"ab\x01x"_s},
  };
  for (const auto& [text, stored] : cases) {
    TTrovinFields fields;
    fields.SetStringForPrint(text);
    EXPECT_EQ(fields.StringForPrint, stored) << text.toStdString();
  }
}

TEST(ExchangeFields, CategoriesSplitAtCommasAndBlanks) {
  // A comma with a blank after it is one separator, so no empty entry appears between 2 and 3.
  EXPECT_EQ(SplitCategories(u"1,2, 3"), QStringList({u"1"_s, u"2"_s, u"3"_s}));
  EXPECT_EQ(SplitCategories(u"1 2"), QStringList({u"1"_s, u"2"_s}));
  // A comma at the end does add an empty entry, while an empty text gives an empty list.
  EXPECT_EQ(SplitCategories(u"1,2,"), QStringList({u"1"_s, u"2"_s, u""_s}));
  // Inside quotes commas and blanks are kept, and a doubled quote stands for one.
  EXPECT_EQ(SplitCategories(u"\"a, \"\"b\"\"\",c"), QStringList({u"a, \"b\""_s, u"c"_s}));
  EXPECT_EQ(SplitCategories(u""), QStringList());
}

TEST(Errors, CodesCarryTheirTexts) {
  EXPECT_EQ(GetErrorDescription(1022), u"Не поддерживается работа с подарочными картами");
  EXPECT_EQ(GetErrorDescription(1029), u"");
  EXPECT_EQ(EKorvelException(1004).Message(), GetErrorDescription(1004));
  EXPECT_EQ(EKorvelException(5, u"Нет связи"_s).Message(), u"Нет связи");
  // A null text makes the exception fall back on the description that belongs to the code.
  const TErrorStruct without_text{1004, nullptr};
  try {
    RaiseError(without_text);
  } catch (const EKorvelException& error) {
    EXPECT_EQ(error.ErrorCode(), 1004);
    EXPECT_EQ(error.Message(), GetErrorDescription(1004));
  }
}

}  // namespace
}  // namespace tillon::tendora
