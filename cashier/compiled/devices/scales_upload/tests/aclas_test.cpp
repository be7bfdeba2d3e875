// Aclas label scales: the goods file and the loader's daily log, and the driver's buffers.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"

namespace tillon::cashier {
namespace {

using scales_stand::AclasDriver;
using scales_stand::AclasLoader;
using scales_stand::LabelScale;
using testing::Contains;
using testing::ElementsAre;

// One simulated scale is reached in two ways. With Settings(true) the upload writes the goods
// file, loader_ reads it and writes the log, and the upload takes its outcome from that log. With
// Settings(false) the goods go through driver_. The loader runs only when a test installs
// LoaderRunsOnPause, so without that the log stays as the test left it.
class Aclas : public ScalesUploadTest {
 protected:
  Aclas() {
    QDir().mkpath(Path(u"log"_s));
    QDir().mkpath(Path(u"aclas"_s));
  }

  // Even with ВремяОжидания at 0 the upload makes one pause of 5000 before it gives up on the log,
  // and that pause is where the hooks act.
  Value Settings(bool autonomous, bool keep_waiting = false) {
    return Structure({{u"Наименование"_s, u"Весы 2"_s},
                      {u"РаботатьАвтономно"_s, autonomous},
                      {u"Разделитель"_s, u"\t"_s},
                      {u"ВремяОжидания"_s, 0},
                      {u"ОжиданиеЗагрузки"_s, keep_waiting},
                      {u"ПутьФайлаТоваров"_s, Path(u"aclas/plu.txt"_s)},
                      {u"ПутьКЛогФайлу"_s, Path(u"log"_s)},
                      {u"IPАдрес"_s, u"192.168.0.12"_s}});
  }
  // The loader serving this scale picks the goods file up during the first pause.
  void LoaderRunsOnPause(int pause = 1) {
    // The counter lives in the hook itself and goes on across uploads, so the loader runs once per
    // hook. A second upload in the same test finds whatever log the test has put there.
    stand_->AddWaitHook([this, pause, count = 0](int) mutable {
      if (++count == pause) loader_.Run();
    });
  }
  bool Upload(const Value& settings, const Value& data) {
    return рэв_загрузкавесовaclas_бул(Object(driver_), settings, data, error_);
  }
  // Day and month carry no leading zero: 5 March 2024 gives 5-3-2024.
  QString Log() const { return Path(u"log/5-3-2024.log"_s); }

  std::shared_ptr<LabelScale> scale_ = std::make_shared<LabelScale>(u"192.168.0.12"_s);
  std::shared_ptr<AclasDriver> driver_ = std::make_shared<AclasDriver>();
  // Built from scale_, which therefore has to be declared before it.
  AclasLoader loader_{scale_, Path(u"aclas/plu.txt"_s), u"\t"_s, Path(u"log"_s)};
  QString error_;
};

TEST_F(Aclas, TheGoodsFileIsLoadedAndItsOutcomeFoundInTheDaysLog) {
  LoaderRunsOnPause();
  // A later line of a file of the same name for another scale must not count.
  stand_->AddWaitHook([this](int) {
    // The added line differs from the loader's own in its address, 13 against 12 at the end, and
    // has Status=1. Matching by file name alone would turn this upload into a failure.
    ReplaceFile(
        Log(),
        Bytes(Log()) + ToAnsi(u"05.03.24 10:00:01 IP:192.168.0.13 Загрузка PLU Status=1 File:plu.txt\r\n"));
  });
  const Value goods =
      GoodsTable({{.код = 31,
                   .plu = 4,
                   .наименование = u" Сыр\t«Российский» "_s,  // the separator stays in its field
                   .цена = 689.5_cur,
                   .срокхранения = 30,
                   .тара = 0.005_cur,
                   .секция = 3},
                  {.код = 32, .plu = 5, .наименование = u"Йогурт"_s, .цена = 79_cur, .весовойтовар = false}});
  // A message is joined to its goods by code: 31 is the code, 2 the message number. The line break
  // in the text becomes two spaces, one for each of its characters.
  ASSERT_TRUE(Upload(Settings(true), Data(goods, Messages({{31, 2, u"Годен 30\r\nсуток"_s}})))) << error_;
  EXPECT_EQ(error_, u"");
  ASSERT_EQ(scale_->plus.size(), 2u);
  const auto& cheese = scale_->plus.at(4);
  EXPECT_EQ(cheese.at(u"name"_s), u"Сыр «Российский»"_s);
  EXPECT_EQ(cheese.at(u"price"_s), 689.5_cur);
  EXPECT_EQ(cheese.at(u"department"_s), 3);
  EXPECT_EQ(cheese.at(u"tare"_s), u"0,005"_s);
  EXPECT_EQ(cheese.at(u"shelf"_s), 30);
  EXPECT_EQ(cheese.at(u"message"_s), u"Годен 30  суток"_s);
  EXPECT_EQ(scale_->plus.at(5).at(u"unit"_s), 10);
  // Goods given no section go to department 1.
  EXPECT_EQ(scale_->plus.at(5).at(u"department"_s), 1);
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"Состояние: Проверка правильности загрузки.....", u"Пауза: 5000"));
}

