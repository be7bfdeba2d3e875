// The data tags of the top and bottom blocks.
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/card_steps.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier {
namespace {

// Must hold every name passed to Block::Sum. In several-registers mode Sum looks names up with
// at(), which throws for a column that was not totalled here.
constexpr QStringView kTotalColumns[] = {u"Сумма",          u"СуммаСкидки",        u"СуммаКлиента",
                                         u"СуммаБезСкидки", u"СуммаСкидкиПокупок", u"СуммаПредоплаты"};

// One filling of a block. The sums come from the register, or in several-registers mode from the
// totals of the module's register list, read once.
struct Block {
  // The register, the form and the model are set by position when a Block is made, so these three
  // fields have to stay first and in this order.
  Register kkm;
  Value form;
  QString model;
  // Filled once by index in replacetegsintopbottmblocks and read by the same indexes: 0 goes to
  // the DC tag, 1 to BON-, 2 to BON+, 3 to TAX and 4 to SERT. Reordering needs both places
  // changed.
  QString texts[5];  // check discount, payment discount, bonus, tax, certificate
  bool several = false;
  std::map<QString, Currency> totals;
  // Set only after the check rows have been filled; the credit balance row reads it later.
  Value check_mode;
  // Stays zero until FillExtraPriceTags has run, so the rows that add it must be filled after
  // that.
  Currency extra_discount;

  // Rows ask for a sum by its column name and need not know the mode: the same call gives one
  // register's field, under the lower-case name, or the total over the whole list.
  Currency Sum(QStringView name) const {
    if (several) return totals.at(name.toString());
    return GenToFloat(kkm.value().Get(name.toString().toLower()));
  }
  Value Entry(QStringView name) const { return kkm.value().Get(name); }
  Value Form(QStringView name) const { return form.Get(name); }
  Value Terminal() const { return DataModule::Get().value().Get(u"получитьпостерминал"); }
};

Value Text(const Value& value) { return GenString(value); }
Value Trimmed(const Value& value) { return GenTrimAll(GenString(value)); }

// СуммаСкидки is the check discount, not yet taken off Сумма, so the net total is their
// difference. With a full price of 1000, Сумма 950, СуммаСкидки 50 and 1000 handed over, the total
// is 900, the change 1000 - 950 + 50 = 100, and all discounts together 1000 - 950 + 50 = 100.
constexpr TagRow<Block> kSumRows[] = {
    {u"<ПромежуточныйИтог>", [](const Block& b) { return Value(b.Sum(u"Сумма") - b.Sum(u"СуммаСкидки")); },
     kMoneyFormat},
    {u"<Сдача>",
     [](const Block& b) { return Value(b.Sum(u"СуммаКлиента") - b.Sum(u"Сумма") + b.Sum(u"СуммаСкидки")); },
     kMoneyFormat},
    {u"<СкидкаСЧекаВДеньгах>", [](const Block& b) { return Value(b.Sum(u"СуммаСкидки")); }, kMoneyFormat},
    {u"<СуммаБезСкидки>", [](const Block& b) { return Value(b.Sum(u"СуммаБезСкидки")); }, kMoneyFormat},
    {u"<СуммаСкидкиПокупок>", [](const Block& b) { return Value(b.Sum(u"СуммаСкидкиПокупок")); },
     kMoneyFormat},
    {u"<ИтогПрописью>",
     [](const Block& b) {
       // The amount in words is the same net total as the subtotal tag shows, so the two must be
       // changed together.
       return AppDispatch().Call(u"числопрописью", b.Sum(u"Сумма") - b.Sum(u"СуммаСкидки"),
                                 u"Л = ru_RU; ДП = Истина"_s,
                                 u"рубль,рубля,рублей,м,копейка,копейки,копеек,ж,2"_s);
     }},
    {u"<СуммаВсехСкидок>",
     [](const Block& b) { return Value(b.Sum(u"СуммаБезСкидки") - b.Sum(u"Сумма") + b.Sum(u"СуммаСкидки")); },
     kMoneyFormat},
    {u"<СуммаПредоплаты>", [](const Block& b) { return Value(b.Sum(u"СуммаПредоплаты")); }, kMoneyFormat},
    {u"<СкидкаСЧекаВПроцентах>", [](const Block& b) { return b.Form(u"скидкасчекавпроцентах"); },
     kMoneyFormat},
};

// The cashier rows read the form's кассир directly, so the caller puts a user there before this
// table is used.
constexpr TagRow<Block> kCheckRows[] = {
    {u"<Кассир>", [](const Block& b) { return Text(b.Form(u"кассир").Get(u"наименование")); }},
    {u"<КассирИНН>", [](const Block& b) { return Trimmed(b.Form(u"кассир").Get(u"инн")); }},
    {u"<ДолжностьКассира>",
     [](const Block& b) { return Text(GenGetItem(b.Form(u"кассир").Get(u"наборправ"), u"Должность"_s)); }},
    {u"<ДисконтнаяКарта>",
     [](const Block& b) {
       const Value card = b.Form(u"дисконтнаякарта");
       return card.IsEmpty() ? Value(QString()) : Text(card.Get(u"текстдлячека"));
     }},
    {u"<ТипДокументаОснования>", [](const Block& b) { return b.Form(u"типдокументаоснования"); },
     kCodeFormat},
    {u"<Режим>", [](const Block& b) { return b.Form(u"режим"); }, kCodeFormat},
    {u"<ДатаПК>", [](const Block&) { return ComputerTime(); }, u"ДФ=dd.MM.yy"},
    {u"<ВремяПК>", [](const Block&) { return ComputerTime(); }, u"ДФ=HH:mm"},
    {u"<ДатаЧека>", [](const Block& b) { return b.Form(u"датачека"); }, u"ДФ=dd.MM.yy"},
    {u"<ВремяЧека>", [](const Block& b) { return b.Form(u"датачека"); }, u"ДФ=HH:mm"},
    {u"<НомерСмены>", [](const Block& b) { return kkm_getparam(b.kkm, u"НомерСмены"_s); }, kCodeFormat},
    {u"<НомерККМ>", [](const Block& b) { return b.Entry(u"номер"); }, kCodeFormat},
    {u"<НомерКассы>", [](const Block& b) { return b.Terminal().Get(u"код"); }, kCodeFormat},
    {u"<НазваниеКассы>", [](const Block& b) { return Text(b.Terminal().Get(u"наименование")); }},
    {u"<НаименованиеСНО>",
     [](const Block& b) {
       return Text(GenGetItem(b.Form(u"названиясно"), kkm_getparam(b.kkm, u"СистемаНалогообложения"_s)));
     }},
    {u"<ЭтоКопияЧека>",
     [](const Block& b) { return Value(FlagText(GenToBoolean(b.Form(u"просмотрчека")))); }},
    {u"<ТипЧека>", [](const Block& b) { return b.Form(u"типзакрываемогочека"); }, kCodeFormat},
    {u"<ШтрихкодОтложенногоЧека>",
     [](const Block& b) { return Trimmed(b.Entry(u"штрихкодотложенногочека")); }},
    {u"<ШтрихкодЧека>", [](const Block& b) { return Trimmed(b.Entry(u"штрихкодчека")); }},
    {u"<НомерОригЧекаПродажи>", [](const Block& b) { return b.Form(u"номероригчекапродажи"); }, kCodeFormat},
    {u"<ЭтоВозврат>",
     [](const Block& b) { return Value(FlagText(!GenToBoolean(b.Form(u"типчека_продажа")))); }},
};

constexpr TagRow<Block> kCustomerRows[] = {
    {u"<ДанныеПокупателя>", [](const Block& b) { return b.form.Get(u"получитьданныепокупателя"); }, {}, true},
    {u"<ПродавецЧека>",
     [](const Block& b) {
       // The form holds only the seller's code, so the object is looked up first; a seller that is
       // not found prints as a blank.
       const Value seller =
           b.form.Call(u"получитьобъектчека", u"Продавцы"_s, b.Form(u"продавецчека"), u"Код"_s);
       return seller.IsEmpty() ? Value(QString()) : Text(seller.Get(u"наименование"));
     }},
};

void FillPayCardTags(QString& text, const Block& b) {
  const Value card = b.Form(u"платкарта");
  if (card.IsEmpty()) {
    // Without a card the tags are still replaced, by empty text, or they would be printed as they
    // stand in the template.
    for (const QStringView tag :
         {u"<КредитнаяКарта.Код>", u"<КредитнаяКарта.Наименование>", u"<КредитнаяКарта.Кредит>"})
      PutTag(text, tag, QString());
    return;
  }
  Currency change;
  // The effect of this check on the card is added only while the check is open in a window and is
  // not merely being viewed; otherwise the stored credit is printed as it is.
  if (!GenToBoolean(b.Form(u"просмотрчека")) && !b.Form(u"ид_окна").IsEmpty())
    change = getpaycardchanges(b.form, b.kkm);
  PutTag(text, u"<КредитнаяКарта.Код>", GenTrimAll(GenString(card.Get(u"код"))));
  PutTag(text, u"<КредитнаяКарта.Наименование>", GenString(card.Get(u"наименование")));
  PutTag(text, u"<КредитнаяКарта.Кредит>",
         FormatValue1C(GenToFloat(card.Get(u"кредит")) + change, kMoneyFormat));
}

// The formats differ only in the two decimals, which are asked for a nonzero value and left out
// for zero.
QString ZeroEmpty(Currency value) {
  return value == Currency() ? u"ЧН=; ЧГ=; ЧРД=."_s : u"ЧН=; ЧГ=; ЧРД=.; ЧДЦ=2"_s;
}

// The lines sold at an additional price: what they were sold for against their full price.
void FillExtraPriceTags(QString& text, Block& b) {
  // Adds up the sold lines that have an additional price. With an original price of 100, a
  // quantity of 2 and a purchase sum of 170, the full sum is 200, the difference 30 and the
  // percentage (1 - 170 / 200) * 100 = 15. No such lines leave both figures at zero.
  Currency purchase, full;
  for (const Value line : b.Form(u"составчека")) {
    if (GenToInteger(line.Get(u"тип")) != 0) continue;
    if (GenToFloat(line.Get(u"допцена")) == Currency()) continue;
    // Lines of other registers are skipped, except in several-registers mode, where the block
    // speaks for all of them.
    if (!isvalidkkm_бул(b.kkm.value(), line) && !b.several) continue;
    purchase += GenToFloat(line.Get(u"суммапокупкисостава"));
    full += GenToFloat(line.Get(u"оригцена"))
                .Times(GenToFloat(line.Get(u"количествосостава")), Rounding::kHalfEven);
  }
  // Kept in the block for the totals table, which is why this function takes it by non-const
  // reference.
  b.extra_discount = full - purchase;
  Currency percent;
  // A full sum of zero leaves the percentage at zero instead of dividing by it.
  if (b.extra_discount != Currency() && full != Currency())
    percent = (Currency(1) - purchase.DividedBy(full, Rounding::kHalfEven))
                  .Times(Currency(100), Rounding::kHalfEven, 2);
  PutTag(text, u"<СкидкаДопЦенойСумма>", FormatValue1C(b.extra_discount, ZeroEmpty(b.extra_discount)));
  PutTag(text, u"<СкидкаДопЦенойПроцент>", FormatValue1C(percent, ZeroEmpty(percent)));
}

// The first two rows widen the earlier totals by the additional-price difference. With discounts
// of 100, a price before discounts of 1000 and a difference of 30 they print 130 and 1030.
constexpr TagRow<Block> kTotalRows[] = {
    {u"<СуммаВсехСкидокСУчетомДЦ>",
     [](const Block& b) {
       return Value(b.Sum(u"СуммаБезСкидки") - b.Sum(u"Сумма") + b.Sum(u"СуммаСкидки") + b.extra_discount);
     },
     kMoneyFormat},
    {u"<СуммаБезСкидкиСУчетомДЦ>",
     [](const Block& b) { return Value(b.Sum(u"СуммаБезСкидки") + b.extra_discount); }, kMoneyFormat},
    {u"<СуммаОкругленияИтогаЧека>",
     [](const Block& b) {
       // The rounding discount is not among the columns totalled beforehand, so in
       // several-registers mode it is summed from the register list here.
       if (b.several)
         return DataModule::Get().value().Get(u"списокккм").Call(u"итог", u"СкидкаОкруглением"_s);
       return b.Entry(u"скидкаокруглением");
     },
     kMoneyFormat},
    {u"<КоличествоТоваров>", [](const Block& b) { return b.Form(u"количествотоваравчеке"); },
     u"ЧРД=.; ЧН=;ЧГ="},
    {u"<BON->", [](const Block& b) { return Value(b.texts[1]); }},
    {u"<BON+>", [](const Block& b) { return Value(b.texts[2]); }},
    {u"<TAX>", [](const Block& b) { return Value(b.texts[3]); }},
    {u"<SERT>", [](const Block& b) { return Value(b.texts[4]); }},
    {u"<СуммаБонусаПокупок>",
     [](const Block& b) { return Value(getbonusonbuyall_стр(b.kkm, b.model, b.form)); }},
};

constexpr TagRow<Block> kCreditRows[] = {
    {u"<ИдентификаторПредоплаты>",
     [](const Block& b) { return Trimmed(b.Entry(u"идентификаторпредоплаты")); }},
    {u"<ИдентификаторКредита>", [](const Block& b) { return Trimmed(b.Entry(u"идентификаторкредита")); }},
    {u"<ОстатокКредита>",
     [](const Block& b) {
       // A balance is worked out only for a check in mode 3 on a register with a credit
       // identifier; otherwise the tag prints zero. A sale lowers the debt and a return raises it:
       // 1000 with a repayment of 300 gives 700 or 1300. A repayment above the debt, 300 against
       // 200, stops at zero.
       Currency rest;
       if (!GenIsBlankString(GenString(b.Entry(u"идентификаторкредита"))) &&
           GenToInteger(b.check_mode) == 3) {
         const int sign = GenToBoolean(b.Form(u"типчека_продажа")) ? -1 : 1;
         rest = GenToFloat(b.Entry(u"остатоккредита")) + GenToFloat(b.Entry(u"суммагашениякредита")) * sign;
         if (rest < Currency()) rest = Currency();
       }
       return Value(rest);
     },
     kMoneyFormat},
};

// The four texts start empty and are put in whether or not the form has an organisation, so no tag
// is left in the block.
void FillOrganisationTags(QString& text, const Block& b) {
  QString name, type, inn, phone;
  const Value organisation = b.Form(u"организация");
  if (!organisation.IsEmpty()) {
    name = GenTrimAll(GenString(organisation.Get(u"наименование")));
    type = FormatValue1C(organisation.Get(u"тип"), u"ЧН=");
    inn = GenTrimAll(GenString(organisation.Get(u"инн")));
    phone = GenString(AppDispatch().Call(u"привестителефонкстандартномувиду", organisation.Get(u"телефон")));
  }
  PutTag(text, u"<НаименованиеОрганизации>", name);
  PutTag(text, u"<ТипОрганизации>", type);
  PutTag(text, u"<ИННОрганизации>", inn);
  PutTag(text, u"<ТелефонОрганизации>", phone);
}

}  // namespace

// The five texts are made before the test for an empty template. The two discounts are passed on
// by reference, so whatever those calls store in them reaches the caller even when there is
// nothing to print and an empty value is returned.
Value replacetegsintopbottmblocks(const QString& text, const Register& kkm, Currency& check_discount,
                                  Currency& pay_discount, const QString& model, const Value& form) {
  Block b{kkm, form, model};
  b.texts[0] = getdiscountoncheck_стр(kkm, check_discount, model, form);
  b.texts[1] = getdiscountpay_стр(kkm, pay_discount, model, form);
  b.texts[2] = getbonusoncheck_стр(kkm, model, form);
  b.texts[3] = gettaxesoncheck_стр(kkm, model, form);
  b.texts[4] = getpaysertificates_стр(kkm, model, form);
  if (GenStrLen(text) == 0) return {};

  QString block =
      GenStrReplace(text, u"<НомерЧека>"_s, FormatValue1C(kkm.value().Get(u"номерчека"), kCodeFormat));
  const DataModule data = DataModule::Get();
  // The totals need both closing type 2 and several registers in the data module; otherwise every
  // sum comes from the register passed in.
  b.several = GenToInteger(form.Get(u"типзакрываемогочека")) == 2 && data.SeveralRegisters();
  if (b.several) {
    const Value list = data.value().Get(u"списокккм");
    // The totals have to be ready before the first FillTags, whose rows already read them.
    for (const QStringView column : kTotalColumns)
      b.totals[column.toString()] = GenToFloat(list.Call(u"итог", column.toString()));
  }
  block = FillTags(block, kSumRows, b);
  // A form without a cashier gets the current user, and this is written into the form itself, so
  // it lasts beyond this call.
  if (form.Get(u"кассир").IsEmpty()) form.Set(u"кассир", data.User());
  block = FillTags(block, kCheckRows, b);
  // Read before the credit rows, which compare it with 3; at its empty default they would not see
  // the mode.
  b.check_mode = form.Get(u"текущийрежимчека");
  PutTag(block, u"<ТекущийРежимЧека>", FormatValue1C(b.check_mode, u"ЧГ=;ЧН="));
  PutTag(block, u"<ЭтоРежимПокупки>", FlagText(GenToInteger(b.check_mode) != 0));
  block = FillTags(block, kCustomerRows, b);
  FillPayCardTags(block, b);
  FillLoyaltyCardTags(block, kkm, form);
  FillBonusCardTags(block, form);
  PutTag(block, u"<DC>", b.texts[0]);
  // Must come before the totals table: it sets extra_discount, which two rows there add.
  FillExtraPriceTags(block, b);
  block = FillTags(block, kTotalRows, b);
  FillReasonTags(block, kkm);
  block = FillTags(block, kCreditRows, b);
  FillOrganisationTags(block, b);
  // The text becomes a print array only as the last step, since every step before it replaces tags
  // in plain text.
  return convertkkmstringtoptintarray(block);
}

}  // namespace tillon::cashier
