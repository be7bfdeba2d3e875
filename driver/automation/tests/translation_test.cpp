// The module's texts in the language of a message catalogue.
#include "driver/automation/translation.h"
#include "driver/common/resources.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(Translation, ACatalogueGivesTheTextsItHoldsAndLeavesTheOthersAsWritten) {
  const QString folder = TestPath(u"locale"_s);
  MakeFolders(folder + u"/EN/LC_MESSAGES");
  // Four kinds of entry: the header with its empty msgid, a plain pair, a translation split over
  // two quoted lines, and one left empty.
  ReplaceFile(folder + u"/EN/LC_MESSAGES/Fiskora.po",
              QByteArray("# the driver's texts\n"
                         "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                         "msgid \"Ошибок нет\"\nmsgstr \"No errors\"\n\n"
                         "msgid \"Неверное значение свойства %s.\"\n"
                         "msgstr \"Invalid value \"\n\"of property %s.\"\n\n"
                         "msgid \"Бумага присутствует\"\nmsgstr \"\"\n"));
  SetCustomTranslationLanguage(u"EN"_s, folder);
  EXPECT_EQ(GetRes(u"Ошибок нет"), u"No errors");
  // The two quoted pieces join with nothing put between them, so the space comes from the end of
  // the first. The placeholder passes through untouched.
  EXPECT_EQ(GetRes(u"Неверное значение свойства %s."), u"Invalid value of property %s.");
  EXPECT_EQ(GetRes(u"Бумага присутствует"), u"Бумага присутствует");  // no translation given
  EXPECT_EQ(GetRes(u"Закрытая смена"), u"Закрытая смена");            // not in the catalogue

  // The EN lookup is still installed here. Choosing a language without a catalogue has to remove
  // it, or the English text would go on showing.
  SetCustomTranslationLanguage(u"RU"_s, folder);  // no catalogue: the texts as written
  EXPECT_EQ(GetRes(u"Ошибок нет"), u"Ошибок нет");
}

}  // namespace
}  // namespace tillon::driver
