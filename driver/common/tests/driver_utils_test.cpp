#include "driver/common/driver_utils.h"

#include "driver/common/disp_items.h"
#include "driver/common/language.h"
#include "driver/common/module_files.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(DriverUtils, TimeOutBytesCoverTheRegistersRanges) {
  const std::pair<uint8_t, uint32_t> cases[] = {
      {0, 0}, {150, 150}, {151, 300}, {249, 15000}, {250, 30000}, {255, 105000},
  };
  for (const auto& [byte, timeout] : cases) {
    EXPECT_EQ(ByteToTimeout(byte), timeout) << int{byte};
    EXPECT_EQ(TimeoutToByte(timeout), byte) << timeout;
  }
  EXPECT_EQ(TimeoutToByte(15000), 249);
  EXPECT_EQ(TimeoutToByte(105000), 255);
  EXPECT_EQ(TimeoutToByte(374), 151);      // 2.49 steps
  EXPECT_EQ(TimeoutToByte(375), 152);      // 2.5 steps, half up
  EXPECT_EQ(TimeoutToByte(200000), 0x40);  // out of range: its low byte
}

TEST(DriverUtils, ModelsFromTheDeviceMetrics) {
  EXPECT_EQ(MetricsToModel(0, 0, 0, 4, 1), dmLumar4);
  EXPECT_EQ(MetricsToModel(0, 0, 0, 3, 1), dmLumar3);
  EXPECT_EQ(MetricsToModel(0, 0, 0, 4, 2), dmLumar3);
  EXPECT_EQ(MetricsToModel(11, 0, 0, 0, 0), dmEbrovan2);
  EXPECT_EQ(MetricsToModel(252, 0, 0, 0, 0), dmKelda);
  EXPECT_EQ(MetricsToModel(13, 0, 0, 0, 0), dmUnknown);
  EXPECT_EQ(MetricsToModel(0, 5, 0, 0, 0), dmIsmer);
  EXPECT_EQ(MetricsToModel(1, 5, 0, 0, 0), dmUnknown);
  EXPECT_EQ(MetricsToModel(1, 0, 1, 0, 0), dmUnknown);
  EXPECT_EQ(ModelToDataSize(7), 40);
  EXPECT_EQ(ModelToDataSize(26), 24);
  EXPECT_EQ(ModelToDataSize(28), 26);
}

TEST(DriverUtils, TextsAndBytes) {
  EXPECT_EQ(Trim2(u" \tКасса 1\r\n"), u"Касса 1");
  EXPECT_EQ(Trim2(u" ab\0cd "_s), u"ab");
  EXPECT_EQ(GetTableName(u"НАЛОГОВЫЕ СТАВКИ"), u"Налоговые ставки");
  EXPECT_EQ(GetTableName(u""), u"");
  EXPECT_EQ(TimeToStr1C(DateTime::MakeTime(9, 5, 7)), u"09:05:07");
  EXPECT_EQ(GetStr2("abc", 5), QByteArray("abc\0\0", 5));
  EXPECT_EQ(GetStr2("abc", 2), "ab");
  const TECRDate date = Str2EcrDate(Hex("00 1d 02 18"), 2);
  EXPECT_EQ(date.Day, 29);
  EXPECT_EQ(date.Month, 2);
  EXPECT_EQ(date.Year, 24);
  EXPECT_FALSE(GetCompName().isEmpty());
}

TEST(DriverUtils, TcpPortBytesKeepOnlyTheirNibbles) {
  EXPECT_EQ(DecodeTCPPort(0x1F), 4096u + 48u + 15u);
  EXPECT_EQ(EncodeTCPPort(7778), 0x12);  // 0x1E62: bits 12 to 15 are 1, bits 0 to 3 are 2
  EXPECT_EQ(DecodeTCPPort(EncodeTCPPort(4096 + 48 + 5)), 4096u + 48u + 5u);
  EXPECT_NE(DecodeTCPPort(EncodeTCPPort(7778)), 7778u);
}

TEST(DriverUtils, AnInvalidPropertyNamesItself) {
  try {
    InvalidProp(u"ErrorCode");
    FAIL();
  } catch (const EDriverError& error) {
    EXPECT_EQ(error.ErrorCode(), -9);
    EXPECT_EQ(error.WideMessage(), u"Неверное значение свойства ErrorCode.");
  }
  struct Driver {
    QString ResultCodeDescription() const { return u"Нет бумаги"_s; }
  };
  EXPECT_NO_THROW(DrvCheck(Driver(), 0));
  EXPECT_EQ(RaisedText([] { DrvCheck(Driver(), 0x6B); }), u"Нет бумаги");
}

