#include <gtest/gtest.h>

#include "cashier/frame/tlv_items.h"
#include "platform/core/error.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

TEST(TlvItems, EncodeEachKind) {
  struct Case {
    TlvItem item;
    QByteArray value;
  };
  const Case cases[] = {
      {TlvItem::Vln(1020, 0), Hex("")},
      {TlvItem::Vln(1020, 255), Hex("ff")},
      {TlvItem::Vln(1020, 256), Hex("0001")},
      {TlvItem::FVln(1023, Currency::FromRaw(15000)), Hex("010f")},
      {TlvItem::FVln(1023, 100), Hex("0064")},
      {TlvItem::FVln(1023, Currency::FromRaw(1)), Hex("0401")},
      {TlvItem::FVln(1023, Currency::FromRaw(123450)), Hex("033930")},
      {TlvItem::FVln(1023, 0), Hex("00")},
      {TlvItem::UnixTime(1012, DateTime::Make(1970, 1, 1, 0, 0, 1)), Hex("01000000")},
      {TlvItem::Int(2500, 2, 70000), Hex("7011")},
      {TlvItem::Int(1042, 4, 1), Hex("01000000")},
      {TlvItem::Ascii(1037, u"А1"_s), Hex("8031")},
      {TlvItem::Binary(2857, Hex("00ff")), Hex("00ff")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.item.Value(), c.value) << c.item.Tag();
    // Every value reads back as it was written.
    std::optional<TlvItem> back = TlvItem::OfKind(c.item.Tag(), false);
    ASSERT_TRUE(back);
    back->SetValue(c.value);
    EXPECT_EQ(back->Value(), c.value) << c.item.Tag();
  }
}

TEST(TlvItems, ContainersNestInShortAndLongForm) {
  TlvItem outer = TlvItem::Stlv(8103, true);
  outer.AddChild(TlvItem::Int(8220, 1, 2));
  outer.AddChild(TlvItem::Binary(8222, Hex("abcd")));
  const QByteArray wire = outer.Wire();
  EXPECT_EQ(wire, Hex("a71f"
                      "0f000000"
                      "1c20"
                      "01000000"
                      "02"
                      "1e20"
                      "02000000"
                      "abcd"));

  const std::vector<TlvItem> long_read = ParseItems(wire, true, false);
  ASSERT_EQ(long_read.size(), 1u);
  ASSERT_EQ(long_read[0].Children().size(), 2u);
  EXPECT_EQ(long_read[0].Find(8222)->Bytes(), Hex("abcd"));
  EXPECT_EQ(long_read[0].Wire(), wire);

  // The same bytes with short children: the first child reads a length of 1 and the rest is
  // nonsense, not the two items.
  const std::vector<TlvItem> short_read = ParseItems(wire, false, false);
  ASSERT_EQ(short_read.size(), 1u);
  EXPECT_NE(short_read[0].Children().size(), 2u);
}

TEST(TlvItems, ParseSkipsUnknownTagsAndStopsAtTruncation) {
  // 2808 has no class, 1 is no tag at all; the text after them is still read.
  const QByteArray body =
      Hex("f80a"
          "0100"
          "00"
          "0100"
          "0000"
          "0d04"
          "0200"
          "3132");
  const std::vector<TlvItem> items = ParseItems(body, false, false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Text(), u"12"_s);

  // A header cut short is dropped; a value cut short keeps what is there.
  for (const char* digits : {"0d04"
                             "0200"
                             "3132"
                             "0d04",
                             "0d04"
                             "0500"
                             "3132"}) {
    const std::vector<TlvItem> cut = ParseItems(Hex(digits), false, false);
    ASSERT_EQ(cut.size(), 1u) << digits;
    EXPECT_EQ(cut[0].Text(), u"12"_s) << digits;
  }
}

TEST(TlvItems, MalformedValuesFail) {
  TlvItem amount = TlvItem::FVln(1023, 0);
  EXPECT_THROW(amount.SetValue(Hex("05")), ConvertError);
  EXPECT_THROW(amount.SetValue(Hex("")), ConvertError);
  amount.SetValue(Hex("00"));
  EXPECT_EQ(amount.Amount(), Currency(0));
  // An amount beyond what four decimals hold is an overflow, not a wrapped number.
  EXPECT_THROW(amount.SetValue(Hex("00ffffffffffffffff")), ConvertError);
  EXPECT_THROW(amount.SetValue(Hex("000000000000000001")), ConvertError);
  amount.SetValue(Hex("04ffffffffffffff7f"));
  EXPECT_EQ(amount.Amount().Raw(), INT64_MAX);
  TlvItem number = TlvItem::Vln(1020, 0);
  EXPECT_THROW(number.SetValue(Hex("010203040506070809")), ConvertError);
  EXPECT_THROW(ParseItems(Hex("ff03"
                              "0100"
                              "05"),
                          false, false),
               ConvertError);
}

TEST(TlvItems, AChainOfContainersTooDeepFailsTheParse) {
  // Long-form containers each wrapping the next, as a peer could send them.
  const int depth = 200000;
  QByteArray chain;
  chain.reserve(depth * 6);
  for (int level = 0; level < depth; ++level) {
    const auto length = static_cast<uint32_t>((depth - level - 1) * 6);
    chain.append("\xF4\x0A", 2);  // 2804
    for (int i = 0; i < 4; ++i) chain.append(static_cast<char>((length >> (8 * i)) & 0xFF));
  }
  EXPECT_THROW(ParseItems(chain, true, true), ConvertError);
  // The nesting that messages use still parses, and a failed parse leaves later ones unharmed.
  EXPECT_EQ(ParseItems(chain.right(6 * 5), true, true).size(), 1u);
}

TEST(TlvItems, BuildFromConfigurationValues) {
  // The configuration's columns: [tag, value], a value that is an array being a container.
  const Variant inner(VariantArray{Variant(VariantArray{Variant(8220), Variant(u"3"_s)})});
  const Variant columns(VariantArray{
      Variant(VariantArray{Variant(1037), Variant(u"АБ"_s)}),
      Variant(VariantArray{Variant(2808), Variant(u"skipped"_s)}),
      Variant(VariantArray{Variant(8101), inner}),
  });
  const std::optional<TlvItem> item = ItemFromVariant(columns, 2803);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Wire(), Hex("f30a"
                              "0f00"
                              "0d04"
                              "0200"
                              "8081"
                              "a51f"
                              "0500"
                              "1c20"
                              "0100"
                              "03"));
  EXPECT_EQ(ItemFromVariant(Variant(5), 1037), std::nullopt);
  EXPECT_EQ(ItemFromVariant(Variant(u"x"_s), 2808), std::nullopt);
  EXPECT_THROW(ItemFromValue(1042, Variant(u"not a number"_s)), Error);
}

TEST(TlvItems, VariantsAndText) {
  TlvItem container = TlvItem::Stlv(8101);
  container.AddChild(TlvItem::Int(8213, 4, 7));
  container.AddChild(TlvItem::Binary(2857, Hex("0aff")));
  container.AddChild(TlvItem::UnixTime(1012, DateTime::Make(2024, 2, 29, 13, 5, 9)));
  EXPECT_EQ(container.AsText(), u"8213 -> 7\r\n2857 -> 0AFF\r\n1012 -> 29.02.2024 13:05:09"_s);
  EXPECT_TRUE(container.AsVariant().IsEmpty());
  EXPECT_EQ(container.Children()[1].AsVariant().ToText(), u"0AFF"_s);
}

}  // namespace
}  // namespace tillon::tallix
