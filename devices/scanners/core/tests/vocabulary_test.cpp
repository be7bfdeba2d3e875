#include "devices/scanners/core/vocabulary.h"

#include "devices/scanners/core/comm.h"

#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

TEST(ScannerVocabulary, FlagNotationDecodesUpToTheFirstBadNumber) {
  const struct {
    QStringView text;
    QString characters;
  } cases[] = {
      {u"#$3F", u"?"_s},
      {u"#59", u";"_s},
      {u"#13#10", u"\r\n"_s},
      {u"#$25", u"%"_s},
      {u"#13##10", u"\r"_s},
      {u"#", {}},
      {u"", {}},
      {u"#300", {}},
      {u"A#13", {}},
      {u"#2#x#3", u"\x02"_s},
      {u"#$0d#$0A", u"\r\n"_s},
  };
  for (const auto& row : cases) EXPECT_EQ(FlagTextToBin(row.text), row.characters) << row.text;
}

TEST(ScannerVocabulary, EveryByteSurvivesEncodingAndDecoding) {
  QString all;
  for (int code = 0; code < 256; ++code) all += QChar(code);
  EXPECT_EQ(BinToFlagText(u"\r"), u"#$0D");
  EXPECT_EQ(FlagTextToBin(BinToFlagText(all)), all);
  EXPECT_EQ(DecodeFlagCodes(u"AB#013C"), u"AB\rC");
  EXPECT_EQ(ControlCharsToText(u"12\r\n"), u"12#0D#0A");
}

TEST(ScannerVocabulary, ModelsAndLineCodesMapBothWays) {
  EXPECT_EQ(ModelOfCode(7), TModel::mScaner);
  EXPECT_EQ(ModelOfCode(32), TModel::mKeyReader);
  EXPECT_EQ(ModelCode(TModel::mTCPIPKorvel600), 9);
  // The card readers' names begin with a Latin C.
  EXPECT_EQ(ModelInfo(TModel::mMSR).name.front(), u'C');
  EXPECT_EQ(ModelInfo(TModel::mKeyboardOutputKey).message, u"Отпускание клавиши");
  EXPECT_EQ(BaudRateOfCode(8), 110);
  EXPECT_EQ(BaudRateOfCode(7), 9600);
  EXPECT_EQ(CodeOfBaudRate(256000), 21);
  EXPECT_EQ(FlagOfCode(9), TStartStopFlag::flCR);
  EXPECT_EQ(ResultText(-9), u"Логическое устройство не найдено");
  EXPECT_EQ(ResultText(-10), QString());
}

TEST(ScannerVocabulary, ExtractingADelimitedPartCutsItOut) {
  QString text = u"x%B123?y"_s;
  EXPECT_EQ(ExtractDelimited(text, u"%", u"?", false), u"B123");
  EXPECT_EQ(text, u"xy");
  text = u"x%B123?y"_s;
  EXPECT_EQ(ExtractDelimited(text, u"%", u"?", true), u"%B123?");
  text = u"x%B123y"_s;
  EXPECT_EQ(ExtractDelimited(text, u"%", u"?", true), QString());
  EXPECT_EQ(text, u"x%B123y");
  EXPECT_EQ(JoinTracks(u"a", u"b", u"c", true, false, true), u"ac");
}

TEST(ScannerVocabulary, TheLineFlagsWordFollowsFlowControlAndLines) {
  EXPECT_EQ(ControlFlags(TFlowControl::fcNone, 1, 0), 0x11u);
  EXPECT_EQ(ControlFlags(TFlowControl::fcCTS, 1, 1), 0x3015u);
  EXPECT_EQ(ControlFlags(TFlowControl::fcSoftware, 0, 0), 0x301u);
  // A test program carries no version of its own.
  EXPECT_EQ(GetFileVersionText(), u"0.0.0.0");
}

}  // namespace
}  // namespace tillon::scanners
