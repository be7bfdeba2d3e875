// The advertising block printed after a closed check.
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/card_steps.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/template_sections.h"

namespace tillon::cashier {
namespace {

struct Ad {
  Register kkm;
  Value form;
  Value Entry(QStringView name) const { return kkm.value().Get(name); }
  Value Form(QStringView name) const { return form.Get(name); }
  Value Terminal() const { return DataModule::Get().value().Get(u"получитьпостерминал"); }
};

Value Text(const Value& value) { return GenString(value); }

constexpr TagRow<Ad> kRows[] = {
    {u"<НомерЧека>", [](const Ad& a) { return a.Entry(u"номерчека"); }, kCodeFormat},
    {u"<ПромежуточныйИтог>",
     [](const Ad& a) { return Value(GenToFloat(a.Entry(u"сумма")) - GenToFloat(a.Entry(u"суммаскидки"))); },
     kMoneyFormat},
    {u"<ДисконтнаяКарта>",
     [](const Ad& a) {
       const Value card = a.Form(u"дисконтнаякарта");
       return card.IsEmpty() ? Value(QString()) : Text(card.Get(u"текстдлячека"));
     }},
    {u"<Режим>", [](const Ad& a) { return a.Form(u"режим"); }, kCodeFormat},
    {u"<ДатаПК>", [](const Ad&) { return ComputerTime(); }, u"ДФ=dd.MM.yy"},
    {u"<ВремяПК>", [](const Ad&) { return ComputerTime(); }, u"ДФ=HH:mm"},
    {u"<ДатаЧека>", [](const Ad& a) { return a.Form(u"датачека"); }, u"ДФ=dd.MM.yy"},
    {u"<ВремяЧека>", [](const Ad& a) { return a.Form(u"датачека"); }, u"ДФ=HH:mm"},
    {u"<НомерККМ>", [](const Ad& a) { return a.Entry(u"номер"); }, kCodeFormat},
    {u"<НомерКассы>", [](const Ad& a) { return a.Terminal().Get(u"код"); }, kCodeFormat},
    {u"<НазваниеКассы>", [](const Ad& a) { return Text(a.Terminal().Get(u"наименование")); }},
    {u"<ЭтоКопияЧека>", [](const Ad& a) { return Value(FlagText(GenToBoolean(a.Form(u"просмотрчека")))); }},
    // Mode 1 alone here; the top and bottom blocks say "Истина" for every mode but 0.
    {u"<ЭтоРежимПокупки>",
     [](const Ad& a) { return Value(FlagText(GenToInteger(a.Form(u"текущийрежимчека")) == 1)); }},
    {u"<ТипЧека>", [](const Ad& a) { return a.Form(u"типзакрываемогочека"); }, kCodeFormat},
    {u"<ШтрихкодЧека>", [](const Ad& a) { return Value(GenTrimAll(GenString(a.Entry(u"штрихкодчека")))); }},
    {u"<ЭтоВозврат>", [](const Ad& a) { return Value(FlagText(!GenToBoolean(a.Form(u"типчека_продажа")))); }},
    {u"<ДанныеПокупателя>", [](const Ad& a) { return a.form.Get(u"получитьданныепокупателя"); }, {}, true},
};

// The card's credit less what the check pays with it, registered or viewed alike.
void FillPayCardTags(QString& text, const Ad& a) {
  const Value card = a.Form(u"платкарта");
  if (card.IsEmpty()) {
    for (const QStringView tag :
         {u"<КредитнаяКарта.Код>", u"<КредитнаяКарта.Наименование>", u"<КредитнаяКарта.Кредит>"})
      PutTag(text, tag, QString());
    return;
  }
  const Value kind = DataModule::Get().value().Get(u"выбиратькредитнуюкарту");
  const Value line = a.Form(u"видыоплаты").Call(u"найти", kind, u"ВидОплаты"_s);
  const Currency payment = line.IsEmpty() ? Currency() : GenToFloat(line.Get(u"сумма"));
  PutTag(text, u"<КредитнаяКарта.Код>", GenTrimAll(GenString(card.Get(u"код"))));
  PutTag(text, u"<КредитнаяКарта.Наименование>", GenString(card.Get(u"наименование")));
  PutTag(text, u"<КредитнаяКарта.Кредит>",
         FormatValue1C(GenToFloat(card.Get(u"кредит")) - payment, kMoneyFormat));
}

}  // namespace

Value getadcheckblock(const Register& kkm, const QString& model, const Value& form) {
  QString block = gettxtmodelpath(model, u"ad_block"_s, kkm.value(), form);
  if (GenStrLen(block) == 0) return {};
  const Ad ad{kkm, form};
  block = FillTags(block, kRows, ad);
  FillPayCardTags(block, ad);
  FillLoyaltyCardTags(block, kkm, form);
  FillBonusCardTags(block, form);
  FillReasonTags(block, kkm);
  return convertkkmstringtoptintarray(block);
}

}  // namespace tillon::cashier
