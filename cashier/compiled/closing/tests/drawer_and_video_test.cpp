// The drawers opened at a close and the video control's account of the closed check, on the
// example shop with two registers and a camera.
#include <gmock/gmock.h>

#include <QRegularExpression>

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/runtime/module_variables.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using testing::ElementsAre;

// A test calls Open() first, which builds the stand and starts both registers and the camera. It
// then fills in the payments and reads what was reported since.
class DrawerAndVideo : public testing::Test {
 protected:
  // The function returns void because the ASSERT macros inside need that. by_section decides
  // whether drawers are chosen by each register's payments or the current register's drawer is
  // opened.
  void Open(bool by_section) {
    // The example shop is changed in memory after parsing; the file on disk stays as it is for its
    // other users.
    Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
    shop["register_settings"] =
        Json::array({{{"ИмяОбработки", "Fiscal.epf"}, {"ЛУ", 1}, {"ИмяУстройства", "ККМ 1"}},
                     {{"ИмяОбработки", "Fiscal.epf"}, {"ЛУ", 2}, {"ИмяУстройства", "ККМ 2"}}});
    shop["settings"]["ОткрыватьЯщикПоСекции"] = by_section;
    shop["settings"]["ВыбиратьКредитнуюКарту"] = 2;
    shop["settings"]["ИспользоватьВидеонаблюдение"] = "";
    shop["settings"]["ПроверятьСуммуВДЯПередВозвратом"] = false;
    shop["form"]["платкарта"] = nullptr;
    shop["form"]["видыоплаты"] = nullptr;
    stand_ = onec::Stand::FromJson(QByteArray::fromStdString(shop.dump()));
    SetConnection(Value(stand_->Connection()));
    ClearModuleVariants();
    // The rows of register_settings are counted from 1, and both registers must be up before a
    // test asks for them by number.
    for (int row : {1, 2}) ASSERT_TRUE(kkm_isinited_бул(Register(kkm_init(row, kNull, kNull))));
    ASSERT_EQ(vc_init(u"Camera.epf"_s, QString()), true);
    form_ = stand_->SharedObject(u"Регистрация.Форма"_s);
    // The mark is taken last, so the messages of the start itself do not show up in Seen().
    seen_ = stand_->Messages().size();
  }
  void TearDown() override {
    // The video control is shut down while the stand is still connected.
    vc_done();
    ClearModuleVariants();
    SetConnection({});
  }
  // The register's pay rows: a sum each, and whether its pay type keeps the drawer shut.
  void Pays(int number, std::initializer_list<std::pair<int, bool>> rows) {
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView column : {u"Сумма", u"СтрокаВО"})
      table.Get(u"колонки").Call(u"добавить", column.toString());
    for (const auto& [sum, shut] : rows) {
      const Value row = table.Call(u"добавить");
      row.Set(u"сумма", sum);
      // The flag lies two levels down, in the cache row of the payment kind: строкаво, then
      // строкакэш, then неоткрыватьящик.
      const Value cash = NewObject(u"структура", u"неоткрыватьящик"_s, shut);
      row.Set(u"строкаво", NewObject(u"структура", u"строкакэш"_s, cash));
    }
    // The new table replaces the register's earlier one, so a second call for the same register
    // does not add to the first.
    DataModule::Get().GetRegister(number).value().Set(u"видыоплаты", table);
  }
  std::string Messages() const { return stand_->Messages().join(u" | "_s).toStdString(); }
  QStringList Seen() {
    // Returns what came since the last call and moves the mark past it, including messages that
    // the filter then drops. A second call with nothing in between therefore gives an empty list.
    QStringList seen = stand_->Messages().mid(seen_);
    seen_ = stand_->Messages().size();
    // Keeps the register's own drawer messages and four kinds from the video control. The names
    // are matched from their start, so СкидкаНа also lets СкидкаНаПокупку through.
    return seen.filter(
        QRegularExpression(u"^(ОткрытьЯщик|Видеоконтроль: (ОткрытьЯщик|Оплата|Подитог|СкидкаНа))"_s));
  }

  std::shared_ptr<onec::Stand> stand_;
  Value form_;
  qsizetype seen_ = 0;
};

