// The scales adapter against the stand's scales processing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/devices/scales.h"
#include "cashier/runtime/module_variables.h"
#include "platform/testing/testing.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;

// Runs the scales functions against processings played by the stand. A row number picks one of the
// settings below; initialisation opens its processing, keeps it in the module variables and
// returns a register, through which later calls reach the processing and into which they write
// weight, flags and error text. Row 1 works, row 2 never settles, row 3 names a processing the
// shop lacks and row 4 raises an error.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/"},
  "session": {"тиллон5управляемыеформы": true},
  "scale_settings": [
    {"ИмяОбработки": "Scales.epf", "ЛУ": 1, "ИмяУстройства": "Весы 1"},
    {"ИмяОбработки": "Unstable.epf", "ЛУ": 1, "ИмяУстройства": "Весы 2"},
    {"ИмяОбработки": "Missing.epf", "ЛУ": 1, "ИмяУстройства": "Весы 3"},
    {"ИмяОбработки": "Broken.epf", "ЛУ": 1, "ИмяУстройства": "Весы 4"}
  ],
  "processings": {
    "Scales/Scales.epf": {"kind": "scales", "weight": "1.250"},
    "Scales/Unstable.epf": {"kind": "scales", "weight": "0.300", "stable": false, "refresh": false},
    "Scales/Broken.epf": {"kind": "scales", "raises": "Порт закрыт"}
  },
  "language": {"176": "Не открыта обработка %п1", "177": "Не инициализированы %п1", "336": "Весы %п1: %п2: %п3"}
})";

// Module variables outlive a single test, so they are cleared on both sides of it, and at the end
// before the connection goes. The stand is a member with an initialiser, hence ready when the
// constructor body connects it.
class Scales : public testing::Test {
 protected:
  Scales() {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
  }
  ~Scales() override {
    ClearModuleVariants();
    SetConnection({});
  }
  // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. Rows
  // count from 1.
  Register Init(int32_t row) {
    const Value item = scale_init(row, kNull, kNull);
    EXPECT_FALSE(item.IsEmpty()) << row;
    return Register(item);
  }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
};

TEST_F(Scales, ReadsTheWeightAndClearsItsErrorText) {
  const Register scales = Init(1);
  // An old text is planted to show which call wipes it: connecting keeps it, a successful reading
  // empties it.
  scales.value().Set(u"текстошибки", u"прежняя"_s);
  EXPECT_TRUE(scale_connect_бул(scales, true));
  EXPECT_EQ(scales.value().Get(u"текстошибки"), u"прежняя"_s) << "connecting leaves it alone";
  ASSERT_TRUE(scale_readweight(scales, true));
  EXPECT_EQ(scales.value().Get(u"масса"), 1.25_cur);
  EXPECT_EQ(scales.value().Get(u"весполучен"), true);
  EXPECT_EQ(scales.value().Get(u"текстошибки"), u""_s);
  // After taring, the next reading gives a mass of zero with the tare mark set. Zero is therefore
  // a valid weight, and success has to be judged by the result, not by the mass.
  EXPECT_TRUE(scale_settare(scales));
  ASSERT_TRUE(scale_readweight(scales, false));
  EXPECT_EQ(scales.value().Get(u"масса"), Currency());
  EXPECT_EQ(scales.value().Get(u"признактары"), u"T"_s);
  EXPECT_EQ(scales.value().Get(u"обрабатыватьежесекундно"), false);
}

TEST_F(Scales, AFailedReadingInPerSecondModeSwitchesTheModeOffOnce) {
  const Register scales = Init(2);
  scales.value().Set(u"обрабатыватьежесекундно", true);
  // Two failed readings leave two messages in total, the failure and the notice that per-second
  // mode is off; the second pass adds no further notice. The stand's 0.300 does not reach the
  // register, whose mass stays 0.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(scale_readweight(scales, i == 0));
  EXPECT_EQ(scales.value().Get(u"весполучен"), false);
  EXPECT_EQ(scales.value().Get(u"масса"), 0);
  EXPECT_EQ(scales.value().Get(u"текстошибки"), u"Вес не успокоился"_s);
  EXPECT_EQ(scales.value().Get(u"обрабатыватьежесекундно"), false);
  EXPECT_THAT(
      stand_->Messages(),
      ElementsAre(u"Ошибка: Весы \"Весы 2\": Ошибка весов:\nВес не успокоился",
                  u"Ошибка: Весы \"Весы 2\": ошибка связи.\nЕжесекундное обновление массы отключено"));
  EXPECT_FALSE(scale_checkstable(scales));
}

TEST_F(Scales, InitialisationAndDeinitialisationKeepTheCacheExact) {
  // Four settings make 1 to 4 the valid rows; 0 and 5 give an empty value without a message. Rows
  // 3 and 4 each add one message, and none of these leaves a scales row behind.
  for (const int32_t row : {0, 5}) EXPECT_TRUE(scale_init(row, kNull, kNull).IsEmpty());
  EXPECT_TRUE(scale_init(3, kNull, kNull).IsEmpty());
  EXPECT_TRUE(scale_init(4, kNull, kNull).IsEmpty());
  EXPECT_EQ(stand_->GetShop().scales->Count(), 0);
  EXPECT_THAT(stand_->Messages(),
              ElementsAre(u"Ошибка: Ошибка: Не открыта обработка Missing.epf: Весы 3",
                          u"Ошибка: Ошибка: Не инициализированы Broken.epf: Порт закрыт"));
  EXPECT_TRUE(Modules().scaleprocessings.has_value()) << "a failed initialisation leaves an empty map";
  const Register scales = Init(1);
  // Deinitialising returns the key of the removed register. As this was the last processing, the
  // whole variable is reset, unlike the empty map left by a failed initialisation.
  EXPECT_EQ(scale_done(1, kNull).Get(u"форма"), scales.Key());
  EXPECT_FALSE(Modules().scaleprocessings.has_value());
  EXPECT_FALSE(scale_readweight(scales, true));
  EXPECT_EQ(stand_->Messages().size(), 2) << "no processing, no message";
}

}  // namespace
}  // namespace tillon::cashier
