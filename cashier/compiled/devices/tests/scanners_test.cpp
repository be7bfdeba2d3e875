// The scanner adapter against the stand's scanner processing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/devices/scanners.h"
#include "cashier/runtime/module_variables.h"
#include "platform/testing/testing.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/"},
  "session": {},
  "scanner_settings": [
    {"ИмяОбработки": "Scanner.epf", "ИмяУстройства": "Сканер 1"},
    {"ИмяОбработки": "Broken.epf", "ИмяУстройства": "Сканер 2"},
    {"ИмяОбработки": "Old.epf", "ИмяУстройства": "Сканер 3"}
  ],
  "processings": {
    "Scanners/Scanner.epf": {"kind": "scanner"},
    "Scanners/Broken.epf": {"kind": "scanner", "raises": "Порт занят"},
    "Scanners/Old.epf": {"kind": "scanner", "no_driver_info": true}
  },
  "language": {"176": "Не открыта обработка %п1"}
})";

// Clears the cached processings before and after each test, since they would otherwise carry over
// into the next one.
class Scanners : public testing::Test {
 protected:
  Scanners() {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
  }
  ~Scanners() override {
    ClearModuleVariants();
    SetConnection({});
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
};

TEST_F(Scanners, InitialiseConnectAndTellTheDriver) {
  // Just outside the three settings on either side: the result is empty and no message appears,
  // whereas row 2 exists and its failure is reported.
  for (const int32_t row : {0, 4}) EXPECT_TRUE(scanner_init(row, kNull, kNull).IsEmpty());
  EXPECT_TRUE(scanner_init(2, kNull, kNull).IsEmpty());
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"Ошибка: Ошибка: Не удалось инициализировать сканер Broken.epf: Порт занят"));

  const Register scanner(scanner_init(1, kNull, kNull));
  ASSERT_FALSE(scanner.IsEmpty());
  EXPECT_TRUE(scanner_connect_бул(scanner, true));
  QString name = u"НомерВСписке"_s;
  EXPECT_EQ(scanner_getparam(scanner, name), 1);
  EXPECT_EQ(scanner_getdriverinfo(scanner).Get(u"Имя"), u"Сканер стенда"_s);

  // Without driver information from the processing, the answer is a substitute structure holding
  // the file name without its extension. This is not treated as an error, so the message count
  // stays at 1.
  const Register old(scanner_init(3, kNull, kNull));
  EXPECT_EQ(scanner_getdriverinfo(old).Get(u"epf"), u"Old"_s) << "the configuration's structure";
  EXPECT_EQ(stand_->Messages().size(), 1);

  EXPECT_EQ(scanner_done(1, kNull).Get(u"форма"), scanner.Key());
  // The register value is still held here, but its processing is gone from the cache, so
  // connecting fails.
  EXPECT_FALSE(scanner_connect_бул(scanner, true));
}

TEST_F(Scanners, AFailedCallIsReportedInTheScannersOwnText) {
  // The error text itself contains something that looks like a marker. It must come out unchanged:
  // filling markers again after inserting it would put the 3 there.
  EXPECT_EQ(получитьописаниеошибкиисполнения(3, u"Подключиться"_s, u"D %п1%"_s),
            u"Ошибка сканера №3 при вызове метода \"Подключиться\":\nD %п1%");
  const Register scanner(scanner_init(1, kNull, kNull));
  // Broken.epf cannot get through initialisation, so a working scanner is initialised first and
  // its cached object is then swapped for the raising one. Creating the object directly does not
  // raise; calling its method does.
  const Value broken =
      stand_->Global().Get(u"ВнешниеОбработки").Call(u"Создать", u"/addins/Scanners/Broken.epf"_s);
  Modules().scannerprocessings->at(GenString(scanner.Key())).object = broken;
  EXPECT_FALSE(scanner_connect_бул(scanner, false));
  // The register gets a general text naming the method, while the message also carries the
  // scanner's number and the processing's own reason.
  EXPECT_EQ(scanner.value().Get(u"текстошибки"), u"Ошибка при выполнении функции \"Подключиться\""_s);
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"Ошибка: Ошибка сканера №1 при вызове метода \"Подключиться\":\nПорт занят"));
}

}  // namespace
}  // namespace tillon::cashier