TEST_F(DrawerAndVideo, DrawersOpenWhereMoneyIsTakenInOrTheCurrentRegisterOtherwise) {
  Open(true);
  Pays(1, {{100, false}});
  // Neither row opens drawer 2: the first allows it but has a sum of 0, the second has 50 but
  // keeps the drawer shut. Just the 100 on register 1 counts.
  Pays(2, {{0, false}, {50, true}});
  doopendrawer();
  EXPECT_THAT(Seen(), ElementsAre(u"ОткрытьЯщик: 1", u"Видеоконтроль: ОткрытьЯщик(Нет)"))
      << "a sum of 0 and a pay type that keeps the drawer shut open nothing" << Messages();

  // Register 2 keeps its rows from above, so now no payment on either register opens a drawer.
  Pays(1, {{100, true}});
  doopendrawer();
  EXPECT_THAT(Seen(), ElementsAre()) << "nothing opened, nothing told";

  // A new stand without payment tables: with the section setting off, drawer 1 opens without a
  // look at the payments.
  Open(false);
  doopendrawer();
  EXPECT_THAT(Seen(), ElementsAre(u"ОткрытьЯщик: 1", u"Видеоконтроль: ОткрытьЯщик(Нет)"));
}

// The closed check as the camera sees it: the discounts of the live lines, the subtotal and each
// payment, the change going with cash alone and the payment card's code from its pay type on.
TEST_F(DrawerAndVideo, TheCameraSeesTheLiveLinesTheSubtotalAndEachPaymentWithItsChange) {
  Open(false);
  const Value lines = form_.Get(u"составчека");
  // Of these lines just the first is reported as a discount. Kinds 2 and 4 have discounts but are
  // not live, and the last line is live with a discount of 0.
  for (const auto& [kind, sum, discount] :
       {std::tuple{0, 100, 10}, std::tuple{2, 40, 4}, std::tuple{4, 30, 3}, std::tuple{0, 60, 0}}) {
    const Value line = lines.Call(u"Добавить");
    line.Set(u"тип", kind);
    line.Set(u"суммапокупки", Currency(sum));
    line.Set(u"суммаскидки", Currency(discount));
  }
  form_.Set(u"промежуточныйитог", Currency(150));
  // The subtotal's discount is the difference of the two sums, 160 - 150 = 10.
  form_.Set(u"суммабезскидки", Currency(160));
  form_.Set(u"платкарта", NewObject(u"структура", u"код"_s, u"PC7"_s));
  const Value pays = NewObject(u"таблицазначений");
  for (const QStringView column : {u"ВидОплаты", u"Сумма", u"СтрокаКэш"})
    pays.Get(u"колонки").Call(u"добавить", column.toString());
  // Two payments should be reported: kind 3 has a sum of 0 and kind 4 is marked as unavailable.
  for (const auto& [kind, sum, available] : {std::tuple{1, 100, true}, std::tuple{2, 50, true},
                                             std::tuple{3, 0, true}, std::tuple{4, 20, false}}) {
    const Value row = pays.Call(u"добавить");
    row.Set(u"видоплаты", kind);
    row.Set(u"сумма", Currency(sum));
    row.Set(u"строкакэш", NewObject(u"структура", u"доступность"_s, available));
  }
  form_.Set(u"видыоплаты", pays);

  // The change is handed over, not worked out: the payments 100 and 50 equal the total of 150, yet
  // 30 is reported. It goes with payment kind 1, while kind 2 gets 0 and the card code PC7.
  closecheck_dovideo(Currency(30), form_);

  EXPECT_THAT(Seen(), ElementsAre(u"Видеоконтроль: СкидкаНаПокупку(СтрокаТаблицыЗначений; ; Нет; Структура)",
                                  u"Видеоконтроль: Подитог(150; 10)",
                                  u"Видеоконтроль: Оплата(150; 10; 1; 100; 30; Неопределено)",
                                  u"Видеоконтроль: Оплата(150; 10; 2; 50; 0; PC7)"));
}

