// The verification adapter against the stand's verification processings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cashier/compiled/devices/verification.h"
#include "platform/testing/testing.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Runs the verification functions, which find their processing by file name instead of through a
// register. Initialisation caches the processing and adds a row to the shop's list of methods; the
// other operations use the cached one or open it for a single call. Tests compare results, the
// cache, the list and the messages, since these change independently of each other.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"КаталогВнешнихКомпонент": "/addins/"},
  "session": {"тиллон5управляемыеформы": false},
  "processings": {
    "Verification/Sms.epf": {"kind": "verification", "code": "1234"},
    "Verification/Text.epf": {"kind": "verification", "number": "17"},
    "Verification/Broken.epf": {"kind": "verification", "raises": "Сервис недоступен"}
  }
})";

class Verification : public testing::Test {
 protected:
  Verification() {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
  }
  ~Verification() override {
    ClearModuleVariants();
    SetConnection({});
  }
  // Returns the messages added since the previous call and moves the mark to the end. After three
  // messages have been read, the next call starts at index 3.
  QStringList Seen() {
    QStringList seen = stand_->Messages().mid(seen_);
    seen_ = stand_->Messages().size();
    return seen;
  }
  // Values follow the order of the field names. The settings text is fixed because the stand
  // repeats it in its initialisation message, where tests look for it.
  Value Parameters(const QString& name) {
    return NewObject(u"Структура", u"name,settings,displayName"_s, name, u"Порог=1"_s, u"СМС"_s);
  }
  int Listed() { return stand_->GetShop().verification_methods->Count(); }

  std::shared_ptr<onec::Stand> stand_ = onec::Stand::FromJson(kShop);
  qsizetype seen_ = 0;
};

TEST_F(Verification, InitialiseConfirmAndDeinitialise) {
  ASSERT_TRUE(инициализировать(Parameters(u"Sms.epf"_s)));
  // Repeating an initialisation runs the processing again and adds a second row, but the cache is
  // keyed by name and still holds one entry.
  ASSERT_TRUE(инициализировать(Parameters(u"Sms.epf"_s)));
  EXPECT_EQ(Listed(), 2) << "a row for each initialisation";
  EXPECT_EQ(Modules().verificationprocessings->size(), 1u);
  const Value row = GenGetItem(stand_->GetShop().verification_methods, 0);
  EXPECT_EQ(row.Get(u"типустройства"), u"Sms.epf"_s);
  EXPECT_EQ(row.Get(u"имяустройства"), u"СМС"_s);

  const int32_t number = получитьномердлятранзакции(u"Sms.epf"_s);
  EXPECT_EQ(number, 1);
  Value code = u"0000"_s;
  EXPECT_FALSE(отправитькодподтверждения(u"Sms.epf"_s, code, number));
  EXPECT_EQ(code, u"Неверный код"_s) << "the processing's answer reaches the caller";
  code = u"1234"_s;
  // The number is wrapped in a Value to show that the callee cannot change it, in contrast to the
  // code, which comes back replaced by the processing's answer when it is wrong.
  const Value transaction = number;
  EXPECT_TRUE(отправитькодподтверждения(u"Sms.epf"_s, code, transaction));
  EXPECT_EQ(transaction, 1) << "the third value goes as a copy";

  // Removes the cache entry but leaves both list rows. A name that was never initialised also
  // counts as success and adds no message.
  EXPECT_TRUE(деинициализировать(u"Sms.epf"_s));
  EXPECT_TRUE(Modules().verificationprocessings->empty());
  EXPECT_EQ(Listed(), 2) << "the list is the configuration's";
  EXPECT_TRUE(деинициализировать(u"Never.epf"_s));
  EXPECT_THAT(Seen(),
              ElementsAre(u"Верификация: инициализировать Порог=1", u"Верификация: инициализировать Порог=1",
                          u"Верификация: деинициализировать"));
}

TEST_F(Verification, FailuresAreToldWithTheOperationsTitle) {
  // A structure without a name and a name made of blanks are both refused as empty, each under the
  // title of its own operation.
  EXPECT_FALSE(инициализировать(NewObject(u"Структура")));
  EXPECT_FALSE(деинициализировать(u"  "_s));
  EXPECT_FALSE(инициализировать(Parameters(u"Broken.epf"_s)));
  // Zero stands for failure here, whether the processing cannot be found or raises an error; the
  // messages tell the two apart.
  EXPECT_EQ(получитьномердлятранзакции(u"Missing.epf"_s), 0);
  EXPECT_EQ(получитьномердлятранзакции(u"Broken.epf"_s), 0);
  Value code = u"1"_s;
  EXPECT_FALSE(отправитькодподтверждения(u"Broken.epf"_s, code, 1));
  QString settings;
  настройка(u"Broken.epf"_s, settings);
  EXPECT_THAT(
      Seen(),
      ElementsAre(
          u"Ошибка: Инициализация способа верификации: Имя обработки не может быть пустым!",
          u"Ошибка: Деинициализация способа верификации: Имя обработки не может быть пустым!",
          u"Ошибка: Получение номера для транзакции: Не удалось найти форму обработки Missing.epf",
          u"Ошибка: Получение номера для транзакции: Ошибка получения номера обработки Broken.epf\n"
          u"Сервис недоступен",
          u"Ошибка: Отправка кода подтверждения: Ошибка вызова процедуры отправки кода подтверждения в "
          u"обработке Broken.epf\nСервис недоступен",
          u"Ошибка: Настройка: Ошибка вызова процедуры настройки в обработке Broken.epf\nСервис недоступен"))
      << "a raising initialisation says nothing";
  // None of the failures, including the initialisation that raised, may leave a cached processing
  // or a list row.
  EXPECT_FALSE(HasProcessingCache(kVerification));
  EXPECT_EQ(Listed(), 0);
}

TEST_F(Verification, AnUncachedProcessingServesOneCall) {
  // No initialisation comes first, so each call opens the processing for itself and the cache
  // stays absent. The stand answers with the text "17", which is converted to the number 17.
  EXPECT_EQ(получитьномердлятранзакции(u"Text.epf"_s), 17) << "a text holding a number is read";
  QString settings;
  настройка(u"Text.epf"_s, settings);
  EXPECT_EQ(settings, u"Попыток=3"_s);
  EXPECT_FALSE(HasProcessingCache(kVerification));
}

}  // namespace
}  // namespace tillon::cashier
