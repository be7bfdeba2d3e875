#include "stands/register/fiscal_register.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/testing/testing.h"

namespace tillon::stand {
namespace {

QByteArray Pw(uint32_t password = 30) {
  QByteArray bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((password >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(FiscalRegisterTest, RefusesWhatTheDeviceWould) {
  FiscalRegister device;
  struct Case {
    QByteArray command;
    QByteArray answer;
  } cases[] = {
      {Hex("99"), Hex("9937")},                         // unknown command
      {Hex("10") + Pw(31), Hex("104F")},                // wrong password
      {Hex("1001"), Hex("1033")},                       // too short
      {Hex("FF99") + Pw(), Hex("FF9937")},              // unknown fiscal-drive command
      {Hex("23") + Pw() + Hex("050318"), Hex("2373")},  // confirming a date never set
  };
  for (const Case& c : cases)
    EXPECT_EQ(device.Execute(c.command), c.answer) << c.command.toHex().toStdString();
  EXPECT_EQ(device.RunCount(0x10), 2);
  EXPECT_EQ(device.TotalRuns(), 5);
}

// Each interface keeps its own two bytes. A serial one has speeds 0 (2400 baud) to 9 (921600) only
// and refuses any other code, keeping what it had; the TCP interface (128) takes any port code.
TEST(FiscalRegisterTest, KeepsEachInterfacesExchangeParametersAndRefusesASpeedItHasNot) {
  FiscalRegister device;
  EXPECT_EQ(device.Execute(Hex("14") + Pw() + Hex("00 09 fa")), Hex("1400"));
  EXPECT_EQ(device.Execute(Hex("14") + Pw() + Hex("02 0a 96")), Hex("1433"));
  EXPECT_EQ(device.Execute(Hex("14") + Pw() + Hex("01 ff 96")), Hex("1433"));
  EXPECT_EQ(device.Execute(Hex("14") + Pw() + Hex("80 ff 00")), Hex("1400"));
  EXPECT_EQ(device.Execute(Hex("14") + Pw() + Hex("04 06 96")), Hex("1433"));
  EXPECT_EQ(device.Execute(Hex("15") + Pw() + Hex("00")), Hex("1500 09fa"));
  EXPECT_EQ(device.Execute(Hex("15") + Pw() + Hex("01")), Hex("1500 0696"));
  EXPECT_EQ(device.Execute(Hex("15") + Pw() + Hex("02")), Hex("1500 0696"));
  EXPECT_EQ(device.Execute(Hex("15") + Pw() + Hex("80")), Hex("1500 ff00"));
  EXPECT_EQ(device.ExchangeParams(128), std::make_pair(0xff, 0));
}

// Table 1, row 1, field 2, one byte.
QByteArray AdvertField(FiscalRegister& device) {
  return device.Execute(Hex("1F") + Pw() + Hex("01 0100 02"));
}

TEST(FiscalRegisterTest, TellsItsLoaderVersionAndGoesIntoFirmwareModeOnlyWhenAsked) {
  FiscalRegister device;
  ASSERT_EQ(device.Execute(Hex("1E") + Pw() + Hex("01 0100 02 01")), Hex("1E00"));
  device.SetDocumentFormat(2);
  EXPECT_EQ(device.Execute(Hex("feec00000000")), Hex("fe00 02000000"));
  EXPECT_EQ(device.FirmwareModeEntries(), 0);
  EXPECT_EQ(device.Execute(Hex("fe9900000000")), Hex("fe37"));
  EXPECT_EQ(AdvertField(device), Hex("1F00 01"));
  EXPECT_EQ(device.Execute(Hex("feed00000000")), Hex("fe00"));
  EXPECT_EQ(device.FirmwareModeEntries(), 1);
  // The new program starts with the tables it was made with; the drive's format stays.
  EXPECT_EQ(AdvertField(device), Hex("1F00 00"));
  EXPECT_EQ(device.Execute(Hex("1F") + Pw() + Hex("11 0100 11")), Hex("1F00 02"));
}

TEST(FiscalRegisterTest, TheOperatorTableHoldsTheMarkingCodeServer) {
  FiscalRegister device;
  QByteArray host("km.ofd.test");
  host.append(64 - host.size(), '\0');
  EXPECT_EQ(device.Execute(Hex("1E") + Pw() + Hex("13 0100 05") + host), Hex("1E00"));
  EXPECT_EQ(device.Execute(Hex("1E") + Pw() + Hex("13 0100 06 b822")), Hex("1E00"));
  EXPECT_EQ(device.Execute(Hex("1F") + Pw() + Hex("13 0100 05")), Hex("1F00") + host);
  EXPECT_EQ(device.Execute(Hex("1F") + Pw() + Hex("13 0100 06")), Hex("1F00 b822"));
  EXPECT_EQ(device.Execute(Hex("2E") + Pw() + Hex("13 06")).mid(42, 2), Hex("0002"))
      << "a number of two bytes";
  EXPECT_EQ(device.Execute(Hex("1F") + Pw() + Hex("13 0100 07")), Hex("1F33"));
}

TEST(FiscalRegisterTest, SetsItsClockOnlyWhenTheDateIsConfirmed) {
  ManualClock clock(DateTime::Make(2024, 3, 15, 10));
  FiscalRegister device;
  EXPECT_EQ(device.Execute(Hex("21") + Pw() + Hex("0c1e00")), Hex("2100"));
  EXPECT_EQ(device.Now(), DateTime::Make(2024, 3, 15, 12, 30));
  EXPECT_EQ(device.Execute(Hex("22") + Pw() + Hex("050318")), Hex("2200"));
  EXPECT_EQ(device.Mode(), 6);
  EXPECT_EQ(device.Execute(Hex("23") + Pw() + Hex("060318")), Hex("237C"));
  EXPECT_EQ(device.Execute(Hex("23") + Pw() + Hex("050318")), Hex("2300"));
  EXPECT_EQ(device.Now(), DateTime::Make(2024, 3, 5, 12, 30));
  EXPECT_EQ(device.Mode(), 4);
}

TEST(FiscalRegisterTest, PaperOutStopsPrintingAndShowsInTheStatus) {
  FiscalRegister device;
  device.SetPaperOut(true);
  EXPECT_EQ(device.Execute(Hex("17") + Pw() + Hex("02") + "Hello"), Hex("176B"));
  const QByteArray status = device.Execute(Hex("10") + Pw());
  ASSERT_EQ(status.size(), 17);
  EXPECT_EQ(static_cast<uint8_t>(status[3]) & 0x02, 0);  // no receipt roll
  device.SetPaperOut(false);
  EXPECT_EQ(device.Execute(Hex("17") + Pw() + Hex("02") + "Hello"), Hex("17001E"));
  EXPECT_THAT(device.Tape(), testing::ElementsAre(u"Hello"_s));
}

TEST(FiscalRegisterTest, AnswersTheIdentityOfItsFamily) {
  FiscalRegister classic(ModelFamily::kClassic), second(ModelFamily::kSecond);
  EXPECT_TRUE(classic.Execute(Hex("FC")).startsWith(Hex("FC00000001010000")));
  // A model number that the driver's lists hold for the second family.
  EXPECT_TRUE(second.Execute(Hex("FC")).startsWith(Hex("FC000000010D1400")));
  EXPECT_EQ(classic.Execute(Hex("11") + Pw()).size(), 2 + 46);
  EXPECT_EQ(second.Execute(Hex("11") + Pw()).size(), 2 + 50);
}

}  // namespace
}  // namespace tillon::stand

namespace tillon::stand {
namespace {

TEST(FiscalRegisterTest, DescribesItsLastErrorOrTheOneAskedAbout) {
  FiscalRegister device;
  // It says so in its extended parameters (byte 4, bit 4, after the code and the error byte).
  const QByteArray params = device.Execute(Hex("F701"));
  ASSERT_GT(params.size(), 6);
  EXPECT_EQ(static_cast<uint8_t>(params[6]) & 0x10, 0x10);

  EXPECT_EQ(device.Execute(Hex("10") + Pw(31)), Hex("104F"));
  EXPECT_EQ(device.Execute(Hex("6B")), Hex("6B00") + ToAnsi(u"Неверный пароль"));
  // Asking about another code, or asking again, leaves the last error as it was.
  EXPECT_EQ(device.Execute(Hex("6B37")), Hex("6B00") + ToAnsi(u"Команда не поддерживается"));
  EXPECT_EQ(device.Execute(Hex("6B")), Hex("6B00") + ToAnsi(u"Неверный пароль"));
  EXPECT_EQ(device.Execute(Hex("99")), Hex("9937"));
  EXPECT_EQ(device.Execute(Hex("6B")), Hex("6B00") + ToAnsi(u"Команда не поддерживается"));
}

}  // namespace
}  // namespace tillon::stand

namespace tillon::stand {
namespace {

// Table 2, row 1, field 2: the first cashier's name, 21 bytes.
QByteArray CashierName(FiscalRegister& device) {
  const QByteArray answer = device.Execute(Hex("1F") + Pw() + Hex("02 0100 02"));
  return answer.mid(2);
}

TEST(FiscalRegisterTest, ATableResetBringsBackTheFactoryValuesWithTheShiftClosed) {
  FiscalRegister device;
  const QByteArray factory = CashierName(device);
  QByteArray name = ToAnsi(u"Старший кассир");
  name.append(21 - name.size(), '\0');
  ASSERT_EQ(device.Execute(Hex("1E") + Pw() + Hex("02 0100 02") + name), Hex("1E00"));
  ASSERT_EQ(CashierName(device), name);

  EXPECT_EQ(device.Execute(Hex("24") + Pw(1)), Hex("244F")) << "the system administrator's only";
  device.SetMode(2);
  EXPECT_EQ(device.Execute(Hex("24") + Pw()), Hex("2473")) << "not with a shift open";
  EXPECT_EQ(CashierName(device), name);
  device.SetMode(4);
  EXPECT_EQ(device.Execute(Hex("24") + Pw()), Hex("2400"));
  EXPECT_EQ(CashierName(device), factory);

  // The technological reset does the same with no password.
  ASSERT_EQ(device.Execute(Hex("1E") + Pw() + Hex("02 0100 02") + name), Hex("1E00"));
  EXPECT_EQ(device.Execute(Hex("16")), Hex("1600"));
  EXPECT_EQ(CashierName(device), factory);
}

TEST(FiscalRegisterTest, TheSdCardKeepsEachFileAsItsBlocksWereWritten) {
  FiscalRegister device;
  const auto block = [&](int type, int number, const QByteArray& data, uint32_t password = 30) {
    return device.Execute(Hex("FF4E") + Pw(password) + static_cast<char>(type) +
                          static_cast<char>(number & 0xFF) + static_cast<char>(number >> 8) + data);
  };
  const QByteArray a(128, 'a'), b(128, 'b'), c(5, 'c');
  EXPECT_EQ(block(0, 0, a), Hex("FF4E00"));
  EXPECT_EQ(block(0, 2, b), Hex("FF4E33")) << "a block past the end leaves a gap";
  EXPECT_EQ(block(0, 1, c), Hex("FF4E00"));
  EXPECT_EQ(block(0, 1, b), Hex("FF4E00")) << "a block written again replaces itself";
  EXPECT_EQ(block(0, 2, c), Hex("FF4E00"));
  EXPECT_EQ(device.SdCardFile(0), a + b + c);
  EXPECT_EQ(block(1, 0, c), Hex("FF4E00"));
  EXPECT_EQ(device.SdCardFile(1), c);
  EXPECT_EQ(device.SdCardFile(0), a + b + c) << "each type is a file of its own";
  EXPECT_EQ(block(0, 0, b), Hex("FF4E00"));
  EXPECT_EQ(device.SdCardFile(0), b) << "block 0 begins the file anew";

  EXPECT_EQ(block(2, 0, a), Hex("FF4E33"));
  EXPECT_EQ(block(0, 1, a + "x"), Hex("FF4E33"));
  EXPECT_EQ(block(0, 1, a, 1), Hex("FF4E4F"));
  EXPECT_EQ(device.SdCardFile(0), b);
}

}  // namespace
}  // namespace tillon::stand

namespace tillon::stand {
namespace {

TEST(FiscalRegisterTest, KeepsTheUserFontAndWhatWasPrintedInIt) {
  FiscalRegister device;
  // Symbol 0x41, 12 dots wide and 2 lines high: two bytes a line.
  EXPECT_EQ(device.Execute(Hex("FE03 41 0C00 0200 A1B2C3D4")), Hex("FE00"));
  EXPECT_EQ(device.Execute(Hex("FE03 42 0C00 0200 A1B2C3")), Hex("FE33")) << "a line short";
  ASSERT_EQ(device.UserFont().size(), 1u);
  EXPECT_EQ(device.UserFont().at(0x41).dots, Hex("A1B2C3D4"));
  EXPECT_EQ(device.UserFont().at(0x41).width, 12);

  EXPECT_EQ(device.Execute(Hex("2F") + Pw() + Hex("02 09") + Hex("41004220")), Hex("2F001E"));
  ASSERT_EQ(device.FontLines().size(), 1u);
  EXPECT_EQ(device.FontLines()[0].font, 9);
  EXPECT_EQ(device.FontLines()[0].text, Hex("41004220")) << "every byte, a zero one too";
  EXPECT_EQ(device.Execute(Hex("29") + Pw() + Hex("02 03")), Hex("29001E"));
  EXPECT_THAT(device.Tape(), testing::ElementsAre(u"A"_s, QString(), QString(), QString()));
}

}  // namespace
}  // namespace tillon::stand
