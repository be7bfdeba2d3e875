// Tags, marking codes and authorisation sent by the engine to the register stand over the real link.
#include <cstdlib>

#include "driver/engine/tests/stand_fixture.h"
#include "driver/model/tlv_tags.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

// Runs the engine against a simulated register of the second model family. The tests read the
// register's own documents, tape and mode, so they see what arrived and not only what the engine
// reported.
class TagsOnStand : public EngineOnStandTest<> {
 protected:
  TagsOnStand() : EngineOnStandTest({.family = stand::ModelFamily::kSecond}) { printer.Set_Password(30); }
  // Sets only the number and the type. The value properties keep what an earlier tag left, so a
  // test sets the one its type reads before sending.
  void Tag(int32_t number, uint32_t type) {
    printer.TagNumber = number;
    printer.TagType = static_cast<int32_t>(type);
  }
};

// The order is part of the test. A marking code is checked, accepted and bound before the sale,
// and the sale that follows takes it; tags sent for an operation then attach to that line, and
// tags for the document attach to the receipt. The receipt must be closed before it appears as the
// last of Documents().
TEST_F(TagsOnStand, AMarkedLineWithNestedTagsReachesTheDocument) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  const QString code = u"0104600439931256215Q4Nf!"_s;

  printer.BarCode = code;
  printer.ItemStatus = 1;
  // The check only fills the result properties. The code is tied to a line later, by
  // FNBindMarkingItem and the sale.
  ASSERT_EQ(printer.FNCheckItemBarcode(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.CheckItemLocalResult, 3);
  EXPECT_EQ(printer.KMServerErrorCode, 0);
  EXPECT_EQ(printer.KMServerCheckingStatus, 0x0F);
  ASSERT_EQ(printer.FNAcceptMakringCode(), 0);
  ASSERT_EQ(printer.FNBindMarkingItem(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.MarkingType, 0x444D);
  EXPECT_EQ(printer.FNBindMarkingItem(), 0x33) << "a code is bound once";

  printer.Quantity = 1;
  printer.Price = 89.90;
  printer.StringForPrinting = u"Молоко 3,2%"_s;
  ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;

  // The agent's data: a container in a container.
  Tag(1223, ttSTLV);
  ASSERT_EQ(printer.FNBeginSTLVTag(), 0);
  Tag(1073, ttString);
  printer.TagValueStr = u"+79990000000"_s;
  ASSERT_EQ(printer.FNAddTag(), 0);
  Tag(1224, ttSTLV);
  // Begun while 1223 is open, so 1224 becomes its child, and the name added next goes into 1224.
  ASSERT_EQ(printer.FNBeginSTLVTag(), 0);
  Tag(1225, ttString);
  printer.TagValueStr = u"ООО Поставщик"_s;
  ASSERT_EQ(printer.FNAddTag(), 0);
  ASSERT_EQ(printer.FNSendSTLVTagOperation(), 0) << printer.ResultCodeDescription;

  printer.CustomerEmail = u"buyer@example.ru"_s;
  ASSERT_EQ(printer.FNSendCustomerEmail(), 0);
  // The buyer's address of 300 characters goes through the data buffer.
  Tag(1009, ttString);
  // Each letter is one byte in the OEM page, so with its four-byte header the item is 304 bytes
  // long, more than one frame takes.
  printer.TagValueStr = QString(300, u'д');
  ASSERT_EQ(printer.FNSendTag(), 0) << printer.ResultCodeDescription;

  printer.Summ1 = Currency(100);
  ASSERT_EQ(printer.CloseCheck(), 0) << printer.ResultCodeDescription;

  // The lambda returns by value, so the tape is a copy and can be searched after With has
  // returned.
  const auto tape = With([](auto& device) { return device.Tape(); });
  const auto marked = std::find(tape.begin(), tape.end(), u"  [М] товар с кодом маркировки"_s);
  ASSERT_NE(marked, tape.end());
  // The line's name stands two tape lines above the marking note.
  EXPECT_EQ(*std::prev(marked, 2), u"Молоко 3,2%");
  const auto document = With([](auto& device) { return device.Documents().back(); });
  EXPECT_EQ(document.type, 3);
  // The total is in hundredths: one item at 89.90 is 8990. The 100 paid does not change it.
  EXPECT_EQ(document.total, 8990);
  ASSERT_EQ(document.lines.size(), 1u);
  const auto& line = document.lines[0];
  EXPECT_EQ(line.name, u"Молоко 3,2%");
  EXPECT_EQ(line.marking_code, ToAnsi(code));
  // One tag and not three: the agent's container counts once and carries the phone and the nested
  // 1224 inside it.
  ASSERT_EQ(line.tags.size(), 1u);
  const auto& agent = line.tags[0];
  EXPECT_EQ(agent.tag, 1223);
  ASSERT_NE(agent.Find(1073), nullptr);
  EXPECT_EQ(agent.Find(1073)->value, QByteArray("+79990000000"));
  ASSERT_NE(agent.Find(1224), nullptr);
  ASSERT_NE(agent.Find(1224)->Find(1225), nullptr);
  EXPECT_EQ(agent.Find(1224)->Find(1225)->value, ToOem(u"ООО Поставщик"_s));
  // Document tags are kept in the order they were sent, the e-mail first and then the address.
  ASSERT_EQ(document.tags.size(), 2u);
  EXPECT_EQ(document.tags[0].value, QByteArray("buyer@example.ru"));
  EXPECT_EQ(document.tags[1].tag, 1009);
  EXPECT_EQ(document.tags[1].value, ToOem(QString(300, u'д')));
}

TEST_F(TagsOnStand, ALineTagNeedsALineAndAnUncheckedCodeIsNotBound) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  printer.BarCode = u"0104600439931256215Q4Nf!"_s;
  // No FNCheckItemBarcode came before this, so the register answers 0x33 to the code.
  EXPECT_EQ(printer.FNSendItemBarcode(), 0x33);
  Tag(1214, ttByte);
  printer.TagValueInt = 4;
  EXPECT_EQ(printer.FNSendTagOperation(), 0x73) << "no receipt is open";
  printer.Quantity = 1;
  printer.Price = 10;
  printer.StringForPrinting = u"Хлеб"_s;
  ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  // The same tag as before the sale, with its properties untouched. Only the open line makes the
  // difference.
  ASSERT_EQ(printer.FNSendTagOperation(), 0);
  // An item that claims more bytes than it has is refused.
  printer.TLVData = FromAnsi(Hex("be04 0500 04"));
  EXPECT_EQ(printer.FNSendTLV(), 0x33);
  // The count is still one, so the refused item left nothing on the line.
  EXPECT_EQ(With([](auto& device) { return device.OpenDocument().lines.at(0).tags.size(); }), 1u);
}