// Before the check is printed the camera hears of its total, the customer's sum and the change;
// without video surveillance it hears nothing and the closing goes on all the same.
TEST_F(DrawerAndVideo, TheCameraHearsOfTheChangeBeforeThePrinting) {
  Open(false);
  form_.Set(u"промежуточныйитог", Currency(150));
  const Value pays = NewObject(u"таблицазначений");
  pays.Get(u"колонки").Call(u"добавить", u"Сумма"_s);
  for (const int sum : {100, 70}) pays.Call(u"добавить").Set(u"сумма", Currency(sum));
  form_.Set(u"видыоплаты", pays);
  // Unlike Seen(), this does not move the mark, so each call looks at the messages since Open().
  const auto events = [&] { return stand_->Messages().mid(seen_).filter(u"ОтправитьСобытие"_s); };
  int32_t mode = 0;
  // The setting is switched on the same stand between two calls, so it has to be read at each call
  // and not once at the start.
  DataModule::Get().value().Set(u"использоватьвидеонаблюдение", QString());
  EXPECT_TRUE(beforeprintcheque_бул(mode, form_));
  EXPECT_THAT(events(), testing::IsEmpty());
  DataModule::Get().value().Set(u"использоватьвидеонаблюдение", u"Camera.epf"_s);
  EXPECT_TRUE(beforeprintcheque_бул(mode, form_));
  // The customer's sum is the total of the payment rows, 100 + 70 = 170, and the change is 170 -
  // 150 = 20.
  EXPECT_THAT(events(), ElementsAre(u"Видеоконтроль: ОтправитьСобытие(ПередНачаломПечати; "
                                    u"{Итог=150, СуммаКлиента=170, Сдача=20})"_s));
}

// Before a sale is returned in cash, each register with a cash part must hold it in its drawer; the
// first one short says so, by its name when the workplace has several registers.
TEST_F(DrawerAndVideo, ACashReturnIsRefusedByTheFirstRegisterShortOfCash) {
  Open(false);
  const Value data = DataModule::Get().value();
  data.Set(u"проверятьсуммувдяпередвозвратом", true);
  data.Set(u"работаснесколькимиккм", true);
  // Mode 0 with the sale flag off makes the form's check a return, the case in which the drawers
  // are checked.
  form_.Set(u"текущийрежимчека", 0);
  form_.Set(u"типчека_продажа", false);
  const auto cash = [](int32_t number, int sum) {
    const Value kkm = DataModule::Get().GetRegister(number).value();
    kkm.Set(u"сумма", Currency(sum));
    const Value table = NewObject(u"таблицазначений");
    for (const QStringView column : {u"ВидОплаты", u"Сумма"})
      table.Get(u"колонки").Call(u"добавить", column.toString());
    const Value row = table.Call(u"добавить");
    // A sum of 0 gets payment kind 2 instead of cash, so register 1 has no cash part and passes
    // with nothing in its drawer.
    row.Set(u"видоплаты", sum == 0 ? 2 : 1);
    row.Set(u"сумма", Currency(sum));
    kkm.Set(u"видыоплаты", table);
  };
  cash(1, 0);
  cash(2, 100);
  Value answer;
  // The session is opened before the cash is paid in. Register 2 then holds 50 against a return of
  // 100 and is refused.
  ASSERT_TRUE(kkm_opensession_бул(DataModule::Get().GetRegister(2), answer));
  ASSERT_TRUE(kkm_cashincome_бул(DataModule::Get().GetRegister(2), Currency(50), false, true));
  // Taken after the cash income, so that its messages are not compared with the refusal.
  const qsizetype before = stand_->Messages().size();
  EXPECT_FALSE(проверитьсуммуналичныхвккм_бул(form_));
  EXPECT_THAT(stand_->Messages().mid(before),
              ElementsAre(u"Ошибка: В ККМ \"ККМ 2\" недостаточно наличных в денежном ящике!\nВ ДЯ: 50,00\n"
                          u"Сумма возврата: 100,00"_s));
  // 50 more makes exactly 100, which is enough: the drawer may be emptied by the return.
  ASSERT_TRUE(kkm_cashincome_бул(DataModule::Get().GetRegister(2), Currency(50), false, true));
  EXPECT_TRUE(проверитьсуммуналичныхвккм_бул(form_));
}

}  // namespace
}  // namespace tillon::cashier
