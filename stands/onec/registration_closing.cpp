// The registration form's part in closing a check: the checks before it, the temporary transactions
// the journal takes, the slips and files it leaves, and the confirmations after it.

#include "stands/onec/registration_form.h"

namespace tillon::onec {

std::vector<Member<RegistrationForm>> RegistrationForm::ClosingMembers() {
  using Row = Member<RegistrationForm>;
  return {
      Row::Method(37, u"AdministrativeClose", u"ВыполняетсяАдминистративноеЗакрытиеЧека",
                  [](RegistrationForm& self, Variant&) {
                    const std::optional<Variant> value = self.fields_->Find(u"административноезакрытие");
                    return value && value->ToBool();
                  }),
      Row::Method(
          38, u"PrintSlips", u"ВыполнитьПечатьСлипаПоККМ",
          [](RegistrationForm& self, Variant& kkm, const Variant& mode, const std::optional<Variant>& flag) {
            self.stand_->Record(u"ПечатьСлипа: ККМ " + PresentationOf(kkm.Get(u"номер")) + u", " +
                                PresentationOf(mode) + (flag ? u", " + PresentationOf(*flag) : QString()));
          }),
      Row::Method(39, u"RemoveBonusCard", u"УдалитьКартуДисконтноБонусногоПроцессинга",
                  [](RegistrationForm& self) {
                    self.stand_->Record(u"УдалитьКартуДисконтноБонусногоПроцессинга"_s);
                  }),
      // What the register's part of the check adds to a discount card's accumulation: its sum.
      Row::Method(85, u"AccumulationOnRegister", u"ПолучитьСуммуНакопленияПоККМ",
                  [](RegistrationForm&, Variant& kkm) { return kkm.Get(u"сумма"); }),
      // The card's record on its chip; the stand's cards have none, so it is only told.
      Row::Method(
          89, u"RefreshChipRecord", u"ОбновитьЗаписьМайфер",
          [](RegistrationForm& self, const Variant&) { self.stand_->Record(u"ОбновитьЗаписьМайфер"_s); }),
      // The limits of a payment by credit card, which the stand's cards always keep.
      Row::Method(90, u"CreditCardLimits", u"КонтрольОграниченийОплатыКредитнойКартой",
                  [](RegistrationForm&, const Variant&, bool) { return true; }),
      Row::Method(40, u"EmptyOfdContents", u"ПолучитьПустойСоставЧекаОФД",
                  [](RegistrationForm&) {
                    const auto table = ValueTable::Make();
                    for (const QStringView column : {u"НомерСтроки", u"Налоги", u"СтатусПроверкиКМ"})
                      table->AddColumn(column.toString());
                    return table;
                  }),
      Row::Method(41, u"WriteCloseFile", u"ЗаписатьФайлЗакрытияЧека",
                  [](RegistrationForm& self, int number) {
                    // A disk that fails one write, as the setting "отказзаписифайлазакрытиячека" asks.
                    Shop& shop = self.stand_->GetShop();
                    if (const std::optional<Variant> refused =
                            shop.settings->Find(u"отказзаписифайлазакрытиячека");
                        refused && !refused->IsEmpty() && refused->ToBool()) {
                      shop.settings->Insert(u"отказзаписифайлазакрытиячека"_s, Variant(false));
                      Raise(u"Ошибка записи файла закрытия чека: диск переполнен"_s);
                    }
                    self.stand_->Record(u"ФайлЗакрытияЧека: " + QString::number(number));
                  }),
      // The check's temporary transactions with the cashier and the workplace that the journal
      // takes from them; the stand's checks hold no goods sets to unfold. A prepayment check (check
      // mode 2) and a credit payment check (mode 3) give them under the types of that mode, 600 or
      // 500 above their own, where the shop's analog types have such a type for them: so the goods
      // of a prepayment move no stock until they are shipped.
      Row::Method(42, u"TransactionsWithSets", u"ПолучитьВременныеТранзакцииСНаборами",
                  [](RegistrationForm& self, Variant&) {
                    const Variant data = self.stand_->Global().Get(u"Тиллон5_DataAccess");
                    const Variant copy = data.Call(u"получитьвремтранзакциичека");
                    const auto table = copy.As<ValueTable>();
                    Shop& shop = self.stand_->GetShop();
                    const Variant cashier = shop.user.Get(u"Код");
                    const Variant pos = shop.settings->Find(u"НомерПОС").value_or(Variant(1));
                    for (const QStringView column : {u"КодКассира", u"НомерПОС", u"Скидка"})
                      table->AddColumn(column.toString());
                    const int mode = self.Field(u"текущийрежимчека").ToInt();
                    const int offset = mode == 2 ? 600 : mode == 3 ? 500 : 0;
                    for (const Variant& row : copy) {
                      row.Set(u"КодКассира", cashier);
                      row.Set(u"НомерПОС", pos);
                      const int type = row.Get(u"ТипТранзакции").ToInt();
                      if (offset != 0 && type > 0 && type < 100 && shop.BasicType(type + offset) == type)
                        row.Set(u"ТипТранзакции", type + offset);
                    }
                    return copy;
                  }),
      // The service-payment checks of a register close with the check; the stand's services are
      // printed in the open check, so there is none to close and the change for services stays.
      Row::Method(43, u"CloseServiceChecks", u"ЗакрытьЧекиОплатыУслуг",
                  [](RegistrationForm& self, Variant& kkm, Variant&) {
                    self.stand_->Record(u"ЗакрытьЧекиОплатыУслуг: ККМ " + PresentationOf(kkm.Get(u"номер")));
                  }),
      // What the register says of the check after a lost link: the field статуспослепотерисвязи
      // (0 not closed, 1 closed, -1 unknown), 0 without it.
      Row::Method(44, u"StatusAfterLostLink", u"ПолучитьСтатусЧекаПослеПотериСвязи",
                  [](RegistrationForm& self, Variant&, Variant&) {
                    const std::optional<Variant> status = self.fields_->Find(u"статуспослепотерисвязи");
                    return status ? status->To<int32_t>() : 0;
                  }),
      // The marking codes of a register's lines pass unless the field отказкодовмаркировки holds.
      Row::Method(45, u"CheckMarkingCodes", u"ПроверитьКодыМаркировкиПередЗакрытиемЧекаПоККМ",
                  [](RegistrationForm& self, Variant&, bool) {
                    const std::optional<Variant> refused = self.fields_->Find(u"отказкодовмаркировки");
                    return !(refused && refused->ToBool());
                  }),
      Row::Method(46, u"PrintGoodsCheck", u"НапечататьТоварныйЧек",
                  [](RegistrationForm& self) {
                    self.stand_->Record(u"ТоварныйЧек"_s);
                    return true;
                  }),
      // The check's payments, and the corrections of the two kinds of card, confirmed once it closed;
      // the advances it used are spent with it. The setting "отказподтвержденияоплаты" fails one
      // confirmation before it does anything.
      Row::Method(47, u"ConfirmPayments", u"ПодтверждениеОплаты",
                  [](RegistrationForm& self) {
                    Shop& shop = self.stand_->GetShop();
                    if (const std::optional<Variant> refused =
                            shop.settings->Find(u"отказподтвержденияоплаты");
                        refused && !refused->IsEmpty() && refused->ToBool()) {
                      shop.settings->Insert(u"отказподтвержденияоплаты"_s, Variant(false));
                      Raise(u"Ошибка подтверждения оплаты: нет связи с менеджером оплат"_s);
                    }
                    self.Fields().Insert(u"авансы"_s, Variant());
                    self.stand_->Record(u"ПодтверждениеОплаты"_s);
                  }),
      Row::Method(48, u"ConfirmBonusCard", u"ПодтверждениеКорректировкиДисконтноБонуснойКарты",
                  [](RegistrationForm& self) {
                    self.stand_->Record(u"ПодтверждениеКорректировкиДисконтноБонуснойКарты"_s);
                  }),
      Row::Method(49, u"ConfirmExternalCard", u"ПодтверждениеКорректировкиКартыВнешнегоПроцессинга",
                  [](RegistrationForm& self) {
                    self.stand_->Record(u"ПодтверждениеКорректировкиКартыВнешнегоПроцессинга"_s);
                  }),
      // The stock suffices unless the check says it does not; merging leaves the lines as they are.
      Row::Method(50, u"StockControlOnClose", u"выполнитьконтрольостаткапризакрытиичека",
                  [](RegistrationForm& self) { return !self.Field(u"остатканехватает").ToBool(); }),
      Row::Method(51, u"MergeLines", u"объединитьпозициичека", [](RegistrationForm&) {}),
      // The check's field, or a register's pay row that a payment way has paid.
      // The form's own bookkeeping of the payments, which the registers' pay rows may outrun: a
      // payment made on a register before the close failed is not in it.
      Row::Method(52, u"CheckPartlyPaid", u"чекчастичнооплачен",
                  [](RegistrationForm& self, bool) { return self.Field(u"частичнооплачен").ToBool(); }),
      // The least sum of a receipt on a register: the form's map минимальныесуммычека by the
      // register's number, 0 without one.
      Row::Method(54, u"LeastCheckSum", u"получитьминимальнуюсуммучека",
                  [](RegistrationForm& self, const Variant& number) {
                    const std::optional<Variant> least = self.fields_->Find(u"минимальныесуммычека");
                    if (!least || least->IsEmpty()) return Variant(Currency());
                    const Variant found = ObjectOf<Map>(*least, u"Соответствие")->Get(number);
                    return found.IsEmpty() ? Variant(Currency()) : found;
                  }),
      Row::Method(62, u"CorrectBonusCard", u"КорректироватьДисконтноБонуснуюКарту",
                  [](RegistrationForm& self) { return !self.Field(u"отказкорректировкикарты").ToBool(); }),
      Row::Method(63, u"CorrectExternalCard", u"КорректироватьКартуВнешнегоПроцессинга",
                  [](RegistrationForm& self) { return !self.Field(u"отказкорректировкикарты").ToBool(); }),
      Row::Method(64, u"ActivateGiftCards", u"АктивироватьПодарочныеКарты",
                  [](RegistrationForm& self) { return self.ActivateGiftCards(); }),
      // The registers that carry part of the check, in the order of the list: a row each with
      // ИндексСтрокиККМ (its place in the list), КоличествоКМ (0: the stand's checks carry no
      // marking codes) and the closing's own column ЕстьНенапечананныеОплатыУслуг, False.
      Row::Method(65, u"RegistersForClosing", u"ПолучитьСортированнуюТаблицуККМДляЗакрытияЧека",
                  [](RegistrationForm& self, bool) {
                    const auto table = ValueTable::Make();
                    for (const QStringView column : {u"ИндексСтрокиККМ", u"НомерККМ", u"КоличествоКМ"})
                      table->AddColumn(column.toString());
                    table->AddColumn(u"ЕстьНенапечананныеОплатыУслуг"_s, {}, false);
                    const auto registers = self.stand_->GetShop().registers;
                    for (int i = 0; i < registers->Count(); ++i) {
                      auto& kkm = *registers->Rows()[i];
                      if (kkm[u"сумма"].IsEmpty() || kkm[u"сумма"].ToCurrency() == Currency()) continue;
                      const auto row = table->AddRow();
                      (*row)[u"ИндексСтрокиККМ"] = i;
                      (*row)[u"НомерККМ"] = kkm[u"номер"];
                      (*row)[u"КоличествоКМ"] = 0;
                    }
                    return table;
                  }),
  };
}

}  // namespace tillon::onec
