// The steps of a normal closing before the registers close.
#include <gmock/gmock.h>

#include "cashier/compiled/closing/closing.h"
#include "cashier/runtime/module_variables.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using testing::ElementsAre;

// Certificates of a sale: one redeemed in full that asks to be told, one with a blank name, one
// that is only partly written off, one that cannot be redeemed, one without a certificate, one of
// a kind that may not be written off in part and one whose kind does not ask to be told.
const char kShop[] = R"({
  "metadata": {"name": "Касса", "version": "5.1.7.19"},
  "settings": {"использоватьккм": 1},
  "form": {"типчека_продажа": true, "сертификаты": {"table": [
    {"сумма": 500, "кодсертификата": "  A-1 ", "видсертификата": {"негасимый": false,
     "возможнонеполноесписывание": true, "сообщатьпригашении": true},
     "сертификат": {"остаток": 500, "наименование": "Подарок"}},
    {"сумма": 300, "кодсертификата": "B-2", "видсертификата": {"негасимый": false,
     "возможнонеполноесписывание": true, "сообщатьпригашении": true},
     "сертификат": {"остаток": 200, "наименование": "  "}},
    {"сумма": 100, "кодсертификата": "C-3", "видсертификата": {"негасимый": false,
     "возможнонеполноесписывание": true, "сообщатьпригашении": true},
     "сертификат": {"остаток": 400, "наименование": "Часть"}},
    {"сумма": 100, "кодсертификата": "D-4", "видсертификата": {"негасимый": true,
     "возможнонеполноесписывание": false, "сообщатьпригашении": true},
     "сертификат": {"остаток": 100, "наименование": "Вечный"}},
    {"сумма": 100, "кодсертификата": "E-5", "видсертификата": {"негасимый": false,
     "возможнонеполноесписывание": false, "сообщатьпригашении": true}, "сертификат": null},
    {"сумма": 100, "кодсертификата": "F-6", "видсертификата": {"негасимый": false,
     "возможнонеполноесписывание": false, "сообщатьпригашении": true},
     "сертификат": {"остаток": 400, "наименование": "Целиком"}},
    {"сумма": 0, "кодсертификата": "G-7", "видсертификата": {"негасимый": false,
     "возможнонеполноесписывание": false, "сообщатьпригашении": true},
     "сертификат": {"остаток": 0, "наименование": "Пустой"}},
    {"сумма": 100, "кодсертификата": "H-8", "видсертификата": {"негасимый": false,
     "возможнонеполноесписывание": false, "сообщатьпригашении": false},
     "сертификат": {"остаток": 100, "наименование": "Молча"}}]}}
})";

class PaymentsBeforeClose : public testing::Test {
 protected:
  PaymentsBeforeClose() : stand_(onec::Stand::FromJson(kShop)) {
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
  }
  ~PaymentsBeforeClose() override {
    ClearModuleVariants();
    SetConnection({});
  }
  Value Form() const { return Value(stand_->SharedObject(u"Регистрация.Форма"_s)); }

  std::shared_ptr<onec::Stand> stand_;
};

TEST_F(PaymentsBeforeClose, ASaleTellsOfEachCertificateRedeemedInFullWhoseKindAsks) {
  NotifyRedemptions(Form());
  EXPECT_THAT(
      stand_->Messages(),
      ElementsAre(u"Ошибка: Погашение сертификата: Сертификат \"Подарок\" с номером A-1 будет погашен."_s,
                  u"Ошибка: Погашение сертификата: Сертификат с номером B-2 будет погашен."_s,
                  u"Ошибка: Погашение сертификата: Сертификат \"Целиком\" с номером F-6 будет погашен."_s));
}

TEST_F(PaymentsBeforeClose, AReturnTellsOfNoRedemption) {
  Form().Set(u"типчека_продажа", false);
  NotifyRedemptions(Form());
  EXPECT_TRUE(stand_->Messages().isEmpty());
}

}  // namespace
}  // namespace tillon::cashier
