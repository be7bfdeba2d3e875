// A till's cash-control settings as its earlier driver left them, in the class library's component
// resource: read whole, and refused cleanly when the bytes are not that.
#include "driver/model/cash_params.h"
#include "driver/model/tests/component_resource_builder.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

using testing_bytes::ComponentBytes;

// The common set and the set of COM3, in port mode; COM3 keeps the defaults it does not name. Each
// kind of value that the streaming writes is here, and values of types no property has.
ComponentBytes TillsSettings() {
  ComponentBytes bytes;
  // An object takes two Ends, the first for its properties and the second for its child objects.
  // The root's first End stands here, before the two sets, which makes them its children; its
  // second comes last.
  bytes.Object("TCashParams").Ident("Mode", "cmPortParams").Flag("Enabled", true).Int16("ItemIndex", 3).End();
  // The numbers come in several widths: 29 fits in one byte, 300 needs two and the 123456 of the
  // next set needs four.
  bytes.Object("TCashParam")
      .Ascii("Port", "4100")
      .Ascii("Host", "10.0.0.7")
      .Wide("Caption", u"Общие"_s)
      .Int8("Password", 29)
      .Ident("NetProtocol", "npUDP")
      .Int8("HeaderLineCount", 2)
      .Int8("CashProtocol", 1)
      .Flag("UseTextAsWareName", true)
      .Int16("WareNameLineNumber", 300)
      .Utf8("PosControlReceiptSeparator", u"-- чек --"_s)
      .End()
      .End();
  bytes.Object("TCashParam").Ascii("Caption", "COM3").Ascii("Port", "4003").Int32("Password", 123456);
  // A set, a binary value, a list and a double, which no property of a set has.
  bytes.Short("Anchors").Byte(11).Short("akLeft").Short("akTop").Byte(0);
  // Le(3, 4) is the length of the bytes that follow, 3, written in four bytes.
  bytes.Short("Picture").Byte(10).Le(3, 4).Raw("abc");
  // A list holds tagged values up to a zero byte, here the text "a" and the number 7. A reader has
  // to walk through them even for a property it does not know, or it cannot find where the next
  // one starts.
  bytes.Short("Strings").Byte(1).Byte(6).Short("a").Byte(2).Byte(7).Byte(0);
  bytes.Short("Ratio").Byte(21).Le(0, 8);
  bytes.End().End();
  bytes.End();
  return bytes;
}

class CashParamsFile : public ::testing::Test {
 protected:
  CashParamsFile() {
    // The save in the first test seals the passwords under this key and the second load opens them
    // with it.
    setenv("TILLON_FISKORA_PASSWORD_KEY", "5f66c89dfd819bc172fb9fe40b28d84c", 1);
    params.SetFolder(TestPath());
  }
  ~CashParamsFile() override { unsetenv("TILLON_FISKORA_PASSWORD_KEY"); }

  TCashParams params;
};

TEST_F(CashParamsFile, ATillsComponentResourceIsTakenOverAndWrittenBackInOurOwnForm) {
  ReplaceFile(params.GetXmlFileName(), TillsSettings().Resource());
  params.Load();
  ASSERT_EQ(params.GetCount(), 2);
  // Used for both loads, so the old resource and the file written from it are held to the same
  // values.
  const auto check = [](TCashParams& loaded) {
    EXPECT_EQ(loaded.Mode, cmPortParams);
    EXPECT_TRUE(loaded.Enabled);
    EXPECT_EQ(loaded.ItemIndex, 3);
    const TCashParamRec& common = loaded.GetItem(0);
    EXPECT_EQ(common.Caption, u"Общие");
    EXPECT_EQ(common.Port, u"4100");
    EXPECT_EQ(common.Host, u"10.0.0.7");
    EXPECT_EQ(common.Password, 29);
    EXPECT_EQ(common.NetProtocol, npUDP);
    EXPECT_EQ(common.HeaderLineCount, 2);
    EXPECT_EQ(common.CashProtocol, 1);
    EXPECT_TRUE(common.UseTextAsWareName);
    EXPECT_EQ(common.WareNameLineNumber, 300);
    EXPECT_EQ(common.PosControlReceiptSeparator, u"-- чек --");
    const TCashParamRec& com3 = loaded.GetCurrentParam(3);
    EXPECT_EQ(com3.Port, u"4003");
    EXPECT_EQ(com3.Host, u"127.0.0.1");
    EXPECT_EQ(com3.Password, 123456);
    EXPECT_EQ(com3.NetProtocol, npTCP);
    EXPECT_THROW(loaded.GetCurrentParam(5), Error);
  };
  check(params);

  params.Save();
  const QByteArray saved = ReadFile(params.GetXmlFileName());
  EXPECT_TRUE(saved.startsWith("<?xml")) << saved.left(40).toStdString();
  EXPECT_FALSE(saved.contains("123456")) << "the password is sealed as any other";
  // A fresh object, so that nothing left in the memory of the first can stand in for what the file
  // holds.
  TCashParams again;
  again.SetFolder(TestPath());
  again.Load();
  ASSERT_EQ(again.GetCount(), 2);
  check(again);
}

