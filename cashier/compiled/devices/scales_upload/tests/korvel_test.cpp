// The maker's own label scales: files for its loader, and its driver with broadcast.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"

namespace tillon::cashier {
namespace {

using scales_stand::KorvelDriver;
using scales_stand::LabelScale;
using testing::ElementsAre;

// As with Aclas, Settings(true) writes files that LoadKorvelFiles reads back, and Settings(false)
// goes through driver_, which can also pass the goods on to the scales of a broadcast table. The
// type name given to Upload picks the model, and with it the line format and the size of the
// blocks.
class Korvel : public ScalesUploadTest {
 protected:
  // Both routes read the same structure: separator and paths serve the files, logical number and
  // password the driver. The default empty broadcast means a single scale.
  Value Settings(bool autonomous, const Value& broadcast = Value()) {
    return Structure({{u"Наименование"_s, u"Весы в гастрономии"_s},
                      {u"РаботатьАвтономно"_s, autonomous},
                      {u"Разделитель"_s, u";"_s},
                      {u"ПутьФайлаТоваров"_s, Path(u"goods.txt"_s)},
                      {u"ПутьФайлаСообщений"_s, Path(u"messages.txt"_s)},
                      {u"ЛогическийНомер"_s, 1},
                      {u"Пароль"_s, 30},
                      {u"КоличествоPLU"_s, 1800},
                      {u"ТаблицаВесовДляШироковещательнойЗагрузки"_s, broadcast}});
  }
  bool Upload(const QString& type, const Value& settings, const Value& data) {
    return рэв_загрузкавесовкорвелпринт_бул(type, Object(driver_), settings, data, error_);
  }

