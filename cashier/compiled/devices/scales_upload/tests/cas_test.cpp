// CAS label scales: the LP driver's record stream and the CL5000J's calls of 17 fields.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"

namespace tillon::cashier {
namespace {

using scales_stand::CasLpDriver;
using scales_stand::Cl5000jDriver;
using scales_stand::LabelScale;
using testing::ElementsAre;

// Two drivers share one scale: lp_ finds it by logical number, cl5000j_ by address and port. Each
// test registers the scale itself, so leaving that out gives the case of a scale that is not
// there.
class Cas : public ScalesUploadTest {
 protected:
  Value Settings() {
    return Structure({{u"Наименование"_s, u" Весы 3 "_s},
                      {u"ЛогическийНомер"_s, 4},
                      {u"IPАдрес"_s, u"192.168.001.010"_s},
                      {u"Порт"_s, 20304}});
  }
  bool UploadCl5000j(const Value& data) {
    // Starts as true, so a failure shows only if the procedure writes false itself.
    bool result = true;
    рэв_загрузкавесовcas_cl5000j(Object(cl5000j_), Settings(), data, result, error_);
    return result;
  }

  std::shared_ptr<LabelScale> scale_ = std::make_shared<LabelScale>(u"192.168.1.10"_s);
  std::shared_ptr<CasLpDriver> lp_ = std::make_shared<CasLpDriver>();
  std::shared_ptr<Cl5000jDriver> cl5000j_ = std::make_shared<Cl5000jDriver>();
  QString error_;
};

TEST_F(Cas, Cl5000jTakesEachItemInItsFieldsAndSkipsACodeTooLong) {
  cl5000j_->AddScale(scale_, 20304);
  const QString long_name = u"Ветчина для завтрака из мяса птицы охлаждённая, в вакуумной упаковке"_s;
  // The code may have six digits: 123456 just fits, 1234567 does not. The long one stands in the
  // middle to show that the item after it is still loaded.
  const Value goods =
      GoodsTable({{.код = 123456,
                   .plu = 11,
                   .наименование = long_name,
                   .цена = 12.5_cur,
                   .срокхранения = 7,
                   .секция = 2,
                   .печатьростест = true,
                   .кодростеста = u" RU.01 "_s},
                  {.код = 1234567, .plu = 12},
                  {.код = 77, .plu = 13, .наименование = u"Сельдь"_s, .весовойтовар = false}});
  // A skipped item leaves the result true; error_ alone tells of it.
  ASSERT_TRUE(UploadCl5000j(Data(goods, Messages({{123456, 1, u" Хранить в холоде "_s}})))) << error_;
  EXPECT_EQ(error_, u"У товара \"Товар\" с кодом PLU 12 превышена длина кода (6). Загрузка не производится");
  ASSERT_EQ(scale_->plus.size(), 2u) << "the address went without its leading zeros";
  const auto& ham = scale_->plus.at(11);
  EXPECT_EQ(ham.at(u"department"_s), u"2"_s);
  EXPECT_EQ(ham.at(u"kind"_s), u"1"_s);
  // The name has 68 characters and is cut by position, even inside a word: the first 40 end in
  // "охлаж", and the other 28 begin with "дённая".
  EXPECT_EQ(ham.at(u"name1"_s), long_name.left(40).trimmed());
  EXPECT_EQ(ham.at(u"name2"_s), long_name.mid(40, 40).trimmed());
  EXPECT_EQ(ham.at(u"rostest"_s), u"RU.01"_s);
  EXPECT_EQ(ham.at(u"code"_s), u"123456"_s);
  // The price goes as whole hundredths without a separator: 12.5 becomes 1250.
  EXPECT_EQ(ham.at(u"price"_s), u"1250"_s);
  EXPECT_EQ(ham.at(u"shelf"_s), u"7"_s);
  EXPECT_EQ(ham.at(u"message"_s), u"Хранить в холоде"_s);
  const auto& herring = scale_->plus.at(13);
  EXPECT_EQ(herring.at(u"kind"_s), u"2"_s);
  EXPECT_EQ(herring.at(u"department"_s), u"1"_s);
  EXPECT_EQ(herring.at(u"name2"_s), u""_s);
  // The message table has a row for code 123456 only, so this item's field is empty.
  EXPECT_EQ(herring.at(u"message"_s), u""_s);
  EXPECT_FALSE(cl5000j_->InSession());
  EXPECT_THAT(stand_->Messages(), ElementsAre(u"Сообщить: Весы \"Весы 3\" успешно загружены."));
}

TEST_F(Cas, Cl5000jReportsAScaleThatIsNotThereOrRefusesAnItem) {
  // No scale has been registered yet, so the connection itself fails.
  EXPECT_FALSE(UploadCl5000j(Data(GoodsTable({{}}))));
  EXPECT_EQ(error_, u"Не удалось установить связь с весами \"Весы 3\". Весы не были загружены!");
  // Every way out ends the session, so that the next upload can open one; the first text stays.
  cl5000j_->AddScale(scale_, 20304);
  // The only item is dropped for its seven-digit code, which leaves nothing to send and makes the
  // upload a failure.
  EXPECT_FALSE(UploadCl5000j(Data(GoodsTable({{.код = 1234567}}))));
  EXPECT_EQ(error_, u"Нет товаров для загрузки!");
  EXPECT_FALSE(cl5000j_->InSession());
  // Here the code is short and the PLU number is long, so the item passes the length check and the
  // refusal comes from the driver.
  EXPECT_FALSE(UploadCl5000j(Data(GoodsTable({{.plu = 1234567}}))));
  EXPECT_EQ(error_, u"В весы \"Весы 3\" не удалось загрузить товар \"Товар\" с кодом PLU 1234567!");
  EXPECT_FALSE(cl5000j_->InSession());
  // No goods table at all is a success, unlike a table whose items were all dropped.
  EXPECT_TRUE(UploadCl5000j(Data(Value())));
  EXPECT_FALSE(cl5000j_->InSession());
  EXPECT_TRUE(scale_->plus.empty());
  const Value bad = Settings();
  bad.Set(u"IPАдрес", u"192.168.x.10"_s);
  // An address part that is no number raises an error naming that part, instead of returning
  // false.
  EXPECT_THAT(RaisedText([&] {
                bool result = false;
                рэв_загрузкавесовcas_cl5000j(Object(cl5000j_), bad, Data(GoodsTable({{}})), result, error_);
              }),
              HasText(u"'x'"));
}

TEST_F(Cas, Cl5000jClearing) {
  cl5000j_->AddScale(scale_, 20304);
  scale_->plus[1] = {};
  bool result = false;
  рэв_очисткавесовcas_cl5000j(Object(cl5000j_), Settings(), error_, result);
  EXPECT_TRUE(result);
  EXPECT_TRUE(scale_->plus.empty());
  EXPECT_FALSE(cl5000j_->InSession());
  scale_->reachable = false;
  // result is still true from the first clearing, so the call has to write false itself.
  рэв_очисткавесовcas_cl5000j(Object(cl5000j_), Settings(), error_, result);
  EXPECT_FALSE(result);
  EXPECT_EQ(error_, u"Не удалось установить связь с весами \"Весы 3\". Весы не были очищены!");
  // The second clearing failed at the connection and did not reach the scale.
  EXPECT_EQ(scale_->clears, 1);
}

TEST_F(Cas, LpStreamsUpperCaseNamesToItsDevice) {
  lp_->AddDevice(4, scale_);
  const QString exact = u"Молоко пастеризованное 3,2 %"_s;
  // 28 characters is the most the first name line holds, so this name must fit whole and leave the
  // second line empty.
  ASSERT_EQ(exact.size(), 28);
  const Value goods =
      GoodsTable({{.код = 5, .plu = 1, .наименование = exact, .цена = 89.9_cur, .срокхранения = 5},
                  {.код = 6, .plu = 2, .наименование = u"Кефир обезжиренный в бутылке из стекла"_s}});
  ASSERT_TRUE(рэв_загрузкавесовcaslp_бул(Object(lp_), Settings(), Data(goods), error_)) << error_;
  EXPECT_EQ(scale_->plus.at(1).at(u"name"_s), exact.toUpper());
  EXPECT_EQ(scale_->plus.at(1).at(u"name2"_s), u""_s);
  EXPECT_EQ(scale_->plus.at(1).at(u"price"_s), 89.9_cur);
  // This name breaks at a word: "КЕФИР ОБЕЗЖИРЕННЫЙ В БУТЫЛКЕ" is exactly 28 characters, and the
  // space after it is dropped.
  EXPECT_EQ(scale_->plus.at(2).at(u"name"_s), u"КЕФИР ОБЕЗЖИРЕННЫЙ В БУТЫЛКЕ"_s);
  EXPECT_EQ(scale_->plus.at(2).at(u"name2"_s), u"ИЗ СТЕКЛА"_s);
  EXPECT_FALSE(lp_->Enabled());

  scale_->reachable = false;
  EXPECT_FALSE(рэв_загрузкавесовcaslp_бул(Object(lp_), Settings(), Data(goods), error_));
  EXPECT_EQ(error_, u"Ошибка весов, логическое устройство №4 - Весы не отвечают");

  // The scale drops off the network during the stream: the refusal is reported and the device
  // switched off all the same.
  scale_->reachable = true;
  const auto dropping = std::make_shared<onec::Overrides>(Object(lp_));
  // The override cuts the link and then calls the real setrecord, so connecting succeeds and the
  // driver's own refusal comes in mid-stream, with another text than the one for a scale silent
  // from the start.
  dropping->Add(u"setrecord"_s, [this](Args) -> Variant {
    scale_->reachable = false;
    return Object(lp_).Call(u"setrecord");
  });
  EXPECT_FALSE(
      рэв_загрузкавесовcaslp_бул(Value(Variant(ObjectPtr(dropping))), Settings(), Data(goods), error_));
  EXPECT_EQ(error_, u"Ошибка весов, логическое устройство №4 - Ошибка передачи данных");
  EXPECT_FALSE(lp_->Enabled());
  // The scale is still unreachable from the override above, so this success shows that without
  // goods the link does not matter.
  EXPECT_TRUE(рэв_загрузкавесовcaslp_бул(Object(lp_), Settings(), Data(Value()), error_))
      << "nothing to load";
}

}  // namespace
}  // namespace tillon::cashier
