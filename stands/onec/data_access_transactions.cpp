// The data module's temporary transactions of the open check, and the journal's writes.

#include "platform/core/clock.h"
#include "stands/onec/data_access.h"

namespace tillon::onec {
namespace {

// The code of the current user; Empty for a user without one.
Variant UserCode(const Variant& user) {
  if (!user.IsObject()) return {};
  try {
    return user.Get(u"Код");
  } catch (const Error&) {
    return {};
  }
}

}  // namespace

std::vector<Member<DataAccessObject>> DataAccessObject::TransactionMembers() {
  using Row = Member<DataAccessObject>;
  return {
      // A temporary transaction given back whole, by its Код.
      Row::Method(308, u"ChangeTransactionByStructure", u"изменитьвремтранзакциюпоструктуре",
                  [](DataAccessObject& self, const Variant& changed) {
                    Shop& shop = self.GetShop();
                    for (const auto& row : shop.transactions->Rows()) {
                      if ((*row)[u"Код"] != changed.Get(u"Код")) continue;
                      for (const QStringView column : kTransactionColumns)
                        (*row)[column] = changed.Get(column);
                      (*row)[u"ДатаТранзакции"] = changed.Get(u"ДатаТранзакции");
                      return;
                    }
                    Raise(u"Нет временной транзакции " + changed.Get(u"Код").ToText());
                  }),
      // A row for записатьтранзакции: the table (Undefined makes one), the cashier's code, the type,
      // the time (Undefined: now), Количество, КодТовара, Цена, Сумма and Секция; the check and
      // the POS are the workplace's.
      Row::Method(319, u"AddTransactionToTable", u"добавитьтранзакциювтаблицу",
                  [](DataAccessObject& self, Args args) -> CallResult {
                    if (args.size() != 9) return CallResult::Refused(hr::kBadParamCount);
                    const Shop& shop = self.GetShop();
                    Variant table = args[0];
                    if (table.IsEmpty()) {
                      const auto made = ValueTable::Make();
                      for (const QStringView column : kJournalColumns) made->AddColumn(column.toString());
                      table = Variant(made);
                    }
                    const auto row = ObjectOf<ValueTable>(table, u"ТаблицаЗначений")->AddRow();
                    (*row)[u"КодКассира"] = args[1];
                    (*row)[u"ТипТранзакции"] = args[2];
                    (*row)[u"ДатаТранзакции"] = args[3].IsEmpty() ? Variant(Now()) : args[3];
                    (*row)[u"Количество"] = args[4];
                    (*row)[u"КодТовара"] = args[5];
                    (*row)[u"Цена"] = args[6];
                    (*row)[u"Сумма"] = args[7];
                    (*row)[u"Секция"] = args[8];
                    (*row)[u"НомерЧека"] = shop.settings->Find(u"номерчека").value_or(Variant(0));
                    (*row)[u"НомерПОС"] = shop.settings->Find(u"номерпос").value_or(Variant(0));
                    return CallResult(table);
                  }),
      Row::Method(8, u"BeginTransactionChanges", u"начатьизменениевременныхтранзакций",
                  [](DataAccessObject& self) { ++self.GetShop().changing_transactions; }),
      Row::Method(9, u"EndTransactionChanges", u"закончитьизменениевременныхтранзакций",
                  [](DataAccessObject& self, const std::optional<bool>&) {
                    if (self.GetShop().changing_transactions == 0)
                      Raise(u"Изменение временных транзакций не начато");
                    --self.GetShop().changing_transactions;
                  }),
      Row::Method(
          10, u"WriteTransaction", u"писатьвремтранзакцию",
          [](DataAccessObject& self, Args args) {
            // The text comes last and may be left out.
            if (args.size() + 1 < std::size(kTransactionColumns) ||
                args.size() > std::size(kTransactionColumns))
              return CallResult::Refused(hr::kBadParamCount);
            Shop& shop = self.GetShop();
            // A base that fails one write, as the setting "отказзаписивремтранзакции"
            // asks by the transaction's type: the write raises once and writes nothing. The
            // setting "пропускзаписейдоотказа" lets that many writes of the type pass first.
            if (const std::optional<Variant> refused = shop.settings->Find(u"отказзаписивремтранзакции");
                refused && !refused->IsEmpty() && refused->ToInt() != 0 &&
                args[1].To<int32_t>() == refused->ToInt()) {
              const std::optional<Variant> skip = shop.settings->Find(u"пропускзаписейдоотказа");
              if (skip && !skip->IsEmpty() && skip->ToInt() > 0) {
                shop.settings->Insert(u"пропускзаписейдоотказа"_s, Variant(skip->ToInt() - 1));
              } else {
                shop.settings->Insert(u"отказзаписивремтранзакции"_s, Variant(0));
                Raise(u"Ошибка записи временной транзакции: база данных заблокирована"_s);
              }
            }
            // Key 0 asks for a new transaction, under a key above those of the check's own.
            int number = args[0].To<int32_t>();
            std::shared_ptr<ValueTableRow> row;
            if (number == 0) {
              number = 1000000000;
              for (const auto& existing : shop.transactions->Rows())
                number = std::max(number, (*existing)[u"Код"].To<int32_t>() + 1);
            }
            for (const auto& existing : shop.transactions->Rows()) {
              if ((*existing)[u"Код"] == Variant(number)) row = existing;
            }
            if (!row) row = shop.transactions->AddRow();
            for (size_t i = 0; i < std::size(kTransactionColumns); ++i) {
              (*row)[kTransactionColumns[i]] = i >= args.size() || args[i].IsOmitted() ? Variant() : args[i];
            }
            (*row)[u"Код"] = number;
            (*row)[u"ДатаТранзакции"] = Now();
            (*row)[u"КодКассира"] = UserCode(shop.user);
            return CallResult();
          }),
      Row::Method(11, u"CheckTransactions", u"получитьвремтранзакциичека",
                  [](DataAccessObject& self) {
                    const auto copy = ValueTable::Make();
                    const auto& source = *self.GetShop().transactions;
                    for (const QStringView column : kTransactionColumns) copy->AddColumn(column.toString());
                    copy->AddColumn(u"ДатаТранзакции"_s);
                    for (const auto& row : source.Rows()) {
                      const auto added = copy->AddRow();
                      for (const QStringView column : kTransactionColumns) (*added)[column] = (*row)[column];
                      (*added)[u"ДатаТранзакции"] = (*row)[u"ДатаТранзакции"];
                    }
                    return copy;
                  }),
      Row::Method(160, u"TransactionsOfType", u"получитьвремтранзакциипотипу",
                  [](DataAccessObject& self, int type) {
                    const auto copy = ValueTable::Make();
                    for (const QStringView column : kTransactionColumns) copy->AddColumn(column.toString());
                    for (const auto& row : self.GetShop().transactions->Rows()) {
                      if ((*row)[u"ТипТранзакции"] != Variant(type)) continue;
                      const auto added = copy->AddRow();
                      for (const QStringView column : kTransactionColumns) (*added)[column] = (*row)[column];
                    }
                    return copy;
                  }),
      Row::Method(
          12, u"DeleteTransaction", u"удалитьвремтранзакцию",
          [](DataAccessObject& self, int number) {
            Shop& shop = self.GetShop();
            // A base that fails one deletion, as the setting "отказудалениявремтранзакции"
            // asks by the transaction's key: the deletion raises once and keeps the row.
            if (const std::optional<Variant> refused = shop.settings->Find(u"отказудалениявремтранзакции");
                refused && !refused->IsEmpty() && refused->ToInt() != 0 && number == refused->ToInt()) {
              shop.settings->Insert(u"отказудалениявремтранзакции"_s, Variant(0));
              Raise(u"Ошибка удаления временной транзакции: база данных заблокирована"_s);
            }
            const auto& rows = shop.transactions->Rows();
            for (size_t i = 0; i < rows.size(); ++i) {
              if ((*rows[i])[u"Код"] == Variant(number)) {
                shop.transactions->DeleteRow(static_cast<int>(i));
                return;
              }
            }
          }),
      // Each row of the table becomes one transaction of the journal; the answer is the code of the
      // first, the others following in the table's order.
      Row::Method(14, u"WriteTransactions", u"записатьтранзакции",
                  [](DataAccessObject& self, Variant& rows) {
                    const auto table = ObjectOf<ValueTable>(rows, u"ТаблицаЗначений");
                    Shop& shop = self.GetShop();
                    // A base that fails one write, as the setting "отказзаписитранзакций" asks: the
                    // write raises once and the journal takes nothing.
                    if (const std::optional<Variant> refused = shop.settings->Find(u"отказзаписитранзакций");
                        refused && !refused->IsEmpty() && refused->ToBool()) {
                      shop.settings->Insert(u"отказзаписитранзакций"_s, Variant(false));
                      Raise(u"Ошибка записи транзакций: база данных заблокирована"_s);
                    }
                    const auto& journal = shop.journal;
                    const int first = journal->Count() + 1;
                    std::vector<QString> columns;
                    for (const Variant& column : Variant(table).Get(u"Колонки")) {
                      const QString name = column.Get(u"Имя").ToText();
                      if (!journal->ColumnIndex(name)) Raise(Format(u"Колонка не найдена: '%s'", name));
                      columns.push_back(name);
                    }
                    for (const auto& row : table->Rows()) {
                      const auto written = journal->AddRow();
                      for (const QString& column : columns) (*written)[column] = (*row)[column];
                      (*written)[u"КодТранзакции"] = journal->Count();
                    }
                    return first;
                  }),
      // A transaction of the open check by its code, as an object that knows whether it is there.
      Row::Method(134, u"GetTransaction", u"получитьвремтранзакцию",
                  [](DataAccessObject& self, int code) -> Variant {
                    for (const auto& row : self.GetShop().transactions->Rows()) {
                      if ((*row)[u"Код"] != Variant(code)) continue;
                      auto fields = Structure::Make();
                      for (const QStringView column : kTransactionColumns)
                        fields->Insert(column.toString(), (*row)[column]);
                      return std::make_shared<CatalogItem>(fields, false, u"ВременнаяТранзакция"_s);
                    }
                    return EmptyReference(u"ВременнаяТранзакция"_s);
                  }),
      // The arguments of писатьвремтранзакцию after the code; an omitted or Undefined one keeps its
      // column.
      Row::Method(135, u"ChangeTransaction", u"изменитьвремтранзакцию",
                  [](DataAccessObject& self, Args args) {
                    if (args.empty() || args.size() > std::size(kTransactionColumns))
                      return CallResult::Refused(hr::kBadParamCount);
                    Shop& shop = self.GetShop();
                    const int number = args[0].To<int32_t>();
                    for (const auto& row : shop.transactions->Rows()) {
                      if ((*row)[u"Код"] != Variant(number)) continue;
                      for (size_t i = 1; i < args.size(); ++i) {
                        if (!args[i].IsOmitted() && !args[i].IsEmpty())
                          (*row)[kTransactionColumns[i]] = args[i];
                      }
                      return CallResult();
                    }
                    Raise(Format(u"Нет временной транзакции %d", number));
                  }),
      Row::Method(136, u"CancelTransactionChanges", u"отменитьизменениевременныхтранзакций",
                  [](DataAccessObject& self) {
                    if (self.GetShop().changing_transactions == 0)
                      Raise(u"Изменение временных транзакций не начато");
                    --self.GetShop().changing_transactions;
                  }),
      // The discount transactions of goods line `line` (those whose Код / 100 is the line), of the
      // check for 0 (types 35 to 38 and 71) or of every line for -1 (types 15 to 18 and 70).
      Row::Method(60, u"GetDiscountTransactions", u"получитьвыборкускидок",
                  [](DataAccessObject& self, Variant& line_number) {
                    const int line = line_number.To<int32_t>();
                    const auto selected = ValueTable::Make();
                    const auto& source = *self.GetShop().transactions;
                    for (const QStringView column : kTransactionColumns)
                      selected->AddColumn(column.toString());
                    for (const auto& row : source.Rows()) {
                      const int type = (*row)[u"ТипТранзакции"].To<int32_t>();
                      const bool taken = line > 0    ? (*row)[u"Код"].To<int32_t>() / 100 == line
                                         : line == 0 ? (type >= 35 && type <= 38) || type == 71
                                                     : (type >= 15 && type <= 18) || type == 70;
                      if (!taken) continue;
                      const auto added = selected->AddRow();
                      for (const QStringView column : kTransactionColumns) (*added)[column] = (*row)[column];
                    }
                    return selected;
                  }),
  };
}

}  // namespace tillon::onec