TEST_F(CashParamsFile, ResourceBytesThatAreNotTheListAreRefusedAndGiveTheDefaults) {
  const QByteArray good = TillsSettings().Resource();
  const auto with_size = [&](uint32_t size) {
    QByteArray bytes = good;
    // The offset of the size field, 17: a type mark of 1 and 2 bytes, the name TCASHPARAMS with
    // its closing zero, 12 bytes, and 2 bytes of flags.
    const qsizetype at = 1 + 2 + 12 + 2;
    // Written with the low byte first.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return bytes;
  };
  const auto root = [](auto&& properties) {
    ComponentBytes bytes;
    bytes.Object("TCashParams");
    properties(bytes);
    // Closes the properties and then the children, so the property under test is the only thing
    // wrong with the bytes.
    return bytes.End().End().Resource();
  };
  ComponentBytes deep_list;
  deep_list.Object("TCashParams").Short("Items");
  // Each byte opens a list inside the one before and none is closed. A reader that called itself
  // for each level without a limit could exhaust the stack, where the test wants an Error.
  for (int i = 0; i < 100000; ++i) deep_list.Byte(1);
  ComponentBytes deep_objects;
  // The single End closes only the properties, so each object becomes a child of the one before
  // it.
  for (int i = 0; i < 100000; ++i) deep_objects.Object("TCashParams").End();
  // The first size counts the 21 bytes of the header as well, so it reaches past the end of the
  // data. The 4 GB one also catches a bounds check whose 32-bit sum wraps round.
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"a size past the end", with_size(uint32_t(good.size()))},
      {"a size of 4 GB", with_size(0xFFFFFFFF)},
      {"another resource", QByteArray(good).replace("TCASHPARAMS", "TCASHPARAMZ")},
      {"no signature", QByteArray(good).replace("TPF0", "TPF1")},
      {"another class", QByteArray(good).replace("TCashParams", "TCashParamX")},
      {"a set of another class",
       [] {
         ComponentBytes b;
         return b.Object("TCashParams").End().Object("TForm").End().End().End().Resource();
       }()},
      {"a mode of no name", root([](ComponentBytes& b) { b.Ident("Mode", "cmSometimes"); })},
      {"a number for a flag", root([](ComponentBytes& b) { b.Int8("Enabled", 1); })},
      {"text for a number", root([](ComponentBytes& b) { b.Ascii("ItemIndex", "3"); })},
      {"a number past 32 bits",
       root([](ComponentBytes& b) { b.Short("ItemIndex").Byte(19).Le(1ULL << 40, 8); })},
      {"a value of no known type", root([](ComponentBytes& b) { b.Short("Tag").Byte(0x42); })},
      {"a collection item of no form", root([](ComponentBytes& b) { b.Short("Items").Byte(14).Byte(6); })},
      {"a wide text longer than the file",
       root([](ComponentBytes& b) { b.Short("Caption").Byte(18).Le(0x7FFFFFFF, 4); })},
      {"lists nested without end", deep_list.Resource()},
      {"objects nested without end", deep_objects.Resource()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplaceFile(params.GetXmlFileName(), c.bytes);
    params.SetDefaults();
    // Differs from the default, so the checks below can tell settings left alone from settings
    // that were reset.
    params.Enabled = true;
    EXPECT_THROW(params.LoadFromFile(params.GetXmlFileName()), Error);
    EXPECT_TRUE(params.Enabled) << "a refused file changes nothing";
    EXPECT_EQ(params.GetCount(), 257);
    // Load meets the same refused file but does not raise: it falls back to the defaults, which
    // shows in Enabled going back to false.
    params.Load();
    EXPECT_FALSE(params.Enabled);
    EXPECT_EQ(params.GetCount(), 257);
  }
  // Cut anywhere, the file is refused as a whole, never read past its end.
  for (qsizetype size = 1; size < good.size(); ++size) {
    SCOPED_TRACE(size);
    // The cuts run from a single byte to all but the last one, so they fall inside the header, the
    // names, the lengths and the values alike.
    ReplaceFile(params.GetXmlFileName(), good.left(size));
    EXPECT_THROW(params.LoadFromFile(params.GetXmlFileName()), Error);
  }
}

}  // namespace
}  // namespace tillon::driver
