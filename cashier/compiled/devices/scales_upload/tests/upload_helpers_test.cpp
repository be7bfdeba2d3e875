// The helpers that the scale kinds share, against the stand's configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/devices/scales_upload/upload_helpers.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// The stand is built by a member initialiser, so it exists before the constructor body connects to
// it. The destructor drops the connection while the stand is still alive, so the next test starts
// with none.
class UploadHelpers : public testing::Test {
 protected:
  UploadHelpers() { SetConnection(Value(stand_->Connection())); }
  ~UploadHelpers() override { SetConnection({}); }

  ManualClock clock_;
  std::shared_ptr<onec::Stand> stand_ =
      onec::Stand::FromJson(R"({"metadata": {"name": "Касса", "version": "5.1.7.19"}})");
};

TEST_F(UploadHelpers, NamesAreSplitAtBlanksAndCutHardWithoutThem) {
  // The first 28 characters end in a blank and "Т", and character 29 is "О", so the cut falls back
  // to the blank after 26 characters and the whole word "ТОВАРА" moves to the second line.
  EXPECT_THAT(scales::NameLines(Value(u"ОЧЕНЬ ДЛИННОЕ НАИМЕНОВАНИЕ ТОВАРА С ДОБАВКАМИ"_s), 28),
              ElementsAre(u"ОЧЕНЬ ДЛИННОЕ НАИМЕНОВАНИЕ", u"ТОВАРА С ДОБАВКАМИ"));
  const QString word = QString(40, u'Ж');
  EXPECT_THAT(scales::NameLines(Value(word), 28), ElementsAre(QString(28, u'Ж'), QString(12, u'Ж')));
  EXPECT_THAT(scales::NameLines(Value(QString()), 28), ElementsAre(u""));
  // The line break in the name separates pieces before any length is checked, so two short lines
  // come out although neither reaches 28 characters.
  EXPECT_THAT(scales::NameLines(Value(u"хлеб; батон\nмолоко"_s), 28, true),
              ElementsAre(u"ХЛЕБ, БАТОН", u"МОЛОКО"));
  // A cut just before a blank leaves the blank to the rest, which is trimmed as a later piece.
  EXPECT_THAT(scales::NameLines(Value(u"АБВГД ЕЖЗ"_s), 5), ElementsAre(u"АБВГД", u"ЕЖЗ"));
  const Value lines = рэв_сформироватьмассивнаименований_вар(Value(u"Сыр"_s), 28, false);
  EXPECT_EQ(lines.Call(u"Количество"), 1);
  EXPECT_EQ(lines.Call(u"Получить", 0), u"Сыр"_s);
}

TEST_F(UploadHelpers, FillingCutsOrPadsToTheLength) {
  EXPECT_EQ(рэв_дополнитьстрокусимволами_стр(u"12"_s, 6, u"0"_s, true), u"000012");
  // A text that is too long loses its end even when filling is on the left, so the first six of
  // seven digits stay.
  EXPECT_EQ(рэв_дополнитьстрокусимволами_стр(u"1234567"_s, 6, u"0"_s, true), u"123456");
  EXPECT_EQ(рэв_дополнитьстрокусимволами_стр(u"ab"_s, 4, u" "_s, false), u"ab  ");
  EXPECT_EQ(рэв_дополнитьстрокусимволами_стр(u"abcd"_s, 4, u" "_s, false), u"abcd");
}

TEST_F(UploadHelpers, AddressesCompareByTheirFourNumbers) {
  struct Case {
    QString log, scale;
    bool same;
  };
  // "7" has no dot, so its one part stands for all four comparisons and matches itself each time.
  // "10..0.5" fails at its empty second part.
  for (const Case& c : std::vector<Case>{{u" 10.0.0.5"_s, u"10.0.0. 5"_s, true},
                                         {u"192.168.001.010"_s, u"192.168.1.10"_s, true},
                                         {u"10.0.0.5"_s, u"10.0.0.6"_s, false},
                                         {u"10.0.x.5"_s, u"10.0.0.5"_s, false},
                                         {u"10..0.5"_s, u"10.0.0.5"_s, false},
                                         {u"7"_s, u"7"_s, true}}) {
    EXPECT_EQ(рэв_проверитьipадрес_бул(c.log, c.scale), c.same) << c.log << " " << c.scale;
  }
}

TEST_F(UploadHelpers, AMissingLogWithoutWaitingIsTriedTwiceAfterOnePause) {
  const Value document = NewObject(u"ТекстовыйДокумент");
  QString error = u"прежний"_s;
  // Nothing creates this file, so both tries fail. The earlier text in `error` shows that giving
  // up overwrites it.
  const QString path = TempFolder() + u"/none.log";
  EXPECT_FALSE(рэв_чтениелогфайлавесов_бул(document, path, u"Весы 1"_s, 3, false, error));
  EXPECT_EQ(error, u"Файл загрузки товаров \"" + path + u"\" Не прочитан.");
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Пауза: 3000"));
}

TEST_F(UploadHelpers, TheCashierDecidesHowLongToWaitForALog) {
  const Value document = NewObject(u"ТекстовыйДокумент");
  const QString path = TempFolder() + u"/later.log";
  int pauses = 0;
  stand_->AddWaitHook([&](int) {
    // The file appears only during the second pause. The read before any pause and the one after
    // the first pause fail, the cashier answers yes once, and the third read succeeds.
    if (++pauses == 2) ReplaceFile(path, ToAnsi(u"22.03.24 10:00:00 готово\r\n"));
  });
  stand_->AnswerNext(u"Да"_s);
  QString error;
  ASSERT_TRUE(рэв_чтениелогфайлавесов_бул(document, path, u"Весы 1"_s, 1, true, error));
  EXPECT_EQ(document.Call(u"ПолучитьТекст"), u"22.03.24 10:00:00 готово"_s);
  EXPECT_EQ(error, u"");
  const QString question =
      u"Вопрос: Файл загрузки товаров \"" + path + u"\" Не прочитан\nПродолжить ожидание загрузки?";
  EXPECT_EQ(stand_->Messages().count(question), 1);

  // With the log gone again, one "Нет" ends the waiting, and this time the error names the scale
  // as well as the path.
  QFile::remove(path);
  stand_->AnswerNext(u"Нет"_s);
  EXPECT_FALSE(рэв_чтениелогфайлавесов_бул(document, path, u"Весы 1"_s, 1, true, error));
  EXPECT_EQ(error, u"Файл загрузки товаров \"" + path + u"\" для весов Весы 1 Не прочитан");
}

}  // namespace
}  // namespace tillon::cashier
