#include "driver/model/tlv_parser.h"

#include "driver/model/format_tlv.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(TLVParser, ReadsNestedDocumentsWithKnownAndUnknownTags) {
  // A receipt: the cashier, a line (1059) with its name and price, and the sum.
  const QByteArray receipt = Hex("FD030200"
                                 "8AA0") +
                             Hex("23040F00") +
                             Hex("06040400"
                                 "8AAEE4A5"
                                 "37040300"
                                 "E80300") +
                             Hex("FC030300"
                                 "E80300");
  const QByteArray document = Hex("03002000") + receipt;
  ASSERT_EQ(receipt.size(), 0x20);

  TTLVParser parser;
  EXPECT_EQ(parser.ParseTLV(document),
            u"Кассовый чек:\r\n"
            u" КАССИР:Ка\r\n"
            u" ПРЕДМ. РАСЧЕТА:\r\n"
            u"  НАИМЕН. ПРЕДМ. РАСЧЕТА:Кофе\r\n"
            u"  ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.:10.00\r\n"
            u" ИТОГ:10.00\r\n");
  ASSERT_EQ(parser.Items().Count(), 1);
  EXPECT_EQ(parser.Items().GetBinData(), document) << "parsed tags encode as they came";

  parser.SetShowTagNumbers(true);
  const QByteArray with_unknown =
      Hex("03000D00"
          "23040900"
          "12100500"
          "4142434445");
  EXPECT_EQ(parser.ParseTLV(with_unknown),
            u"3,Кассовый чек:\r\n 1059,ПРЕДМ. РАСЧЕТА:\r\n  4114,НЕИЗВЕСТНЫЙ ТЕГ\r\n");
  const TTLVTag& unknown = parser.Items().Items(0).Items().Items(0).Items().Items(0);
  EXPECT_EQ(unknown.TagType(), ttStringNotFixed);
  EXPECT_EQ(unknown.TagID(), 4114) << "an unknown tag keeps its number";
  EXPECT_EQ(parser.Items().GetBinData(), with_unknown);
}

TEST(TLVParser, EdgesOfTheInput) {
  TTLVParser parser;
  EXPECT_EQ(parser.ParseTLV(Hex("030008000E80304000100000000").left(0)), u"");
  EXPECT_EQ(parser.Items().Count(), 0);

  parser.Parse(Hex("03000800E803040001000000"));
  const TTLVTag& name = parser.Items().Items(0).Items().Items(0);
  EXPECT_EQ(name.TagID(), 1000);
  EXPECT_EQ(name.Data(), Hex("01000000"));

  EXPECT_EQ(parser.ParseTLVAsHex(u"F5 03 04 00 01 02"), u"ЗН ККТ:Ошибка! Некорректная длина\r\n");
  EXPECT_EQ(RaisedText([&] { parser.Parse(Hex("010000")); }), u"TLV length error");
  EXPECT_EQ(RaisedText([&] {
              parser.Parse(
                  Hex("03000200"
                      "E803"));
            }),
            u"TLV length error")
      << "a container of 2 bytes";
  parser.Parse(
      Hex("FD030000"
          "01"));
  ASSERT_EQ(parser.Items().Count(), 2) << "a trailing fragment is read as far as it goes";
  EXPECT_EQ(parser.Items().Items(1).TagID(), 1);

  parser.SetTaxValue(u"18"_s);
  EXPECT_EQ(parser.Tags().FindTag(1139)->ShortDescription(), u"СУММА НДС 18%");
}

TEST(TagNode, ContainerIdentifiersAreUniqueInTheWholeTree) {
  TTagNode root;
  EXPECT_EQ(root.TagID(), 0);
  TTagNode& a = root.AddTag(1059, ttSTLV);
  TTagNode& a1 = a.AddTag(1223, ttSTLV);
  TTagNode& b = root.AddTag(1059, ttSTLV);
  TTagNode& b1 = b.AddTag(1224, ttSTLV);
  TTagNode& a2 = a.AddTag(1260, ttSTLV);
  TTagNode& leaf = a.AddTag(1030, ttString);
  EXPECT_EQ(a.TagID(), 1);
  EXPECT_EQ(a1.TagID(), 2);
  EXPECT_EQ(b.TagID(), 3);
  EXPECT_EQ(b1.TagID(), 4);
  EXPECT_EQ(a2.TagID(), 5) << "counted below its parent alone it would repeat b's 3";
  EXPECT_EQ(leaf.TagID(), -1);
  for (TTagNode* node : {&root, &a, &a1, &b, &b1, &a2}) EXPECT_EQ(root.NodeByTagID(node->TagID()), node);
  EXPECT_EQ(root.NodeByTagID(-1), nullptr) << "text nodes are never picked";
  EXPECT_EQ(root.GetFreeTagID(), 6);
  EXPECT_EQ(a2.ParentNode(), &a);
}

