// How the buyer gets the check: on paper, or electronically to the e-mail address or telephone
// number the buyer gives, which may also be kept on the check's discount card.
#include "cashier/compiled/closing/customer_data.h"

#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

Value Data() { return DataModule::Get().value(); }
int32_t Setting(QStringView name) { return GenToInteger(Data().Get(name)); }

// The kind of what the buyer gave.
enum class ContactKind : int32_t { kNone = 0, kEmail = 1, kPhone = 2 };

struct BuyerData {
  Value data;
  ContactKind kind = ContactKind::kNone;
};

// The form may rewrite the data in place, so the caller's value can differ after the call. The
// number it returns is taken as the kind unchecked: 0, 1 or 2 are expected.
ContactKind KindOf(const Value& form, Value& data) {
  Value text = QString();
  return static_cast<ContactKind>(
      GenToInteger(form.Call(u"обработатьданныедляотправкичекапокупателю", ByRef(data), ByRef(text))));
}

BuyerData ReadBuyer(const Value& form) {
  BuyerData buyer{form.Get(u"получитьданныепокупателя")};
  // Found after the data are in place, because the same call also cleans them up.
  buyer.kind = KindOf(form, buyer.data);
  return buyer;
}

// Setting 1 drops the paper for either contact, 2 for a phone only, 3 for an e-mail only, and 4
// even when the buyer gave nothing. With 0 the paper stays.
bool NoPaperFor(ContactKind kind, int32_t setting) {
  return setting == 4 || (kind == ContactKind::kEmail && (setting == 1 || setting == 3)) ||
         (kind == ContactKind::kPhone && (setting == 1 || setting == 2));
}

// Setting 1 asks only when there is no contact, 2 only when there is one, and 3 in both cases.
bool AskFor(ContactKind kind, int32_t setting) {
  return setting == 3 || (setting == 1 && kind == ContactKind::kNone) ||
         (setting == 2 && kind != ContactKind::kNone);
}

QString PaperQuestion(const BuyerData& buyer) {
  QString question = u"Нужен бумажный чек?\n"_s;
  switch (buyer.kind) {
    case ContactKind::kNone: return question + u"Данные покупателя не указаны.";
    case ContactKind::kEmail: return question + u"Чек будет отправлен на почту: " + GenString(buyer.data);
    case ContactKind::kPhone: return question + u"Чек будет отправлен по СМС: " + GenString(buyer.data);
  }
  return question;
}

// The card's properties that a change of the card writes back as they are.
constexpr QStringView kCardProperties[] = {
    u"ТекстДляЧека",   u"КартаЗапрещена", u"НеВестиНакопление",
    u"СхемаСообщений", u"ТипКарты",       u"ИспользоватьКакПлатежную",
    u"ДеньРождения",   u"НомерТелефона",  u"АдресЭлектроннойПочты",
    u"Группы",
};

}  // namespace

// Puts the buyer's contact on the card, then writes the card and a journal row. Without a usable
// card or contact it returns with nothing written.
void updatedc(const Value& form, const Value& card, const QString& buyer_data) {
  Value form_ref = form;
  Value card_ref = card;
  Value data_ref = buyer_data;
  if (const auto handler = FindHook(HookName{u"ProtectedModules.UpdateDC.ПредОбработка"}, ByRef(form_ref))) {
    handler->Run(ByRef(form_ref), ByRef(card_ref), ByRef(data_ref));
    if (handler->Refused()) return;
  }
  const Value data = Data();
  if (card_ref.IsEmpty() || GenToBoolean(card_ref.Call(u"пустая")) || GenIsBlankString(GenString(data_ref)))
    return;
  // The default address stands for a buyer who gave none; it never belongs on a card.
  if (GenString(data_ref) == GenString(data.Get(u"отключениепечати_почтапоумолчанию"))) return;
  // The form may clean the data up; the card gets them as cleaned.
  const ContactKind kind = KindOf(form_ref, data_ref);
  if (kind == ContactKind::kNone) return;
  const QString given = GenString(data_ref);

  bool changed = false;
  const int32_t store = Setting(u"сохранятьданныепокупателявдк");
  // Mode 1 only fills an empty field, so a contact already on the card is kept; mode 2 replaces
  // one that differs.
  if (store == 1) {
    if (kind == ContactKind::kPhone && GenIsBlankString(GenString(card_ref.Get(u"номертелефона")))) {
      card_ref.Set(u"номертелефона", given);
      changed = true;
    } else if (kind == ContactKind::kEmail &&
               GenIsBlankString(GenString(card_ref.Get(u"адресэлектроннойпочты")))) {
      card_ref.Set(u"адресэлектроннойпочты", given);
      changed = true;
    }
  } else if (store == 2) {
    if (kind == ContactKind::kPhone) {
      Value phone = card_ref.Get(u"номертелефона");
      // The stored number is put through the same clean-up before comparing, so a difference in
      // notation alone causes no write. It works on a copy, and the card's own text stays.
      const bool same = KindOf(form_ref, phone) == ContactKind::kPhone && GenString(phone) == given;
      if (!same) {
        card_ref.Set(u"номертелефона", given);
        changed = true;
      }
    } else if (kind == ContactKind::kEmail && GenString(card_ref.Get(u"адресэлектроннойпочты")) != given) {
      card_ref.Set(u"адресэлектроннойпочты", given);
      changed = true;
    }
  }
  if (!changed) return;

  Value properties = NewObject(u"соответствие");
  // The map takes all the listed properties, changed or not, each read from the card by its
  // lower-case name.
  for (const QStringView name : kCardProperties)
    properties.Call(u"вставить", name.toString(), card_ref.Get(name.toString().toLower()));
  data.Call(u"изменитьдисконтнуюкартубезобработчиков", card_ref.Get(u"код"), card_ref.Get(u"накопление"),
            card_ref.Get(u"количествочеков"), card_ref.Get(u"суммабонуса"), card_ref.Get(u"наименование"),
            ByRef(properties));
  // The change also goes to the journal, as a transaction of type 121 with the card's code, bonus
  // sum and check count.
  Value table = data.Call(
      u"добавитьтранзакциювтаблицу", Value(), data.Get(u"получитьпользователя").Get(u"код"), 121, Value(), 1,
      card_ref.Get(u"код"), card_ref.Get(u"суммабонуса"), card_ref.Get(u"количествочеков"), 0);
  data.Call(u"записатьтранзакции", ByRef(table));
}