// A byte-array tag carries the bytes of TagValueBin as they are, every byte value included, for
// the document and for the line, whether they were given as bytes or as hex.
TEST_F(TagsOnStand, AByteArrayTagReachesTheDocumentAsItsBytes) {
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;
  printer.Quantity = 1;
  printer.Price = 10;
  printer.StringForPrinting = u"Сыр"_s;
  ASSERT_EQ(printer.Sale(), 0) << printer.ResultCodeDescription;
  // The tail is picked to show any treatment as text: a zero, the byte 0x98 that has no character
  // in Windows-1251, 0xFF and a line end. All 17 bytes have to come through.
  const QByteArray code = Hex("444D042F4EF3B2D542494E37") + Hex("00 98 FF 0D 0A");
  Tag(1162, ttByteArray);
  printer.TagValueBin = FromAnsi(code);
  ASSERT_EQ(printer.FNSendTagOperation(), 0) << printer.ResultCodeDescription;
  Tag(1162, ttByteArray);
  // The hex form gives the first twelve bytes of the same code and must reach the line just as the
  // raw form does.
  printer.SetTagValueBinHex(u"444D042F4EF3B2D542494E37"_s);
  ASSERT_EQ(printer.FNSendTagOperation(), 0) << printer.ResultCodeDescription;
  Tag(1162, ttByteArray);  // for the whole document
  printer.TagValueBin = FromAnsi(code);
  ASSERT_EQ(printer.FNSendTag(), 0) << printer.ResultCodeDescription;
  // The receipt is still open, so the document being built is read and not the list of closed
  // ones.
  const auto document = With([](auto& device) { return device.OpenDocument(); });
  ASSERT_EQ(document.lines.size(), 1u);
  ASSERT_EQ(document.lines[0].tags.size(), 2u);
  EXPECT_EQ(document.lines[0].tags[0].value.toHex(), code.toHex());
  EXPECT_EQ(document.lines[0].tags[1].value.toHex(), QByteArray("444d042f4ef3b2d542494e37"));
  ASSERT_EQ(document.tags.size(), 1u);
  EXPECT_EQ(document.tags[0].value.toHex(), code.toHex());
}