  std::shared_ptr<LabelScale> scale_ = std::make_shared<LabelScale>(u"10.0.0.1"_s, 1800);
  std::shared_ptr<KorvelDriver> driver_ = std::make_shared<KorvelDriver>();
  QString error_;
};

TEST_F(Korvel, AutonomousModel3AppendsGoodsLinesThatItsLoaderReads) {
  // A line left by an earlier upload. The goods file is added to, not replaced, so this one must
  // survive in front of the new ones.
  ReplaceFile(Path(u"goods.txt"_s), ToAnsi(u"5;Прежний;;1,5;0;0;0;5;0;0;;01.01.01;0;\r\n"));
  // The name has blanks in front and holds the separator. It is split between words: "Колбаса
  // докторская высшего" has 26 characters, and the next word would bring it to 32.
  const Value goods =
      GoodsTable({{.код = 201,
                   .plu = 42,
                   .наименование = u"  Колбаса докторская высшего сорта ГОСТ; в оболочке"_s,
                   .цена = 459.9_cur,
                   .срокхранения = 15,
                   .тара = 0.012_cur,
                   .печатьростест = true,
                   .номерзнакаростеста = 3,
                   .кодростеста = u"РОСС RU; АЯ12"_s,
                   .датареализации = DateTime::Make(2024, 3, 20),
                   .датапроизводства = DateTime::Make(2024, 3, 5)},
                  {.код = 202, .plu = 43, .наименование = u"Хлеб"_s, .цена = 45_cur, .весовойтовар = false}});
  const Value messages = Messages({{201, 7, u"Хранить при температуре от 0 до +6"_s}});
  ASSERT_TRUE(Upload(u"ВесыКорвелПринт3"_s, Settings(true), Data(goods, messages))) << error_;

  // The configuration's format writes the decimal comma itself, so the tare's "." to ", " finds
  // nothing to change.
  const QByteArray bytes = Bytes(Path(u"goods.txt"_s));
  // The separator inside a name or code becomes a comma. With a production date the line has 17
  // fields, the last four being three zeros and the date; without one it ends after the 13th. An
  // unset sale date is written as 01.01.01.
  EXPECT_EQ(
      bytes,
      ToAnsi(u"5;Прежний;;1,5;0;0;0;5;0;0;;01.01.01;0;\r\n"
             "42;Колбаса докторская высшего;сорта ГОСТ, в оболочке;459,9;15;0,012;0;201;7;3;РОСС RU, АЯ12;"
             "20.03.24;0;0;0;0;05.03.24;\r\n"
             "43;Хлеб;;45;0;0;0;202;0;0;;01.01.01;1;\r\n"));
  // A message line is the number and 30 text fields, each followed by a separator. One line of
  // text therefore leaves 29 empty fields, and 30 separators stand after it.
  EXPECT_EQ(AnsiText(Path(u"messages.txt"_s)),
            u"7;Хранить при температуре от 0 до +6" + QString(30, u';') + u"\r\n");
  // The last argument tells the reader which line format to expect: true for ВесыКорвелПринт3,
  // false for ВесыКорвелПринт2.
  scales_stand::LoadKorvelFiles(*scale_, Path(u"goods.txt"_s), Path(u"messages.txt"_s), u";"_s, true);
  // The earlier line and the two new ones.
  ASSERT_EQ(scale_->plus.size(), 3u);
  const auto& sausage = scale_->plus.at(42);
  EXPECT_EQ(sausage.at(u"price"_s), 459.9_cur);
  EXPECT_EQ(sausage.at(u"code"_s), 201);
  EXPECT_EQ(sausage.at(u"message"_s), 7);
  EXPECT_EQ(sausage.at(u"produced"_s), u"05.03.24"_s);
  EXPECT_EQ(scale_->plus.at(43).at(u"kind"_s), 1);
  EXPECT_THAT(scale_->messages.at(7), ElementsAre(u"Хранить при температуре от 0 до +6"));
}

TEST_F(Korvel, AutonomousMessagesHoldThirtyLinesAndAnEmptySeparatorIsRefused) {
  QString text;
  // Forty lines against room for thirty: the last ten are to be dropped without failing the
  // upload.
  for (int i = 1; i <= 40; ++i) text += Format(u"Строка %d\n", i);
  const Value messages = Messages({{1, 5, text}});
  ASSERT_TRUE(Upload(u"ВесыКорвелПринт2"_s, Settings(true), Data(Value(), messages))) << error_;
  const QString line = AnsiText(Path(u"messages.txt"_s));
  EXPECT_TRUE(line.startsWith(u"5;Строка 1;Строка 2;")) << line;
  EXPECT_TRUE(line.endsWith(u";Строка 30;\r\n")) << line;
  // One separator after the number and one after each of the 30 lines.
  EXPECT_EQ(line.count(u';'), 31);
  EXPECT_FALSE(QFile::exists(Path(u"goods.txt"_s))) << "no goods table, no goods file";

  const Value settings = Settings(true);
  settings.Set(u"Разделитель", QString());
  EXPECT_FALSE(Upload(u"ВесыКорвелПринт2"_s, settings, Data(Value())));
  EXPECT_EQ(error_, u"У весов \"Весы в гастрономии\" Не указан разделитель.");

  // The folder can take this name only because the uploads above made no goods file.
  QDir().mkpath(Path(u"goods.txt"_s));  // a file that the loader holds cannot be read
  EXPECT_FALSE(Upload(u"ВесыКорвелПринт2"_s, Settings(true), Data(GoodsTable({{}}))));
  EXPECT_EQ(error_,
            u"Файл для весов \"Весы в гастрономии\" заблокирован, попробуйте выполнить загрузку позднее.");
}

TEST_F(Korvel, Model3ThroughTheDriverGoesInBlocksOfSixAndReachesTheBroadcastScales) {
  const auto second = std::make_shared<LabelScale>(u"10.0.0.2"_s);
  const auto third = std::make_shared<LabelScale>(u"10.0.0.3"_s);
  driver_->AddDevice(1, scale_, 30);
  driver_->AddDevice(2, second, 31);
  driver_->AddDevice(3, third, 32);
  // Device 3 is registered but cannot be connected, which must stop the upload before any scale
  // gets goods.
  third->reachable = false;
  const Value broadcast = Table({u"ЛогическийНомер"_s, u"Пароль"_s});
  for (const int number : {2, 3}) {
    const Value row = broadcast.Call(u"Добавить");
    row.Set(u"ЛогическийНомер", number);
    // Gives passwords 31 and 32, the ones devices 2 and 3 were registered with.
    row.Set(u"Пароль", 29 + number);
  }
  std::vector<Goods> rows;
  for (int i = 1; i <= 13; ++i)
    rows.push_back({.код = 100 + i, .plu = i, .наименование = Format(u"Товар %d", i)});
  // Only the first item has a production date, so the others show what is sent when there is none.
  rows[0].датапроизводства = DateTime::Make(2024, 3, 1);
  const Value settings = Settings(false, broadcast);
  const Value data = Data(GoodsTable(rows));
  EXPECT_FALSE(Upload(u"ВесыКорвелПринт3"_s, settings, data)) << "device 3 cannot be connected";
  EXPECT_EQ(error_, u"Ошибка весов, логическое устройство №3 - Нет связи с весами");
  // The scale of the settings could be reached and still got nothing: all the broadcast scales are
  // connected before the first block goes out.
  EXPECT_TRUE(scale_->plus.empty());

  third->reachable = true;
  error_.clear();
  ASSERT_TRUE(Upload(u"ВесыКорвелПринт3"_s, settings, data)) << error_;
  for (const auto& scale : {scale_, second, third})
    EXPECT_EQ(scale->plus.size(), 13u) << scale->address.toStdString();
  EXPECT_EQ(scale_->plus.at(1).at(u"manufactureddate"_s), DateTime::Make(2024, 3, 1));
  // An item without a production date gets the empty date, 1 January of year 1.
  EXPECT_EQ(scale_->plus.at(2).at(u"manufactureddate"_s), DateTime::Make(1, 1, 1));
  EXPECT_EQ(scale_->plus.at(13).at(u"namefirst"_s), u"Товар 13"_s);
  // Thirteen goods make 6 + 6 + 1, so three blocks. The closing short block needs its own sending,
  // or item 13 would be lost.
  EXPECT_EQ(driver_->BroadcastCounts(2), std::pair(3, 3)) << "blocks after rows 6 and 12 and one for row 13";
}

TEST_F(Korvel, AScaleThatMissesBroadcastBlocksIsReportedButTheUploadStands) {
  const auto second = std::make_shared<LabelScale>(u"10.0.0.2"_s);
  // This scale can be connected but takes no goods. Unlike an unreachable one, it does not stop
  // the upload for the others.
  second->accepts = false;
  driver_->AddDevice(1, scale_, 30);
  driver_->AddDevice(2, second, 31);
  const Value broadcast = Table({u"ЛогическийНомер"_s, u"Пароль"_s});
  const Value row = broadcast.Call(u"Добавить");
  row.Set(u"ЛогическийНомер", 2);
  row.Set(u"Пароль", 31);
  // The messages follow the broadcast's end: they belong to the scale of the settings, and the
  // warning outlives their checks.
  EXPECT_TRUE(Upload(
      u"ВесыКорвелПринт2"_s, Settings(false, broadcast),
      Data(GoodsTable({{.код = 1, .plu = 1}, {.код = 2, .plu = 2}}), Messages({{1, 4, u"Годен 5 суток"_s}}))))
      << error_;
  // The result is true while error_ holds the warning, so a caller looking only at the result
  // would miss that scale 2 needs loading by hand.
  EXPECT_EQ(error_,
            u"Весы Корвел-Принт № 2: не были загружены полностью! Необходимо произвести их ручную загрузку.");
  EXPECT_EQ(scale_->plus.size(), 2u);
  ASSERT_TRUE(scale_->messages.contains(4));
  EXPECT_EQ(scale_->messages.at(4).value(0), u"Годен 5 суток");
  EXPECT_TRUE(second->plus.empty());
  // For ВесыКорвелПринт2 two goods count as two sendings, where ВесыКорвелПринт3 would put both
  // into one block; none of them was taken.
  EXPECT_EQ(driver_->BroadcastCounts(2), std::pair(2, 0));
}

TEST_F(Korvel, ABlockTheScaleRefusesIsNeverReportedLoaded) {
  driver_->AddDevice(1, scale_, 30);
  scale_->accepts = false;
  // Seven goods: a full block of six, then the last one alone; three: the last block only.
  for (const int count : {7, 3}) {
    std::vector<Goods> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({.код = i, .plu = i});
    error_.clear();
    // Goods are sent from two places, when a block is full and after the last row, and a refusal
    // has to be noticed at both. Seven goods fail at the first, three at the second.
    EXPECT_FALSE(Upload(u"ВесыКорвелПринт3"_s, Settings(false), Data(GoodsTable(rows)))) << count;
    EXPECT_EQ(error_, u"Ошибка весов, логическое устройство №1 - Нет связи с весами") << count;
    EXPECT_TRUE(scale_->plus.empty());
  }
}

TEST_F(Korvel, NamesCodesAndMessagesStayInsideTheirFields) {
  const Value settings = Settings(true);
  // With "|" as separator it is replaced by a space, while ";" in the earlier test became a comma.
  settings.Set(u"Разделитель", u"|"_s);
  const Value goods = GoodsTable({{.код = 7,
                                   .plu = 7,
                                   .наименование = u"Сыр|Гауда"_s,
                                   .печатьростест = true,
                                   .номерзнакаростеста = 2,
                                   .кодростеста = u"РОСС|RU\r\nАЯ12"_s}});
  ASSERT_TRUE(Upload(u"ВесыКорвелПринт2"_s, settings, Data(goods, Messages({{7, 3, u"Хранить|в холоде"_s}}))))
      << error_;
  scales_stand::LoadKorvelFiles(*scale_, Path(u"goods.txt"_s), Path(u"messages.txt"_s), u"|"_s, false);
  EXPECT_EQ(scale_->plus.at(7).at(u"name1"_s), u"Сыр Гауда"_s);
  // One space for "|" and two for "\r\n": the text keeps its length.
  EXPECT_EQ(scale_->plus.at(7).at(u"rostest"_s), u"РОСС RU  АЯ12"_s);
  EXPECT_EQ(scale_->plus.at(7).at(u"message"_s), 3);
  EXPECT_THAT(scale_->messages.at(3), ElementsAre(u"Хранить в холоде"));
}

TEST_F(Korvel, AutonomousGoodsWithoutAMessageTableHaveNoMessage) {
  ASSERT_TRUE(Upload(u"ВесыКорвелПринт2"_s, Settings(true), Data(GoodsTable({{.код = 5, .plu = 5}}))))
      << error_;
  // A ВесыКорвелПринт2 line ends after 11 fields, with no sale date or kind. The message number is
  // 0 when there is no message table.
  EXPECT_EQ(AnsiText(Path(u"goods.txt"_s)), u"5;Товар;;100;0;0;0;5;0;0;;\r\n");
}

TEST_F(Korvel, MessageLinesFollowThePluCapacityAndOldDriversGetNoProductionDate) {
  struct Case {
    // The two halves of the driver's version number, as handed to KorvelDriver.
    int ms, ls;
    bool dates;
  };
  // A high ls is enough with a low ms, and a high ms is enough with ls at 0: 0x10000 with 0x70000
  // gets the date, 0x10002 with 0 gets it, 0x10001 with 0x60005 does not.
  for (const Case& c :
       std::vector<Case>{{0x10000, 0x70000, true}, {0x10001, 0x60005, false}, {0x10002, 0, true}}) {
    // The version is fixed when the driver is made, so each case needs a new one with the scale
    // registered again.
    driver_ = std::make_shared<KorvelDriver>(c.ms, c.ls);
    driver_->AddDevice(1, scale_, 30);
    // The scale outlives the drivers, and a date left by the previous case would pass for this
    // one's.
    scale_->plus.clear();
    const bool done = Upload(u"ВесыКорвелПринт3"_s, Settings(false),
                             Data(GoodsTable({{.plu = 7, .датапроизводства = DateTime::Make(2024, 3, 1)}})));
    EXPECT_TRUE(done) << c.ms << " " << error_;
    EXPECT_EQ(scale_->plus.at(7).contains(u"manufactureddate"_s), c.dates) << c.ms;
  }
  // Lines for one message by the scale's PLU capacity: 20 at 1800, 4 at 4400, and none at 1000.
  // The settings go on saying 1800 throughout, so the number comes from the scale and not from
  // КоличествоPLU.
  for (const auto& [capacity, lines] : std::vector<std::pair<int, int>>{{1800, 20}, {4400, 4}, {1000, 0}}) {
    scale_->plu_capacity = capacity;
    scale_->messages.clear();
    EXPECT_TRUE(Upload(u"ВесыКорвелПринт2"_s, Settings(false),
                       Data(GoodsTable({{.код = 5}}), Messages({{5, 9, u"Первая строка\nВторая строка"_s}}))))
        << error_;
    if (lines == 0) {
      // A scale with no room for messages still gets its goods, and the upload succeeds.
      EXPECT_TRUE(scale_->messages.empty());
      continue;
    }
    // The text has two lines, yet all the lines the scale has room for are written, which leaves
    // nothing of a longer earlier message behind.
    ASSERT_EQ(scale_->messages.at(9).size(), lines) << capacity;
    EXPECT_EQ(scale_->messages.at(9)[1], u"Вторая строка");
    EXPECT_EQ(scale_->plus.at(1).at(u"messagenumber"_s), 9);
  }
}

TEST_F(Korvel, ClearingAsksTheDriverAndReportsItsRefusal) {
  driver_->AddDevice(1, scale_, 30);
  scale_->plus[1] = {};
  EXPECT_TRUE(рэв_очисткавесовкорвелпринт(Object(driver_), Settings(false), error_));
  EXPECT_TRUE(scale_->plus.empty());
  // Success is shown to the cashier as a message, while a refusal below goes into error_.
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"Сообщить: Весы Корвел-Принт № 1:Весы в гастрономии были очищены успешно."));
  const Value wrong = Settings(false);
  // The device was registered with password 30, so this one is refused by the driver.
  wrong.Set(u"Пароль", 1);
  EXPECT_FALSE(рэв_очисткавесовкорвелпринт(Object(driver_), wrong, error_));
  EXPECT_EQ(error_, u"Весы Корвел-Принт № 1:Весы в гастрономии Не были очищены. Ошибка - Неверный пароль");
  scale_->reachable = false;
  EXPECT_FALSE(рэв_загрузкавесовкорвелпринт_бул(u"ВесыКорвелПринт2"_s, Object(driver_), Settings(false),
                                                Data(GoodsTable({{}})), error_));
  EXPECT_EQ(error_, u"Ошибка весов, логическое устройство №1 - Нет связи с весами");
  // The clearing with the wrong password did not reach the scale.
  EXPECT_EQ(scale_->clears, 1);
}

}  // namespace
}  // namespace tillon::cashier
