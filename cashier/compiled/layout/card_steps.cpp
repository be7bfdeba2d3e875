/*
 * Fills the loyalty card, bonus card and cash movement reason tags of a receipt text in place. The
 * fillers read the check form or the register and put blanks or defaults where the source is
 * empty, so that the tags do not stay in the print. During registration the loyalty figures are
 * carried forward by the current check, while a viewed check shows the figures as the card holds
 * them. The results go into the text alone, and the card is not updated.
 */
#include "cashier/compiled/layout/card_steps.h"

#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "platform/core/clock.h"

namespace tillon::cashier {
namespace {

// A check being registered, not viewed: its card figures change with it.
bool Registering(const Value& form) {
  return !GenToBoolean(form.Get(u"просмотрчека")) && !form.Get(u"ид_окна").IsEmpty();
}

}  // namespace

Value ComputerTime() { return Now(); }

void FillLoyaltyCardTags(QString& text, const Register& kkm, const Value& form) {
  const Value card = form.Get(u"дисконтнаякарта");
  // A card may be absent or present but blank; both cases clear the whole group of tags and stop
  // before a card field is read.
  if (card.IsEmpty() || GenToBoolean(card.Call(u"пустая"))) {
    for (const QStringView tag :
         {u"<ДисконтнаяКарта.Код>", u"<ДисконтнаяКарта.Наименование>", u"<ДисконтнаяКарта.ТекстДляЧека>",
          u"<ДисконтнаяКарта.Накопление>", u"<ДисконтнаяКарта.Бонусы>", u"<ДисконтнаяКарта.КоличествоЧеков>",
          u"<ДисконтнаяКарта.НомерТелефона>", u"<ДисконтнаяКарта.АдресЭлектроннойПочты>"})
      PutTag(text, tag, QString());
    return;
  }
  PutTag(text, u"<ДисконтнаяКарта.Код>", GenTrimAll(GenString(card.Get(u"код"))));
  PutTag(text, u"<ДисконтнаяКарта.Наименование>", GenString(card.Get(u"наименование")));
  PutTag(text, u"<ДисконтнаяКарта.ТекстДляЧека>", GenString(card.Get(u"текстдлячека")));
  // The customer's own contacts, as the customer gave them.
  PutOutside(text, u"<ДисконтнаяКарта.НомерТелефона>", card.Get(u"номертелефона"));
  PutOutside(text, u"<ДисконтнаяКарта.АдресЭлектроннойПочты>", card.Get(u"адресэлектроннойпочты"));
  int32_t checks = GenToInteger(card.Get(u"количествочеков"));
  Currency accumulation = GenToFloat(card.Get(u"накопление"));
  Currency bonuses = GenToFloat(card.Get(u"суммабонуса"));
  if (Registering(form)) {
    // A return works in the opposite direction: with 2000 accumulated, a sale of 500 prints 2500
    // and a return of 500 prints 1500.
    const int sign = GenToBoolean(form.Get(u"типчека_продажа")) ? 1 : -1;
    // This flag holds back the check count and the accumulation, but not the bonuses, which are
    // handled after it.
    if (!GenToBoolean(card.Get(u"невестинакопление"))) {
      ++checks;
      accumulation += GenToFloat(form.Get(u"промежуточныйитог")) * sign;
    }
    const Value bonus = getbonuspaystructure(kkm);
    const Currency increment = GenToFloat(bonus.Get(u"increment"));
    const Currency paid = GenToFloat(bonus.Get(u"paysum"));
    // With 100 bonuses, 30 earned and 50 paid, a sale prints 80 and a return 120. Equal amounts
    // cancel out, so the balance is left as it is.
    if (increment - paid != Currency()) bonuses = bonuses + increment * sign - paid * sign;
  }
  PutTag(text, u"<ДисконтнаяКарта.Накопление>", FormatValue1C(accumulation, kMoneyFormat));
  PutTag(text, u"<ДисконтнаяКарта.Бонусы>", FormatValue1C(bonuses, kMoneyFormat));
  PutTag(text, u"<ДисконтнаяКарта.КоличествоЧеков>", FormatValue1C(checks, u"ЧДЦ=0; ЧРД=.; ЧН=0; ЧГ="));
}

void FillBonusCardTags(QString& text, const Value& form) {
  QString code;
  Currency sum;
  const Value card = form.Get(u"дисконтнобонусныйпроцессинг_кодкарты");
  if (!card.IsEmpty()) {
    // The cut to 20 characters comes first, so a question mark among them makes the printed code
    // shorter.
    code = GenStrReplace(GenLeft(GenString(card.Get(u"трэк2")), 20), u"?"_s, QString());
    sum = GenToFloat(form.Get(u"дисконтнобонусныйпроцессинг_суммабонусовнакарте"));
    const Value global = AppDispatch();
    const Value data = DataModule::Get().value();
    for (const Value line : form.Get(u"видыоплаты")) {
      const Value processing = data.Get(u"дисконтнобонусныйпроцессинг");
      const Value number = line.Get(u"строкакэш").Get(u"номербанковскойоплаты");
      // Payments made through the bonus processing are taken off the balance: 300 on the card less
      // 120 paid prints 180. The floor below prints zero if they exceed it.
      if (GenToBoolean(global.Call(u"СравнитьДваЗначения", number, processing)))
        sum -= GenToFloat(line.Get(u"сумма"));
    }
    if (sum < Currency()) sum = Currency();
  }
  PutOutside(text, u"<ДБКарта.Код>", code);
  PutTag(text, u"<ДБКарта.СуммаБонусов>", FormatValue1C(sum, kMoneyFormat));
}

void FillReasonTags(QString& text, const Register& kkm) {
  const Value reason = kkm.value().Get(u"причинавнесения");
  // With no reason chosen the code prints as 0 and the name as empty text.
  QString code = u"0"_s;
  QString name;
  if (!reason.IsEmpty()) {
    code = FormatValue1C(reason.Get(u"код"), u"ЧГ=;ЧН=");
    name = GenTrimAll(GenString(reason.Get(u"наименование")));
  }
  PutTag(text, u"<КодПричиныВнесенияВыплаты>", code);
  PutTag(text, u"<ПричинаВнесенияВыплаты>", name);
}

}  // namespace tillon::cashier
