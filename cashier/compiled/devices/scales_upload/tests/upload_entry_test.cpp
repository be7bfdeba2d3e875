// The entries of the two registered methods: the scale type names the kind, exactly.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"

namespace tillon::cashier {
namespace {

using scales_stand::CasLpDriver;
using scales_stand::LabelScale;

// One structure serves all the kinds, so only the type string decides which of them runs. It asks
// for autonomous work, which lets most cases do without a driver.
class UploadEntry : public ScalesUploadTest {
 protected:
  Value FileSettings() {
    return Structure({{u"Наименование"_s, u"Весы 9"_s},
                      {u"РаботатьАвтономно"_s, true},
                      {u"Разделитель"_s, u";"_s},
                      {u"ПутьФайлаТоваров"_s, Path(u"goods.txt"_s)},
                      {u"ПутьФайлаСообщений"_s, QString()},
                      {u"ЛогическийНомер"_s, 1},
                      {u"IPАдрес"_s, u"10.0.0.9"_s},
                      {u"Порт"_s, 1}});
  }
};

TEST_F(UploadEntry, EachTypeReachesItsKind) {
  const auto scale = std::make_shared<LabelScale>(u"10.0.0.9"_s);
  const auto lp = std::make_shared<CasLpDriver>();
  lp->AddDevice(1, scale);
  // A recognisable old text shows whether a call wrote to the error at all.
  QString error = u"прежний"_s;
  EXPECT_TRUE(
      загрузкавесов(u"ВесыCASLP16"_s, Object(lp), FileSettings(), Data(GoodsTable({{.plu = 3}})), error));
  EXPECT_TRUE(scale->plus.contains(3));
  error = u"прежний"_s;
  // Clearing this kind returns false for autonomous settings and leaves the caller's text alone.
  EXPECT_FALSE(очисткавесов(u"ВесыCASLP16"_s, Object(lp), FileSettings(), error));
  EXPECT_EQ(error, u"прежний");

  struct Case {
    QString type;
    QString first_line;  // of the goods file
  };
  // The same default row goes through each kind, and the first line of the file tells them apart:
  // the price 100 is written as 100 by some and as 100.00 in a padded field by Mettler Toledo.
  for (const Case& c :
       std::vector<Case>{{u"ВесыКорвелПринт2"_s, u"1;Товар;;100;0;0;0;1;0;0;;"_s},
                         {u"ВесыКорвелПринт3"_s, u"1;Товар;;100;0;0;0;1;0;0;;01.01.01;0;"_s},
                         {u"ВесыBizerba"_s, u"1;Товар;100;0;1;0;;0;1"_s},
                         {u"ВесыMettlerToledo"_s,
                          u"     1;0000000000001; 0; 100.00; 0;  0;0;  0;  0;       0;0;0;0;Товар;"_s},
                         {u"ВесыPC200"_s, u"##@@&&"_s}}) {
    // All kinds write to one path, so without this a kind that wrote nothing could be judged by
    // the file of the one before.
    QFile::remove(Path(u"goods.txt"_s));
    EXPECT_TRUE(загрузкавесов(c.type, Value(), FileSettings(), Data(GoodsTable({{}}), Messages({})), error))
        << c.type << ": " << error;
    EXPECT_EQ(AnsiText(Path(u"goods.txt"_s)).section(u"\r\n"_s, 0, 0), c.first_line) << c.type;
  }
  EXPECT_FALSE(очисткавесов(u"ВесыMettlerToledo"_s, Value(), FileSettings(), error));
  EXPECT_EQ(error, u"Весы работают автономно");
  // Unlike Mettler Toledo, this kind can be cleared while autonomous, since clearing is just
  // another command in the file. The refused call above has emptied goods.txt, so the clear block
  // stands alone.
  EXPECT_TRUE(очисткавесов(u"ВесыPC200"_s, Value(), FileSettings(), error));
  EXPECT_EQ(AnsiText(Path(u"goods.txt"_s)), u"##@@&&\r\n#\r\n$$$CLR\r\n");
}

// The match is exact: another letter case, the beginning of a known type and an empty string are
// all unknown. Both entries then return false and leave the error text as it was.
TEST_F(UploadEntry, ATypeOfAnotherCaseOrUnknownDoesNothing) {
  for (const QString& type : {u"весыbizerba"_s, u"ВесыCAS"_s, QString()}) {
    QString error = u"прежний"_s;
    EXPECT_FALSE(загрузкавесов(type, Value(), FileSettings(), Data(GoodsTable({{}})), error)) << type;
    EXPECT_FALSE(очисткавесов(type, Value(), FileSettings(), error)) << type;
    EXPECT_EQ(error, u"прежний");
  }
  // The folder was emptied before the test, so the absence of the file shows that none of the
  // calls wrote it.
  EXPECT_FALSE(QFile::exists(Path(u"goods.txt"_s)));
}

}  // namespace
}  // namespace tillon::cashier