// Walks one key through its life: written, used to open the shift, replaced by another, used to
// close the shift, and reset. After each step the register's own key or mode is read, so a result
// code of 0 alone does not pass the test.
TEST_F(TagsOnStand, TheKeyOnTheRegisterAuthorisesTheClosingCommands) {
  ::setenv("TILLON_FISKORA_AUTH_FILE_KEY", "f0e0d0c0b0a090807060504030201000", 1);
  ::setenv("TILLON_FISKORA_AUTH_RESET_CODE", stand::FiscalRegister::ResetCode().toHex().constData(), 1);
  // Set before connecting, so the register demands authorisation from the first command on.
  With([](auto& device) {
    device.SetAuthorizationRequired(true);
    return 0;
  });
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  printer.GetPrinterModel().SetParamValue(CapAuthorization, Variant(true));
  printer.AuthKey = u"00112233445566778899aabbccddeeff"_s;
  ASSERT_EQ(printer.WriteAuthKey(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(With([](auto& device) { return device.AuthKey(); }), Hex("00112233445566778899aabbccddeeff"));
  // The capability is set again after a key command, here and before the closing report, so that
  // the next command runs with authorisation on.
  printer.GetPrinterModel().SetParamValue(CapAuthorization, Variant(true));
  ASSERT_EQ(printer.OpenSession(), 0) << printer.ResultCodeDescription;

  // A key the register does not have: the shift is not closed.
  printer.AuthKey = u"ffffffffffffffffffffffffffffffff"_s;
  EXPECT_EQ(printer.PrintReportWithCleaning(), 0xA1);
  // The refused report changed nothing: the mode is still 2, and it becomes 4 only after the
  // report that succeeds below.
  EXPECT_EQ(With([](auto& device) { return device.Mode(); }), 2);

  // The key replaced under the one in the file, then the closing report authorised by it.
  printer.AuthKeyStorageType = 1;
  // AuthKey still holds the key refused above. Once RewriteAuthKey has put it into the register,
  // the same report goes through.
  ASSERT_EQ(printer.RewriteAuthKey(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(With([](auto& device) { return device.AuthKey(); }), Hex("ffffffffffffffffffffffffffffffff"));
  printer.GetPrinterModel().SetParamValue(CapAuthorization, Variant(true));
  ASSERT_EQ(printer.PrintReportWithCleaning(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(With([](auto& device) { return device.Mode(); }), 4);

  ASSERT_EQ(printer.ResetAuthKey(), 0) << printer.ResultCodeDescription;
  EXPECT_TRUE(With([](auto& device) { return device.AuthKey(); }).isEmpty());
}

}  // namespace
}  // namespace tillon::driver
