#include "driver/model/tlv_tags.h"

#include <set>

#include "driver/model/format_tlv.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TTLVTag Tag(int32_t number, const QByteArray& data) {
  TTLVTags catalogue;
  catalogue.CreateTags();
  TTLVTag tag(catalogue.FindTag(number)->Info());
  tag.SetData(data);
  tag.SetDataLen(static_cast<int32_t>(data.size()));
  return tag;
}

TEST(TLVTags, TheCatalogueHoldsEveryRowOnce) {
  TTLVTags catalogue;
  catalogue.CreateTags();
  EXPECT_EQ(catalogue.Count(), 248);
  std::set<int32_t> numbers;
  std::map<uint32_t, int> types;
  for (int i = 0; i < catalogue.Count(); ++i) {
    EXPECT_TRUE(numbers.insert(catalogue.Items(i).TagID()).second) << catalogue.Items(i).TagID();
    ++types[catalogue.Items(i).TagType()];
  }
  EXPECT_EQ(types, (std::map<uint32_t, int>{{ttByte, 45},
                                            {ttUint16, 1},
                                            {ttUInt32, 17},
                                            {ttVLN, 41},
                                            {ttUnixTime, 5},
                                            {ttString, 83},
                                            {ttSTLV, 45},
                                            {ttByteArray, 8},
                                            {ttFVLND, 3}}));
  EXPECT_EQ(catalogue.FindTag(1034)->ShortDescription(), u"НАЦЕНКА(СТАВКА)");
  EXPECT_EQ(catalogue.FindTag(1035)->ShortDescription(), u"НАЦЕНКА(СУММА)");
  EXPECT_EQ(catalogue.FindTag(1022)->ShortDescription(), u"КОД ОТВЕРА ОФД");
  EXPECT_EQ(catalogue.FindTag(1280)->ShortDescription(), u"ДОП. РЕКВ. ОТР\t");
  EXPECT_EQ(catalogue.FindTag(1017)->Description(), u"ИНН ОФД");
  const TTLVTag& rnm = *catalogue.FindTag(1037);
  EXPECT_TRUE(rnm.FixedLength());
  EXPECT_EQ(rnm.TagLen(), 20);
  EXPECT_EQ(catalogue.FindTag(1102)->ShortDescription(), u"СУММА НДС 20%");
  EXPECT_EQ(catalogue.FindTag(1106)->ShortDescription(), u"СУММА НДС ");
  EXPECT_EQ(catalogue.FindTag(9999), nullptr);

  catalogue.SetTaxValue(u"18"_s);
  catalogue.CreateTags();
  EXPECT_EQ(catalogue.FindTag(1102)->ShortDescription(), u"СУММА НДС 18%");
  EXPECT_EQ(catalogue.FindTag(1151)->Description(), u"сумма коррекций НДС по ставке 18%");
}