// Decides before the closing whether paper is printed. Apart from a hook's own answer, false comes
// only from a question answered with neither yes nor no.
bool getcustomerdata_бул(const Value& form) {
  Value form_ref = form;
  if (const auto handler =
          FindHook(HookName{u"ProtectedModules.GetCustomerData_бул.ПредОбработка"}, ByRef(form_ref))) {
    const Value answer = handler->Run(ByRef(form_ref));
    if (handler->Refused()) return GenToBoolean(answer);
  }
  const int32_t enter = Setting(u"вводданныхпокупателяпередзакрытиемчека");
  const int32_t ask_paper = Setting(u"отключениепечати_задаватьвопрос");
  const int32_t paper = Setting(u"отключениепечатиначековойленте");
  const int32_t store = Setting(u"сохранятьданныепокупателявдк");
  // With nothing to enter, ask or switch off, the contact may still go on the card, and the print
  // mode is left untouched.
  if (enter == 0 && ask_paper == 0 && paper == 0) {
    if (store > 0) {
      const BuyerData buyer = ReadBuyer(form_ref);
      if (buyer.kind != ContactKind::kNone)
        updatedc(form_ref, form_ref.Get(u"дисконтнаякарта"), GenString(buyer.data));
    }
    return true;
  }
  // An earlier attempt may have left printing off. It is switched back on first, so that the
  // choice below starts from paper.
  if (GenToBoolean(form_ref.Get(u"печатьнаккмотключена"))) {
    setprintmode(0);
    form_ref.Set(u"печатьнаккмотключена", false);
  }
  // Setting 2 opens the entry each time, 1 only when the form holds no contact yet.
  const bool ask_data = enter == 2 || (enter == 1 && ReadBuyer(form_ref).kind == ContactKind::kNone);
  if (ask_data) {
    form_ref.Call(u"обнулитьглавноеполе");
    form_ref.Call(u"функцияформырегистрации_вводпочтытелефона");
  }
  // Read again, since the entry above may have changed the contact.
  const BuyerData buyer = ReadBuyer(form_ref);
  if (buyer.kind != ContactKind::kNone && store > 0)
    updatedc(form_ref, form_ref.Get(u"дисконтнаякарта"), GenString(buyer.data));

  bool no_paper = NoPaperFor(buyer.kind, paper);
  // The answer overrides the setting both ways: a yes brings back paper that the setting would
  // drop.
  if (AskFor(buyer.kind, ask_paper)) {
    const QString answer =
        GenString(AppDispatch().Call(u"интерфвопросданетотмена", PaperQuestion(buyer), u"Нет"_s));
    // Any other answer ends here with printing still on, but a contact stored on the card above
    // stays there.
    if (answer == u"Нет")
      no_paper = true;
    else if (answer == u"Да")
      no_paper = false;
    else
      return false;
  }
  if (no_paper) {
    const Value fallback = Data().Get(u"отключениепечати_почтапоумолчанию");
    // The default address is set only after the card was updated, and only for a buyer with no
    // contact, so a given address is not overwritten.
    if (buyer.kind == ContactKind::kNone && !GenIsBlankString(GenString(fallback)))
      form_ref.Call(u"установитьданныепокупателя", fallback);
    setprintmode(1);
    // Complete reads this flag to switch printing back on after the check; the mode and the flag
    // must change together.
    form_ref.Set(u"печатьнаккмотключена", true);
  }
  return true;
}

}  // namespace tillon::cashier
