#include <QFile>

#include "payments/kit/module_text.h"
#include "payments/modules/dualpay/control_pay.h"
#include "payments/modules/dualpay/tests/dualpay_fixture.h"
#include "platform/storage/folders.h"

namespace tillon::dualpay {
namespace {

const QByteArray kDefaultSettings =
    "[PARAMETRS]\r\n\r\nnCom=1\r\nBaudRate=19200\r\nByteSize=8\r\nParity=0\r\nStopBits=0\r\nFlowCtrl=2\r\n"
    "CurrencyCode=810\r\nTerminalID=;1-00000001;\r\nCardEntryMode=2\r\nWidth=36\r\nFromXml=0\r\nRebuildCheck=1\r\n"
    "UseOnlyRefund=0\r\nUseQRCode=0\r\n";

TEST_F(DualpayTest, WithoutInitOnlyTheVersionIsGivenAndOperationsAnswer14) {
  TInfo info{};
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 12);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[1], 0);        // stored as 32 bits
  EXPECT_EQ(reinterpret_cast<uintptr_t>(info.Name) & 0xFF, 0x5A);  // untouched
  for (PayFunction* operation : {pay_, close_day_, print_report_, print_check_copy_}) {
    const PayAnswer answer = Call(operation, {.amount = 100});
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.error, 14);
    EXPECT_EQ(answer.error_message, std::nullopt);
    EXPECT_EQ(answer.auth_code, std::nullopt);
  }
  EXPECT_EQ(show_properties_(), 0);
  EXPECT_FALSE(FileExists(ModuleDataPath(Folder(), u"InpasDualConnectorProperty.ini")));
}

TEST_F(DualpayTest, InitWritesMissingSettingsAndGetInfoDescribesTheModule) {
  Start();
  EXPECT_EQ(ReadFile(ModuleDataPath(Folder(), u"InpasDualConnectorProperty.ini")), kDefaultSettings);
  TInfo info{};
  ASSERT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 12);
  EXPECT_STREQ(info.Name, "INPAS DualConnector");
  EXPECT_STREQ(info.TerminalID, "");
  EXPECT_STREQ(info.NumberOfPoint, "");
  const auto* block = static_cast<const TAddInfo12*>(info.AddInfo);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->ReadCardOnCash, 1);
  EXPECT_EQ(block->MultiAuth, 1);
  EXPECT_EQ(block->ReadPhoneNumberOnCash, 0);
  EXPECT_EQ(block->ReadServiceProviderOnCash, 0);
  EXPECT_EQ(block->MultiCloseDay, 1);
  EXPECT_EQ(block->PrePay, 0);
  EXPECT_EQ(block->QRPresented, 0);

  // The manager keeps the block's address past Done and reads it again.
  EXPECT_EQ(done_(), 1);
  EXPECT_EQ(block->MultiAuth, 1);
  EXPECT_STREQ(info.Name, "INPAS DualConnector");
  EXPECT_EQ(Pay({.amount = 100}).error, 14);
}

TEST_F(DualpayTest, InitTakesTheFolderOfThePathOrAFolderAsItIs) {
  for (const QString& path : {TestPath("a/Dualpay.so"), TestPath("b/")}) {
    MakeFolders(TestPath("a"));
    MakeFolders(TestPath("b"));
    TErrorStruct error{};
    ASSERT_EQ(init_(Ansi(path).constData(), &error), 1);
    EXPECT_TRUE(
        FileExists(ModuleDataPath(path.left(path.lastIndexOf(u'/') + 1), u"InpasDualConnectorProperty.ini")))
        << path;
    done_();
  }
}

TEST_F(DualpayTest, SettingsFileKeepsDefaultsForWhatItLacks) {
  for (const auto& [file, read_card_on_cash, qr] : std::vector<std::tuple<QByteArray, int, int>>{
           {"Width=48\n", 1, 0},
           {"[PARAMETRS]\r\n\r\nCardEntryMode=3\r\nUseQRCode=1\r\n", 0, 1},
           {"CardEntryMode=three\r\n", 1, 0}}) {
    Start(file);
    TInfo info{};
    get_info_(&info);
    const auto* block = static_cast<const TAddInfo12*>(info.AddInfo);
    EXPECT_EQ(block->ReadCardOnCash, read_card_on_cash) << file.toStdString();
    EXPECT_EQ(block->QRPresented, qr) << file.toStdString();
    EXPECT_EQ(ReadFile(ModuleDataPath(Folder(), u"InpasDualConnectorProperty.ini")),
              file);  // an existing file stays
    done_();
  }
  CControlProperties properties;
  ReplaceFile(TestPath("a.ini"), "Width=48\nTerminalID=00000001\r\nCurrencyCode=6430000000000\n");
  properties.Load(TestPath("a.ini"));
  CControlProperties expected;
  expected.Width = 48;
  expected.TerminalID.clear();  // a list without ";" is no list
  expected.CurrencyCode = u"643000000"_s;
  EXPECT_EQ(properties, expected);
}