TEST(DriverUtils, TableWindowsKeepTheirPlace) {
  const TWindowPlace place{10, 20, 640, 480};
  EXPECT_FALSE(ReadTableWindowParams(3, RegistryRoot::kCurrentUser));
  SaveTableWindowParams(3, place, RegistryRoot::kCurrentUser);
  EXPECT_EQ(ReadTableWindowParams(3, RegistryRoot::kCurrentUser), place);
  EXPECT_FALSE(ReadTableWindowParams(4, RegistryRoot::kCurrentUser));
  EXPECT_FALSE(ReadTableWindowParams(3, RegistryRoot::kLocalMachine));
  const std::optional<RegistryKey> key =
      ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\Fiskora\\TableParams");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Integer(u"Table3.Heigth"), 480);
  NTDeleteRegKey(u"\\SOFTWARE\\KorvelT\\Fiskora", RegistryRoot::kCurrentUser);
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kCurrentUser, u"SOFTWARE\\KorvelT\\Fiskora"));
  EXPECT_NO_THROW(NTDeleteRegKey(u"\\SOFTWARE\\Nothing", RegistryRoot::kCurrentUser));
}

TEST(DriverUtils, FilesAndTheModule) {
  const QString path = TestPath(u"data.bin"_s);
  WriteAppendFileData(path, "x");
  EXPECT_FALSE(FileExists(path));
  WriteFileData(path, "ab");
  WriteAppendFileData(path, "c");
  EXPECT_EQ(ReadFileData(path, 3), "abc");
  EXPECT_ANY_THROW(ReadFileData(path, 2)) << "more than the bound";
  WriteFileData(path, "");
  EXPECT_EQ(ReadFileData(path, 3), "");
  EXPECT_ANY_THROW(ReadFileData(TestPath(u"missing"_s), 3));
  EXPECT_TRUE(GetModulePath().endsWith(u"/tests/"));
  EXPECT_EQ(GetFileVersionInfo(TestPath(u"missing.so"_s)), TVersionInfo());
  EXPECT_EQ(GetFileVersionInfoStr(), u"0.0.0.0");  // a test program carries no version
}

TEST(DriverUtils, DispatchItemsAreFoundByEitherName) {
  TDispItems items;
  items.Add({.MemId = 0x53, .EngName = u"Sale"_s, .RusName = u"Продажа"_s});
  items.Add({.MemId = 0xC0, .EngName = u"Price"_s, .RusName = u"Цена"_s, .IsReadable = true});
  EXPECT_EQ(items.ItemByName(u"пРОДАЖА")->MemId, 0x53);
  EXPECT_EQ(items.ItemByName(u"PRICE")->MemId, 0xC0);
  EXPECT_EQ(items.ItemByEngName(u"Цена"), nullptr);
  EXPECT_EQ(items.ItemByID(0xC0)->EngName, u"Price");
  EXPECT_EQ(items.ItemByID(1), nullptr);
}

TEST(Language, AnUnknownLanguageReadsAsRussian) {
  ReplaceFile(GetLanguageParamsFileName(), "[Locale]\r\nLang=DE\r\n");
  EXPECT_EQ(GetLanguage(), u"RU");
  SetLanguage(u"EN"_s);
  EXPECT_EQ(IniFile(GetLanguageParamsFileName()).Text(u"Locale", u"Lang"), u"EN");
  EXPECT_EQ(GetLanguage(), u"RU");  // from the next start on
}

TEST(Language, ATranslationLearnsTextsItDoesNotKnow) {
  const QString folder = TestPath(u"Languages"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/DevMessages.rus", "\xcf\xd0\xc8\xc2\xc5\xd2\r\nTWO\r\nTHREE\r\n");
  ReplaceFile(folder + u"/DevMessages.eng", "HELLO\r\n");
  TTranslation translation(TestPath());
  translation.Load();
  EXPECT_EQ(translation.Translate(u"  привет "), u"HELLO");
  EXPECT_EQ(translation.Translate(u" Касса 2 "), u"Касса 2");
  EXPECT_EQ(translation.Translate(u"касса 2"), u"Касса 2");
  EXPECT_EQ(translation.Translate(u"three"), u"THREE");
  TTranslation reloaded(TestPath());
  reloaded.Load();
  EXPECT_EQ(reloaded.SourceLines(), (QStringList{u"ПРИВЕТ"_s, u"TWO"_s, u"THREE"_s, u"Касса 2"_s}));
  EXPECT_EQ(reloaded.TranslatedLines(), (QStringList{u"HELLO"_s, u"TWO"_s, u"THREE"_s, u"Касса 2"_s}));
  TTranslation missing(TestPath(u"nowhere"_s));
  EXPECT_NO_THROW(missing.Load());
  EXPECT_TRUE(missing.SourceLines().isEmpty());
}

}  // namespace
}  // namespace tillon::driver