TEST_F(Aclas, AScaleOffTheNetworkIsAFailureWithTheLoadersStatus) {
  scale_->reachable = false;
  LoaderRunsOnPause();
  // A row of defaults is code 1, PLU 1, "Товар" at a price of 100.
  EXPECT_FALSE(Upload(Settings(true), Data(GoodsTable({{}}))));
  EXPECT_EQ(error_, u"Ошибка при загрузке весов: Ошибка соединения с весами");
  EXPECT_TRUE(scale_->plus.empty());
  // The hook has already counted past its pause, so the loader does not overwrite this line during
  // the second upload.
  ReplaceFile(Log(), ToAnsi(u"05.03.24 10:00:06 IP:192.168.0.12 x Status=9 File:plu.txt\r\n"));
  EXPECT_FALSE(Upload(Settings(true), Data(GoodsTable({{}}))));
  // A status without a text of its own is reported as the rest of the log line after "Status=",
  // file name included.
  EXPECT_EQ(error_, u"Ошибка при загрузке весов: 9 File:plu.txt");
}

TEST_F(Aclas, ALogThatStaysSilentIsAskedAboutAndNeverTakenForLoaded) {
  // The line names the right scale and file and reports success, but it is a day old. Taking it
  // would pass off yesterday's load as today's.
  ReplaceFile(Log(), ToAnsi(u"04.03.24 18:00:00 IP:192.168.0.12 Загрузка PLU Status=0 File:plu.txt\r\n"));
  EXPECT_FALSE(Upload(Settings(true), Data(GoodsTable({{}}))));
  EXPECT_EQ(error_, u"В лог-файле пока нет информации о загрузке весов Весы 2");

  // Each silent check takes one answer from the queue: the first lets the wait go on, the second
  // ends it, hence two questions below.
  stand_->AnswerNext(u"Да"_s);
  stand_->AnswerNext(u"Нет"_s);
  EXPECT_FALSE(Upload(Settings(true, true), Data(GoodsTable({{}}))));
  EXPECT_THAT(
      stand_->Messages(),
      Contains(
          u"Вопрос: В лог-файле пока нет информации о загрузке весов Весы 2. Продолжить проверку загрузки?")
          .Times(2));
  EXPECT_THAT(stand_->Messages(), Contains(u"Состояние: Ожидаем обновление лог-файла"));

  // The cashier waits on, and the loader gets to the file at last.
  LoaderRunsOnPause(2);
  // One answer is enough: the first pause brings nothing, the question is answered with yes, and
  // the loader runs in the second pause.
  stand_->AnswerNext(u"Да"_s);
  error_.clear();
  EXPECT_TRUE(Upload(Settings(true, true), Data(GoodsTable({{.plu = 8}})))) << error_;
  EXPECT_TRUE(scale_->plus.contains(8));
}

TEST_F(Aclas, WithoutALogFolderTheUploadIsTakenOnTrustButSaysSo) {
  const Value settings = Settings(true);
  // A path of blanks counts as no path. Set changes the structure behind the const handle.
  settings.Set(u"ПутьКЛогФайлу", u" "_s);
  // True comes back together with a text in error_, so a filled error_ does not by itself mean
  // failure.
  EXPECT_TRUE(Upload(settings, Data(GoodsTable({{}}))));
  EXPECT_EQ(error_, u"Не задан путь к лог-файлу для весов Aclas");
  EXPECT_EQ(получитьимялогфайладлявесовaclas_стр(DateTime::Make(2024, 11, 25)), u"25-11-2024");
}

TEST_F(Aclas, TheDriverTakesLabelTextsAndGoodsAndItsRefusalIsAFailure) {
  driver_->AddScale(scale_);
  const Value goods = GoodsTable({{.код = 31, .plu = 4, .цена = 689.5_cur, .секция = 2}});
  ASSERT_TRUE(Upload(Settings(false), Data(goods, Messages({{31, 6, u"Годен 30 суток"_s}})))) << error_;
  EXPECT_THAT(scale_->messages.at(6), ElementsAre(u"Годен 30 суток"));
  // The goods carry just the message number; the text itself is stored in the scale's messages
  // under 6.
  EXPECT_EQ(scale_->plus.at(4).at(u"plu_message"_s), 6);
  EXPECT_EQ(scale_->plus.at(4).at(u"plu_dep"_s), 2);
  EXPECT_EQ(scale_->plus.at(4).at(u"plu_price"_s), 689.5_cur);

  EXPECT_TRUE(рэв_очисткавесовaclas(Object(driver_), Settings(false), error_));
  EXPECT_TRUE(scale_->plus.empty());
  scale_->reachable = false;
  EXPECT_FALSE(Upload(Settings(false), Data(goods, Messages({}))));
  EXPECT_EQ(error_, u"Ошибка весов:Весы 2 - Нет связи с весами 192.168.0.12");
  // error_ still holds the upload's text here, and clearing replaces it with its own around the
  // same driver reason.
  EXPECT_FALSE(рэв_очисткавесовaclas(Object(driver_), Settings(false), error_));
  EXPECT_EQ(error_, u"Весы Aclas:Весы 2 Не были очищены. Ошибка - Нет связи с весами 192.168.0.12");
}

}  // namespace
}  // namespace tillon::cashier