// Settings that are there but cannot be read are not replaced with the defaults, which would send
// payments to another terminal: Init fails with the reason. The memory of a process reads back as
// an input-output error, for root too.
TEST_F(DualpayTest, SettingsThatCannotBeReadFailInitAndAreLeftAsTheyAre) {
  const QString settings = Folder() + u"InpasDualConnectorProperty.ini"_s;
  MakeFolders(Folder());
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, settings));
  TErrorStruct error{};
  EXPECT_EQ(init_(Ansi(Folder() + u"Dualpay.so"_s).constData(), &error), 0);
  EXPECT_EQ(error.Error, kModuleFailure);
  ASSERT_NE(error.ErrorMsg, nullptr);
  const QString text = payments::ModuleBytesToText(error.ErrorMsg);
  EXPECT_TRUE(text.startsWith(u"Не удалось прочитать настройки: "_s)) << text.toStdString();
  EXPECT_THAT(text, HasText(settings));
  EXPECT_EQ(QFile::symLinkTarget(settings), u"/proc/self/mem");
}

TEST(DualpayTextTest, ConvertsAsTheConnectorExpects) {
  for (const auto& [byte, unit] : std::vector<std::pair<uint8_t, char16_t>>{{0x41, u'A'},
                                                                            {0xC1, u'Б'},
                                                                            {0xC0, u'А'},
                                                                            {0xFF, u'я'},
                                                                            {0xA8, u'Ё'},
                                                                            {0xB8, u'ё'},
                                                                            {0xB9, u'№'}}) {
    const QByteArray bytes(1, static_cast<char>(byte));
    EXPECT_EQ(payments::ModuleBytesToText(bytes), QString(QChar(unit))) << int(byte);
    EXPECT_EQ(payments::TextToModuleBytes(QString(QChar(unit))), bytes) << int(byte);
  }
  EXPECT_EQ(payments::TextToModuleBytes(u"\u00A0"), "\xA0");  // below Ё: the low byte
  // Above 0x7F only the Russian letters, Ё, ё and № go there and back.
  EXPECT_EQ(payments::ModuleBytesToText("\x80"), QString(QChar(0x3D0)));
  EXPECT_EQ(payments::TextToModuleBytes(QString(QChar(0x3D0))), "\xD0");
}

TEST(DualpayTerminalListTest, FindsIdsByNumberAndListsThemInOrder) {
  CControlProperties properties;
  properties.TerminalID = u";1-T1;12-T12;3-;4-T4"_s;
  EXPECT_EQ(properties.FindTerminalId(12), u"T12"_s);
  EXPECT_EQ(properties.FindTerminalId(1), u"T1"_s);
  EXPECT_EQ(properties.FindTerminalId(2), std::nullopt);
  EXPECT_EQ(properties.FindTerminalId(3), std::nullopt);  // empty id
  EXPECT_EQ(properties.FindTerminalId(4), std::nullopt);  // no ";" after it
  EXPECT_EQ(properties.GetTerminalList(), (QStringList{u"T1"_s, u"T12"_s, u""_s}));
  properties.TerminalID = u";"_s;
  EXPECT_TRUE(properties.GetTerminalList().isEmpty());
  properties.TerminalID = u";ONLY;"_s;
  EXPECT_EQ(properties.GetTerminalList(), QStringList{u"ONLY"_s});
}

TEST(DualpayQrTest, WrapsTheCodeInBerLengths) {
  EXPECT_EQ(CControlPay::QrData("abc"), "f605d103616263");
  EXPECT_TRUE(CControlPay::QrData(QByteArray(130, 'a')).startsWith("f68185d18182"));
  EXPECT_TRUE(CControlPay::QrData(QByteArray(300, 'a')).startsWith("f6820130d182012c"));
}

}  // namespace
}  // namespace tillon::dualpay
