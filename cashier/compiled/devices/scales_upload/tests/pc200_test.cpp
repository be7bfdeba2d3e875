// PC200 label scales: the loader's command file and the driver's blocks of 32.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"

namespace tillon::cashier {
namespace {

using scales_stand::LabelScale;
using scales_stand::Pc200Driver;

// Covers both ways to the scale: a command file that a separate loader runs, and direct calls to
// the driver. The driver knows no scale until a test adds one, so the file tests cannot reach
// scale_ through it.
class Pc200 : public ScalesUploadTest {
 protected:
  // The address has padded octets, while the simulated scale is registered as 10.0.0.8. The driver
  // tests pass only if the zeros are dropped on the way.
  Value Settings(bool autonomous) {
    return Structure({{u"Наименование"_s, u"Весы 8"_s},
                      {u"РаботатьАвтономно"_s, autonomous},
                      {u"ПутьФайлаТоваров"_s, Path(u"pc200.txt"_s)},
                      {u"IPАдрес"_s, u"10.0.00.08"_s},
                      {u"Порт"_s, 5001}});
  }
  // Each tuple is the goods code, the resource kind, the resource code and the value. Repeated
  // rows are kept, so that a test can check how the upload collapses them.
  static Value Resources(const std::vector<std::tuple<int, int, int, QString>>& rows) {
    const Value table = Table({u"КодТовара"_s, u"ТипРесурса"_s, u"КодРесурса"_s, u"Значение"_s});
    for (const auto& [goods, kind, code, value] : rows) {
      const Value row = table.Call(u"Добавить");
      row.Set(u"КодТовара", goods);
      row.Set(u"ТипРесурса", kind);
      row.Set(u"КодРесурса", code);
      row.Set(u"Значение", value);
    }
    return table;
  }
  // Hides the base method of the same name, which a test must qualify to get data without a
  // resource table.
  static Value Data(const Value& goods, const Value& resources) {
    const Value data = ScalesUploadTest::Data(goods);
    data.Call(u"Вставить", u"ТаблицаДопРесурсов"_s, resources);
    return data;
  }
  bool Upload(bool autonomous, const Value& data) {
    return рэв_загрузкавесовpc200_бул(Object(driver_), Settings(autonomous), data, error_);
  }