TEST(TLVTags, ValuesRenderByTypeAndTag) {
  struct Case {
    int32_t number;
    QByteArray data;
    const char16_t* expected;
  };
  const Case cases[] = {
      {1054, Hex("02"), u"2 (Возврат прихода)"},
      {1054, Hex("07"), u"7 (Неизв. тип: 7)"},
      {1055, Hex("05"), u"5 (ОБЩ.+УДМР)"},
      {1055, Hex("00"), u"0 (Нет)"},
      {1209, Hex("04"), u"4 (1.2)"},
      {1209, Hex("09"), u"9 (9)"},
      {1205, Hex("01000080"), u"1,32"},
      {1205, Hex("00000000"), u"0"},
      {1038, Hex("1027"), u"10000"},
      {1213, Hex("FFFF"), u"65535"},
      {1020, TFormatTLV::VLN2ValueTLV(12345), u"123.45"},
      {1020, Hex("05"), u"0.05"},
      {1293, Hex("03"), u"3"},
      {1023, Hex("03DC05"), u"1.500"},
      {1077, Hex("000112345678"), u"305419896 (000112345678)"},
      {1077, Hex("0001"), u"0 (0001)"},
      {1162, Hex("0A0B"), u"0A 0B"},
      {1021, Hex("8AA0E1E1A8E02000202000"), u"Кассир"},
      {1012, TFormatTLV::UnixTime2ValueTLV(DateTime::Make(2024, 2, 29, 13, 5)), u"29.02.2024 13:05:00"},
      {1012, TFormatTLV::UnixTime2ValueTLV(DateTime::Make(2024, 2, 29)), u"29.02.2024"},
      {1098, TFormatTLV::UnixTime2ValueTLV(DateTime::Make(2024, 2, 29, 13, 5)), u"29.02.2024"},
      {1012, Hex("0102"), u"30.12.1899"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tag(c.number, c.data).GetText(), c.expected) << c.number;
}

TEST(TLVTags, ThePrintedLineMarksShortAndUnknownTags) {
  TTLVTag cashier = Tag(1021, Hex("8AA0E1E1A8E0"));
  EXPECT_EQ(cashier.GetText2(false), u"КАССИР:Кассир");
  EXPECT_EQ(cashier.GetText2(true), u"1021,КАССИР:Кассир");
  cashier.SetDataLen(10);
  EXPECT_EQ(cashier.GetText2(false), u"КАССИР:Ошибка! Некорректная длина");
  const TTLVTag unknown(TTagInfo{4114, 0, ttStringNotFixed, true, {}, {}});
  EXPECT_EQ(unknown.GetText2(true), u"4114,НЕИЗВЕСТНЫЙ ТЕГ");
}

TEST(TLVTags, AContainerEncodesItsChildrenAndCopiesDeeply) {
  TTLVTags document;
  TTLVTag& receipt = document.AddTag(TTagInfo{3, 0, ttSTLV, false, {}, u"Кассовый чек"_s});
  receipt.SetData(Hex("FFFF")) /* a container's own bytes are not written */;
  receipt.Items().Add(Tag(1054, Hex("01")));
  TTLVTag& line = receipt.Items().AddTag(TTagInfo{1059, 1024, ttSTLV, false, {}, u"ПРЕДМ. РАСЧЕТА"_s});
  line.Items().Add(Tag(1023, Hex("0001")));
  EXPECT_EQ(document.GetBinData(), Hex("03000F00"
                                       "1E040100"
                                       "01"
                                       "23040600"
                                       "FF0302000001"));
  EXPECT_TRUE(document.TagExists(1023));
  EXPECT_FALSE(document.TagExists(1024));
  EXPECT_EQ(document.GetText2(false, {}),
            u"Кассовый чек:\r\n  ПРИЗН. РАСЧЕТА:1 (Приход)\r\n  ПРЕДМ. РАСЧЕТА:\r\n"
            u"    КОЛ-ВО ПРЕДМ. РАСЧЕТА:1\r\n");

  TTLVTags copy(document);
  copy.Items(0).Items().Items(1).Items().Items(0).SetData(Hex("0002"));
  EXPECT_EQ(document.Items(0).Items().Items(1).Items().Items(0).Data(), Hex("0001")) << "a deep copy";

  TTLVTag width(TTagInfo{1001, 9, ttByte, false, {}, {}});
  EXPECT_EQ(RaisedText([&] { width.SetAsInteger(1); }), u"Invalid data length");
  TTLVTag number(TTagInfo{1038, 4, ttUInt32, false, {}, {}});
  number.SetAsInteger(0x01020304);
  EXPECT_EQ(number.Data(), Hex("04030201"));
  EXPECT_EQ(number.AsInteger(), 0x01020304u);

  TTLVTag huge(TTagInfo{1000, 0, ttString, false, {}, {}});
  huge.SetData(QByteArray(65536, 'x'));
  EXPECT_NE(RaisedText([&] { huge.GetBinData(); }), u"(nothing raised)") << "the length field holds 16 bits";
}

TEST(TLVTags, HelperTexts) {
  EXPECT_EQ(TLVDocTypeToStr(31), u"КАССОВЫЙ ЧЕК КОРРЕКЦИИ");
  EXPECT_EQ(TLVDocTypeToStr(99), u"Неизвестный тип документа: 99");
  EXPECT_EQ(TaxSystemToStr(0x3F), u"ОБЩ.+УД+УДМР+ЕНВД+ЕСН+ПСН");
  EXPECT_EQ(ReasonCodeToStr(0b1010), u"2,4");
  EXPECT_EQ(FFDVerToStr(2), u"1.05");
}

}  // namespace
}  // namespace tillon::driver
