// The shared base's reads of the journal: the transactions of a check, a range, a return, a
// prepayment, an advance, a credit or a fiscal QR text.

#include <functional>

#include "stands/onec/data_access.h"

namespace tillon::onec {
namespace {

// Journal rows as the shared base gives them: each with its КодТранзакции as Код too.
std::shared_ptr<ValueTable> JournalRows(const Shop& shop, const std::function<bool(ValueTableRow&)>& taken) {
  const auto rows = ValueTable::Make();
  rows->AddColumn(u"Код"_s);
  for (const QStringView column : kJournalColumns) rows->AddColumn(column.toString());
  for (const auto& row : shop.journal->Rows()) {
    if (!taken(*row)) continue;
    const auto added = rows->AddRow();
    (*added)[u"Код"] = (*row)[u"КодТранзакции"];
    for (const QStringView column : kJournalColumns) (*added)[column] = (*row)[column];
  }
  return rows;
}

int Code(ValueTableRow& row) { return row[u"КодТранзакции"].ToInt(); }

}  // namespace

std::vector<Member<DataAccessObject>> DataAccessObject::JournalMembers() {
  using Row = Member<DataAccessObject>;
  return {
      // The shared base: the transactions of a check number, in the journal's order.
      Row::Method(302, u"TransactionsOfCheckNumber", u"получитьтранзкциипономеручека",
                  [](DataAccessObject& self, Variant& number, const std::optional<Variant>&,
                     const std::optional<Variant>&, const std::optional<Variant>&) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"НомерЧека"].ToInt() == number.ToInt();
                    }));
                  }),
      Row::Method(303, u"TransactionsOfRange", u"получитьтранзакцииподиапазону",
                  [](DataAccessObject& self, Variant& first, Variant& last, Variant& pos) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return Code(row) >= first.ToInt() && Code(row) <= last.ToInt() &&
                             row[u"НомерПОС"].ToInt() == pos.ToInt();
                    }));
                  }),
      // The links of the return checks made against the check that ended with `code`: a link keeps
      // that code in its Количество.
      Row::Method(304, u"ReturnLinks", u"отт_получить80транзакции",
                  [](DataAccessObject& self, const Variant& code, const Variant&) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 80 &&
                             row[u"Количество"].ToInt() == code.ToInt();
                    }));
                  }),
      // A return check's transactions, from its link on, while they carry its number and POS.
      Row::Method(305, u"ReturnCheckTransactions", u"отт_получитьтранзакциичековвозвратов",
                  [](DataAccessObject& self, const Variant& code, const Variant& number, const Variant&,
                     const Variant& pos) {
                    bool inside = false;
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      if (Code(row) == code.ToInt()) inside = true;
                      if (row[u"НомерЧека"].ToInt() != number.ToInt() ||
                          row[u"НомерПОС"].ToInt() != pos.ToInt())
                        inside = false;
                      return inside;
                    }));
                  }),
      Row::Method(306, u"InOpenShift", u"isтранзакциияизоткрытойсманы",
                  [](DataAccessObject& self, Variant& code) {
                    return code.ToInt() >= self.GetShop().open_shift_from;
                  }),
      // The shared base's transactions of a prepayment: those of type 600 that carry its identifier,
      // the first with the sum paid, each later one with the balance left after a shipment.
      Row::Method(313, u"PrepaymentTransactions", u"получитьтранзакциипредоплаты",
                  [](DataAccessObject& self, const Variant& identifier) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 600 &&
                             row[u"КодТовара"].ToText().trimmed() == identifier.ToText().trimmed();
                    }));
                  }),
      // The balance transactions of an advance and of a credit, by the identifier in КодТовара.
      Row::Method(314, u"AdvanceTransactions", u"получитьтранзакцииавансовогоплатежа",
                  [](DataAccessObject& self, const Variant& identifier) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 700 &&
                             row[u"КодТовара"].ToText().trimmed() == identifier.ToText().trimmed();
                    }));
                  }),
      Row::Method(315, u"CreditTransactions", u"получитьтранзакциидляоплатыкредита",
                  [](DataAccessObject& self, const Variant& identifier) {
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return row[u"ТипТранзакции"].ToInt() == 500 &&
                             row[u"КодТовара"].ToText().trimmed() == identifier.ToText().trimmed();
                    }));
                  }),
      // The fiscal-data transactions (54) whose КодТовара holds the QR text's fiscal document
      // number, "i=<number>".
      Row::Method(316, u"TransactionsByFiscalQr", u"получитьтранзакциичековпофискqr",
                  [](DataAccessObject& self, const Variant& qr) {
                    QString document;
                    for (const QString& part : qr.ToText().split(u'&'))
                      if (part.startsWith(u"i=")) document = part;
                    return Variant(JournalRows(self.GetShop(), [&](ValueTableRow& row) {
                      return !document.isEmpty() && row[u"ТипТранзакции"].ToInt() == 54 &&
                             row[u"КодТовара"].ToText().split(u'|').contains(document);
                    }));
                  }),
      // The number of the last check that the journal ends, 0 before the first.
      Row::Method(317, u"LastJournalCheckNumber", u"получитьпоследнийномерчекапотранзакциям",
                  [](DataAccessObject& self, const std::optional<Variant>&) {
                    Variant number = 0;
                    for (const auto& row : self.GetShop().journal->Rows()) {
                      if ((*row)[u"ТипТранзакции"].ToInt() == 55) number = (*row)[u"НомерЧека"];
                    }
                    return number;
                  }),
  };
}

}  // namespace tillon::onec