  std::shared_ptr<LabelScale> scale_ = std::make_shared<LabelScale>(u"10.0.0.8"_s);
  std::shared_ptr<Pc200Driver> driver_ = std::make_shared<Pc200Driver>();
  QString error_;
};

TEST_F(Pc200, ANameOrResourceCannotEndItsLineOrAddACommand) {
  // PLU 99 is a witness: if the text $$$CLR inside a name or a resource were obeyed as a command,
  // it would be wiped.
  scale_->plus[99] = {};
  const Value goods = GoodsTable({{.код = 3, .наименование = u"Сыр; копчёный\r\n$$$CLR"_s}});
  const Value resources = Resources({{3, 1, 5, u"Хранить;\n$$$CLR"_s}});
  ASSERT_TRUE(Upload(true, Data(goods, resources))) << error_;
  scales_stand::RunPc200Loader(*scale_, Path(u"pc200.txt"_s));
  EXPECT_EQ(scale_->clears, 0);
  EXPECT_TRUE(scale_->plus.contains(99));
  // Each forbidden character becomes one space. The semicolon joins the space already after it,
  // and the carriage return and line feed give two more, so both gaps are two spaces wide.
  EXPECT_EQ(scale_->plus.at(3).at(u"name"_s), u"Сыр  копчёный  $$$CLR"_s);
  EXPECT_EQ(scale_->resources.at({1, 5}), u"Хранить  $$$CLR"_s);
}

TEST_F(Pc200, TheCommandFileCarriesGoodsAndResourcesToTheLoader) {
  const Value goods = GoodsTable({{.код = 15,
                                   .наименование = u" Торт «Медовик» "_s,
                                   .цена = 540_cur,
                                   .срокхранения = 4,
                                   .тара = 0.1_cur,
                                   .весовойтовар = false,
                                   .группа = 2},
                                  {.код = 2, .наименование = u"Кондитерские"_s, .этогруппа = true}});
  // The picture is listed twice but must give one line, and its path loses everything up to and
  // including the Shared folder.
  const Value resources = Resources({{15, 1, 301, u"Хранить при +2..+6"_s},
                                     {15, 3, 17, u"\\\\server\\Shared\\pictures\\cake.bmp"_s},
                                     {15, 3, 17, u"\\\\server\\Shared\\pictures\\cake.bmp"_s}});
  ASSERT_TRUE(Upload(true, Data(goods, resources))) << error_;
  const QStringList lines = AnsiText(Path(u"pc200.txt"_s)).split(u"\r\n"_s);
  // Two header lines, two goods, two resources, and the empty piece that split leaves after the
  // last line break.
  ASSERT_EQ(lines.size(), 7) << lines.join(u"|");
  EXPECT_EQ(lines[0], u"##@@&&");
  EXPECT_EQ(lines[1], u"#");
  // The name is trimmed and the tare has a decimal comma. Group 2 follows the price; on the next
  // line the group is 0 and its field stays empty, while a shelf life of 0 is written out. The
  // resource codes 301 and 17 tie the goods to the lines below.
  EXPECT_EQ(lines[2], u"<D 15;;Торт «Медовик»;1;540;2;;;;;;4;;0;0;0;;;;;;;0,1;0;0;0;0;0;0;301;17;0;0;0");
  EXPECT_EQ(lines[3], u"<D 2;;Кондитерские;2;100;;;;;;;0;;0;0;0;;;;;;;0;0;0;0;0;0;0;0;0;0;0;0");
  EXPECT_EQ(lines[4], u"<R 301;1" + QString(20, u';') + u"Хранить при +2..+6;");
  EXPECT_EQ(lines[5], u"<R 17;3" + QString(20, u';') + u"pictures\\cake.bmp;")
      << "collapsed, and the share dropped";

  scales_stand::RunPc200Loader(*scale_, Path(u"pc200.txt"_s));
  EXPECT_EQ(scale_->plus.at(15).at(u"message"_s), u"301"_s);
  EXPECT_EQ(scale_->plus.at(15).at(u"picture"_s), u"17"_s);
  EXPECT_EQ(scale_->resources.at({3, 17}), u"pictures\\cake.bmp");

  // Done by the loader, the block is replaced; a block still waiting gets the next one after it.
  ASSERT_TRUE(Upload(true, Data(GoodsTable({{.код = 16}}), Resources({}))));
  EXPECT_EQ(AnsiText(Path(u"pc200.txt"_s)).count(u"<D "), 1);
  ASSERT_TRUE(Upload(true, Data(GoodsTable({{.код = 17}}), Resources({}))));
  // The loader has not run since goods 16 were written, so the block of 17 must be added after
  // theirs. Replacing the file here would lose 16.
  const QString pending = AnsiText(Path(u"pc200.txt"_s));
  EXPECT_EQ(pending.count(u"##@@&&"), 2);
  EXPECT_TRUE(pending.contains(u"<D 16;") && pending.contains(u"<D 17;"));
  scales_stand::RunPc200Loader(*scale_, Path(u"pc200.txt"_s));
  EXPECT_TRUE(scale_->plus.contains(16) && scale_->plus.contains(17));

  // Starts as false so that a true result can come only from the call.
  bool cleared = false;
  рэв_очисткавесовpc200(Object(driver_), Settings(true), error_, cleared);
  EXPECT_TRUE(cleared);
  // The loader has finished both blocks, so the clear command stands alone in the file.
  EXPECT_EQ(AnsiText(Path(u"pc200.txt"_s)), u"##@@&&\r\n#\r\n$$$CLR\r\n");
  EXPECT_TRUE(Upload(true, ScalesUploadTest::Data(Value()))) << "nothing to load";
}

TEST_F(Pc200, TheDriverTakesBlocksOfThirtyTwoAndAFailedBlockClosesTheLoad) {
  driver_->AddScale(scale_, 5001);
  std::vector<Goods> rows;
  // Only the code changes and the PLU stays 1 in each row. The scale still ends with 70 goods,
  // because this kind stores them by code.
  for (int i = 1; i <= 70; ++i) rows.push_back({.код = i});
  // The configuration's resource table is collapsed by each upload: every upload gets its own.
  const auto resources = [] {
    return Resources({{1, 1, 301, u"Текст"_s}, {1, 2, 5, u"C:\\Shared\\msg.txt"_s}});
  };
  ASSERT_TRUE(Upload(false, Data(GoodsTable(rows), resources()))) << error_;
  // 70 goods go as blocks of 32, 32 and 6.
  EXPECT_EQ(driver_->BlocksSent(), 3);
  EXPECT_EQ(scale_->plus.size(), 70u);
  // Resource kind 1 fills the message code and kind 2 the message file code. Goods 2 have no
  // resources and get 0.
  EXPECT_EQ(scale_->plus.at(1).at(u"cmessagecode"_s), 301);
  EXPECT_EQ(scale_->plus.at(1).at(u"cmessagefilecode"_s), 5);
  EXPECT_EQ(scale_->plus.at(2).at(u"cmessagecode"_s), 0);
  EXPECT_EQ(scale_->resources.at({2, 5}), u"C:\\Shared\\msg.txt") << "the driver gets the value whole";
  EXPECT_FALSE(driver_->Open());

  const auto lossy = std::make_shared<onec::Overrides>(Object(driver_));
  // A non-zero result of the block call must stop the upload. Its text comes from the driver's
  // description of the code, and the connection must be closed even so.
  lossy->Add(u"setplublockdata"_s, [](Args) -> Variant { return 3; });
  lossy->Add(u"resultcodedescription"_s, [](Args) -> Variant { return u"Ошибка передачи блока товаров"_s; });
  EXPECT_FALSE(рэв_загрузкавесовpc200_бул(Value(Variant(ObjectPtr(lossy))), Settings(false),
                                          Data(GoodsTable(rows), resources()), error_));
  EXPECT_EQ(error_, u"Ошибка записи товара Весы 8 - Ошибка передачи блока товаров");
  EXPECT_FALSE(driver_->Open());

  scale_->reachable = false;
  EXPECT_FALSE(Upload(false, Data(GoodsTable(rows), resources())));
  EXPECT_EQ(error_, u"Ошибка весов Весы 8 - Нет связи с весами 10.0.0.8");
  // Starts as true, so the failed clearing has to set it to false itself.
  bool cleared = true;
  рэв_очисткавесовpc200(Object(driver_), Settings(false), error_, cleared);
  EXPECT_FALSE(cleared);
  scale_->reachable = true;
  рэв_очисткавесовpc200(Object(driver_), Settings(false), error_, cleared);
  EXPECT_TRUE(cleared);
  // Clearing removes the resources along with the goods.
  EXPECT_TRUE(scale_->plus.empty() && scale_->resources.empty());
}

}  // namespace
}  // namespace tillon::cashier
