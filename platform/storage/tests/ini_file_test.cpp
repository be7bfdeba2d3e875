/*
 * Checks how INI text is looked up, edited and written back. Parsing and encodings are tried on
 * bytes in memory, while edits go through a real file whose exact bytes are compared after Save.
 */
#include "platform/storage/ini_file.h"

#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

TEST(IniFile, ReadsByWindowsRules) {
  const IniFile ini = IniFile::FromBytes(
      "early=1\n [ Main ] note\n Name = \" a \" \nname=second\n;Off=1\nUrl=a=b ;c\nbare\n"
      "\xCF\xEE\xF0\xF2=12ab\nHex=0x1F\nWord=x\nMinus=-7\nEmpty=\n[main]\nLate=1");
  EXPECT_EQ(ini.Text(u"MAIN", u"NAME"), " a ");
  EXPECT_EQ(ini.Text(u"Main", u"Url"), "a=b ;c");
  // The first section of a name wins, so Late in the second [main] is not found.
  for (const QStringView key : {u"early", u";Off", u"bare", u"Late"}) EXPECT_FALSE(ini.Has(u"Main", key));
  const std::pair<QStringView, int> numbers[] = {
      {u"порт", 12}, {u"Hex", 31}, {u"Word", 0}, {u"Minus", -7}, {u"Empty", 5}};
  // 12ab gives its leading 12 and x gives 0; here only the empty value falls back to 5.
  for (const auto& [key, number] : numbers) EXPECT_EQ(ini.Integer(u"Main", key, 5), number);
  EXPECT_EQ(ini.StrictInteger(u"Main", u"Порт", 5), 5);
}

TEST(IniFile, SavingKeepsWhatWasNotChanged) {
  const QString path = TestPath("till.ini");
  ReplaceFile(path, "; top\r\n[A]\r\nPort =1\r\nGone=1\r\n\r\n; about B\r\n[B]\r\nx = 'y'\r\n");
  IniFile ini(path);
  ini.SetInteger(u"a", u"PORT", 2);
  // Unquoted, the leading space would be trimmed on reading.
  ini.SetText(u"a", u"New", u" я");
  ini.Remove(u"a", u"gone");
  ini.SetBool(u"C", u"On", true);
  // A line break would start another entry, so the call throws and Port stays 2.
  EXPECT_THROW(ini.SetText(u"A", u"Port", u"1\nAdmin=1"), Error);
  EXPECT_THROW(ini.SetText(u"A", u"Admin=1", u""), Error);
  ini.Save();
  EXPECT_EQ(ReadFile(path),
            "; top\r\n[A]\r\nPort =2\r\nNew=\" \xFF\"\r\n\r\n; about B\r\n[B]\r\nx = 'y'\r\n[C]\r\nOn=1\r\n");
}

TEST(IniFile, ByteOrderMarkChoosesTheEncoding) {
  // Both hold [A] and k=я, in UTF-8 and UTF-16LE.
  for (const QByteArray& bytes : {Hex("EFBBBF 5B 41 5D 0D 0A 6B 3D D18F 0D 0A"),
                                  Hex("FFFE 5B00 4100 5D00 0D00 0A00 6B00 3D00 4F04 0D00 0A00")}) {
    const IniFile ini = IniFile::FromBytes(bytes);
    EXPECT_EQ(ini.Text(u"A", u"k"), "я");
    EXPECT_EQ(ini.ToBytes(), bytes);
  }
}

}  // namespace
}  // namespace tillon
