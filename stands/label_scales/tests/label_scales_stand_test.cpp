// The label-scale stand refuses what the makers' programs refuse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"
#include "stands/label_scales/drivers.h"
#include "stands/label_scales/loaders.h"

namespace tillon::scales_stand {
namespace {

QString Goods() { return TempFolder() + u"/stand_goods.txt"; }

// Each bad file differs from the good line in one thing only: a bare LF at the end, eight fields
// instead of nine, a decimal comma in the third field, or 4 instead of 3 in the last. The loader
// is called for scale number 3, so the fault text shows which rule stopped it.
TEST(LabelScalesStand, LoadersRefuseFilesThatAreNotTheMakersForm) {
  struct Case {
    QByteArray bytes;
    const char* fault;
  };
  const QByteArray good = ToAnsi(u"2|Окунь|310.25|0|40|0||0|3\r\n");
  for (const Case& c : std::vector<Case>{{ToAnsi(u"2|Окунь|310.25|0|40|0||0|3\n"), "CR LF"},
                                         {ToAnsi(u"2|Окунь|310.25|0|40|0||0\r\n"), "полей 8 вместо 9"},
                                         {ToAnsi(u"2|Окунь|310,25|0|40|0||0|3\r\n"), "поле 3"},
                                         {ToAnsi(u"2|Окунь|310.25|0|40|0||0|4\r\n"), "чужой номер весов"}}) {
    ReplaceFile(Goods(), c.bytes);
    // A new scale for each case, so that the check for emptiness below speaks of this file alone.
    LabelScale scale(u"10.0.0.1"_s);
    EXPECT_THAT(RaisedText([&] { LoadBizerbaFile(scale, Goods(), u"|"_s, 3); }),
                HasText(QString::fromUtf8(c.fault)))
        << c.fault;
    EXPECT_TRUE(scale.plus.empty()) << "nothing of a refused file is loaded";
  }
  // The unchanged line must load, which shows that the refusals above came from the changed part.
  // Its first field, 2, becomes the key in plus.
  ReplaceFile(Goods(), good);
  LabelScale scale(u"10.0.0.1"_s);
  LoadBizerbaFile(scale, Goods(), u"|"_s, 3);
  EXPECT_EQ(scale.plus.at(2).at(u"name"_s), u"Окунь"_s);
}

TEST(LabelScalesStand, DriversRefuseWrongTypesAndCallsOutOfOrder) {
  const auto scale = std::make_shared<LabelScale>(u"10.0.0.1"_s);
  const auto korvel = std::make_shared<KorvelDriver>();
  korvel->AddDevice(1, scale, 30);
  const Variant driver{ObjectPtr(korvel)};
  // The digits "12" are refused because they come as text; the driver does not convert them.
  EXPECT_THAT(RaisedText([&] { driver.Set(u"plunumber", u"12"_s); }), HasText(u"ожидается число"));
  // 29 letters, one over the limit of 28.
  EXPECT_THAT(RaisedText([&] { driver.Set(u"namefirst", QString(29, u'Я')); }), HasText(u"длиннее 28"));
  EXPECT_FALSE(RaisedText([&] { driver.Get(u"nosuchmember"); }).isEmpty());
  driver.Set(u"plunumber", 1);
  driver.Set(u"namefirst", u"Хлеб"_s);
  // From here on the driver raises nothing: a failed send is told through resultcode, so each
  // attempt must be followed by a read of it.
  driver.Call(u"setpludata");
  EXPECT_EQ(driver.Get(u"resultcode"), Variant(-5)) << "no device chosen";
  driver.Set(u"ldnumber", 1);
  driver.Call(u"setactiveld");
  driver.Call(u"setpludata");
  EXPECT_EQ(driver.Get(u"resultcode"), Variant(-3)) << "not connected";
  driver.Call(u"connect");
  // The device was added with password 30, so 29 gets past the device and connection checks and
  // fails on the password.
  driver.Set(u"password", 29);
  driver.Call(u"setpludata");
  EXPECT_EQ(driver.Get(u"resultcodedescription"), Variant(u"Неверный пароль"_s));
  EXPECT_TRUE(scale->plus.empty());

  const auto cl5000j = std::make_shared<Cl5000jDriver>();
  cl5000j->AddScale(scale, 20304);
  const Variant cas{ObjectPtr(cl5000j)};
  // A malformed address is answered with 0, while an argument of the wrong type, as in the next
  // check, raises.
  EXPECT_EQ(cas.Call(u"tcpcreat", u"20304"_s, u"10.0.0.01"_s), Variant(0)) << "leading zeros are no address";
  EXPECT_THAT(RaisedText([&] { cas.Call(u"tcpcreat", 20304, u"10.0.0.1"_s); }), HasText(u"ожидается строка"));
  EXPECT_EQ(cas.Call(u"tcpcreat", u"20304"_s, u"10.0.0.1"_s), Variant(1));
  EXPECT_EQ(cas.Call(u"tcpend", QString()), Variant(1));
}

}  // namespace
}  // namespace tillon::scales_stand