TEST(TagNode, EncodesEachType) {
  struct Case {
    const char* what;
    int32_t number;
    uint32_t type;
    std::function<void(TTagNode&)> fill;
    QByteArray expected;
  };
  const Case cases[] = {
      {"byte", 1054, ttByte, [](TTagNode& n) { n.SetIntValue(1); },
       Hex("1E040100"
           "01")},
      {"16 bits", 1213, ttUint16, [](TTagNode& n) { n.SetIntValue(0x1234); },
       Hex("BD040200"
           "3412")},
      {"32 bits", 1038, ttUInt32, [](TTagNode& n) { n.SetIntValue(7); },
       Hex("0E040400"
           "07000000")},
      {"VLN", 1293, ttVLN,
       [](TTagNode& n) {
         n.SetValueLength(2);
         n.SetBinValue(Hex("030000000000"));
       },
       Hex("0D050200"
           "0300")},
      {"VLN given in fewer bytes is zero-extended", 1294, ttVLN,
       [](TTagNode& n) {
         n.SetValueLength(8);
         n.SetBinValue(Hex("0A"));
       },
       Hex("0E050800"
           "0A00000000000000")},
      {"bit mask given in fewer bytes", 1290, ttBitMask,
       [](TTagNode& n) {
         n.SetValueLength(4);
         n.SetBinValue(Hex("0102"));
       },
       Hex("0A050400"
           "01020000")},
      {"FVLN", 1063, ttFVLN,
       [](TTagNode& n) {
         n.SetValueLength(3);
         n.SetFVLNValue(Currency::FromScaled(15, 1));
       },
       Hex("27040300"
           "010F00")},
      {"FVLND", 1023, ttFVLND,
       [](TTagNode& n) {
         n.SetValueLength(6);
         n.SetFVLNDValue(1.25);
       },
       Hex("FF030600"
           "027D00000000")},
      {"Unix time", 1012, ttUnixTime, [](TTagNode& n) { n.SetDateTimeValue(DateTime::FromUnix(0x5FEFE2A5)); },
       Hex("F4030400"
           "A5E2EF5F")},
      {"fixed text is padded", 1037, ttString, [](TTagNode& n) { n.SetStrValue(u"0000000001002345"_s); },
       Hex("0D041400") + QByteArray("0000000001002345    ")},
      {"fixed text is cut", 1230, ttString, [](TTagNode& n) { n.SetStrValue(u"6430"_s); },
       Hex("CE040300") + QByteArray("643")},
      {"empty free text", 1021, ttString, [](TTagNode&) {}, Hex("FD030000")},
      {"unpadded text", 1037, ttStringNotFixed, [](TTagNode& n) { n.SetStrValue(u"Кофе"_s); },
       Hex("0D040400"
           "8AAEE4A5")},
      {"byte array carries its bytes", 1162, ttByteArray, [](TTagNode& n) { n.SetBinValue(Hex("444D0102")); },
       Hex("8A040400"
           "444D0102")},
  };
  for (const Case& c : cases) {
    TTagNode root;
    TTagNode& node = root.AddTag(c.number, c.type);
    c.fill(node);
    EXPECT_EQ(node.GetTLV(), c.expected) << c.what;
    EXPECT_EQ(node.GetLength() + 4, c.expected.size()) << c.what;
  }

  TTagNode root;
  root.SetTag(1084);
  TTagNode& mask = root.AddTag(1290, ttBitMask);
  mask.SetValueLength(9);
  EXPECT_EQ(RaisedText([&] { root.GetTLV(); }), u"to large data");
}

TEST(TagNode, NestedContainersEncodeAsOneItem) {
  TTagNode root;
  root.SetTag(1059);
  root.AddTag(1030, ttString).SetStrValue(u"Чай"_s);
  TTagNode& quantity = root.AddTag(1291, ttSTLV);
  TTagNode& numerator = quantity.AddTag(1293, ttVLN);
  numerator.SetValueLength(1);
  numerator.SetBinValue(Hex("01"));
  TTagNode& denominator = quantity.AddTag(1294, ttVLN);
  denominator.SetValueLength(1);
  denominator.SetBinValue(Hex("03"));
  const QByteArray tlv = root.GetTLV();
  EXPECT_EQ(tlv, Hex("23041500"
                     "06040300"
                     "97A0A9"
                     "0B050A00"
                     "0D050100"
                     "01"
                     "0E050100"
                     "03"));

  TTLVParser parser;
  EXPECT_EQ(parser.ParseTLV(tlv),
            u"ПРЕДМ. РАСЧЕТА:\r\n НАИМЕН. ПРЕДМ. РАСЧЕТА:Чай\r\n ДРОБН. КОЛ-ВО МАРКИР. ТОВАРА:\r\n"
            u"  ЧИСЛИТЕЛЬ:1\r\n  ЗНАМЕНАТЕЛЬ:3\r\n");
}

}  // namespace
}  // namespace tillon::driver
