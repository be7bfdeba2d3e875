// What a scanned or typed barcode stands for. Every candidate (goods in their units and cuts,
// certificates, gift cards, a discount card, earlier checks) becomes one row of the choice table;
// each row carries its own source, so the row the cashier picks is the thing dispatched.

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {

using namespace goods;

namespace {

// Shown by selectgoodbybarcode when the choice table stays empty and goods were left out for lack
// of stock. It gives way to the message about a fiscal QR code, but goes before the one about a
// sales ban.
constexpr QStringView kNoStockLeft = u"Товар не может быть продан. Превышение остатка товара";

// What a row of the choice table stands for: the kind and the item behind it.
struct Source {
  // Decides which branch of the switch in selectgoodbybarcode handles the picked row.
  enum class Kind { kGoods, kCertificate, kGiftCard, kDiscountCard, kCheck };
  Kind kind;
  Value item;  // the goods-list row, certificate match, card kind or transaction
};

// Adds a row with coefficient 1. A caller has to push the matching Source right after it, because
// selectgoodbybarcode uses the row's position in the table as the index into `sources`. Goods rows
// skip this helper and copy their columns from the goods list.
Value AddChoiceRow(const Value& table, const Value& barcode, const Value& name, const Value& price) {
  const Value row = table.Call(u"добавить");
  row.Set(u"Штрихкод", barcode);
  row.Set(u"Наименование", name);
  row.Set(u"Цена", price);
  row.Set(u"Коэффициент", 1);
  return row;
}

QString CheckName(const Value& transaction) {
  // The format drops the fraction and the digit grouping, so number 1234 reads "1234" and not "1
  // 234".
  const Value number = AppDispatch().Call(u"глФормат", transaction.Get(u"номерчека"), u"ЧДЦ=0; ЧН=0; ЧГ=");
  // The sign of the sum tells a sale from a return; a sum of exactly zero is named as a sale.
  return (GenToFloat(transaction.Get(u"сумма")) >= Currency() ? u"Чек №"_s : u"Возврат №"_s) +
         GenString(number);
}

// The fiscal QR code's fields, when the text is one.
bool IsFiscalQr(const QString& barcode) {
  // GenStrFind counts from 1 and gives 0 when nothing is found. A text of 35 characters is still
  // refused, one of 36 goes on to be split.
  if (GenStrLen(barcode) <= 35 || GenStrFind(barcode, u"t="_s) == 0) return false;
  // Each "&" becomes a line break, so that the line helpers can walk the fields one by one.
  const QString lines = GenStrReplace(GenTrimAll(barcode), u"&"_s, u"\n"_s);
  if (GenStrLineCount(lines) < 4) return false;
  QString i;
  QString fp;
  for (int32_t n = 1; n <= GenStrLineCount(lines); ++n) {
    const QString line = GenTrimAll(GenStrGetLine(lines, n));
    const int32_t at = GenStrFind(line, u"="_s);
    // A position of 0 means there is no "=", and 1 means the key before it is empty; both are
    // skipped. For "fp=123" the position is 3, so the key is the first 2 characters, "fp", and the
    // value starts at character 4, "123".
    if (at < 2) continue;
    const QString key = GenLeft(line, at - 1);
    if (key == u"i") i = GenMid(line, at + 1);
    if (key == u"fp") fp = GenMid(line, at + 1);
  }
  // Both fields must have a value; the other fields are not looked at. If a key is repeated, its
  // last value counts.
  return !GenIsBlankString(i) && !GenIsBlankString(fp);
}

// Applies the discount card through the form and tells the video control. Returns false at once
// when the verification was changed under it (step 11's comparison, `compare`).
void ApplyCard(const Value& form, const Value& barcode, const Value& card, bool by_scanner, bool compare) {
  const Value data = Data();
  const int32_t v = GenToInteger(data.Get(u"верифицироватьвладельцакарты"));
  // With 2 the owner is verified for scanned and typed cards alike, with 0 or 3 for neither, and
  // with 1 only for typed ones. So v = 1 with a scanner gives false, and v = 1 by hand gives true.
  const bool verify = v > 0 && v != 3 && (!by_scanner || v == 2);
  form.Set(u"выполнятьверификациюдк", verify);
  form.Call(u"функцияформырегистрации_дисконтнаякарта", barcode);
  // Must be read after the form function above, since the form's card before that call says
  // nothing about this barcode.
  const Value applied = form.Get(u"дисконтнаякарта");
  int32_t result;
  if (!IsEmptyObject(applied) && !GenToBoolean(applied.Get(u"картазапрещена"))) {
    applied.Set(u"способввода", by_scanner ? 1 : 2);
    result = 0;
  } else if (IsEmptyObject(card)) {
    result = 7;
  } else {
    // The flag is read back because the form function may have altered it. On a difference the
    // method leaves without a message and without telling the video control.
    if (compare && form.Get(u"выполнятьверификациюдк") != Value(verify)) return;
    // The setting silences error 82 for a card that was merely not applied; a card marked as
    // forbidden is reported regardless of it.
    if (!GenToBoolean(data.Get(u"неприменятьдквоткрытомчеке")) ||
        (!IsEmptyObject(applied) && GenToBoolean(applied.Get(u"картазапрещена")))) {
      ShowError(82);
    }
    result = 8;
  }
  vc_discountcard(barcode, by_scanner ? 3 : 0, result);
}

// The units of the listed goods that are not kept by cuts, but for the barcode's own, added to the
// list as rows of their own; units out of stock are left out and counted as `hidden` when `hide`.
void AddUnits(const Value& data, const Value& goods_list, const Value& barcode, bool hide, bool& hidden) {
  std::set<QString> seen;
  // The count is taken before the loop because the rows added below go to the end of the same list
  // and must not be walked as well.
  const int32_t count = GenToInteger(goods_list.Call(u"количество"));
  for (int32_t i = 0; i < count; ++i) {
    const Value row = GenGetItem(goods_list, i);
    // Unit rows are skipped before their code is noted in `seen`. Goods listed only through one of
    // their units therefore get no further units here.
    if (row.Get(u"ЭтоЕдиница") == Value(true)) continue;
    // The same goods can stand in several rows; their units are added for the first of them only.
    if (!seen.insert(GenString(row.Get(u"Код"))).second) continue;
    const Value goods = data.Call(u"получитьтовар", row.Get(u"Код"), u"Код");
    if (GenToBoolean(goods.Get(u"учётподопхарактеристикам"))) continue;
    for (const Value unit : goods.Get(u"штрихкода")) {
      // Rows that are not units are the goods' own barcodes, already covered by the listed row.
      // The unit with the scanned barcode is left out because the search has listed it itself.
      if (!GenToBoolean(unit.Get(u"этоединица")) || Same(unit.Get(u"штрихкод"), barcode)) continue;
      // Counted in whole or partial units, not in the goods' base quantity, so a unit can be out
      // of stock while the goods are not: 3 pieces of goods sold whole give 0 packs of 6.
      const Value stock = getgoodstock(goods, unit);
      if (hide && GenToFloat(stock) <= Currency()) {
        hidden = true;
        continue;
      }
      const Value added = goods_list.Call(u"добавить");
      added.Set(u"Код", row.Get(u"Код"));
      // The empty cut code keeps TakeGoods from looking for a cut behind this row.
      added.Set(u"КодРазрезаХарактеристики", QString());
      for (const QStringView column :
           {u"Коэффициент", u"Наименование", u"НаименованиеДляКассы", u"Цена", u"Штрихкод"})
        added.Set(column, unit.Get(column));
      added.Set(u"Остаток", stock);
      added.Set(u"ЭтоЕдиница", true);
    }
  }
}

// The certificate of the chosen match of goods and certificate kind into `found`, with its nominal;
// one already in the check, one of the wrong status or, for a return, one with no balance is
// refused to the cashier with false.
bool TakeCertificate(const Value& data, const Value& found, const Value& match, const Value& barcode,
                     const QString& text, const Value& form) {
  const Value goods = data.Call(u"получитьтовар", match.Get(u"Код"), u"Код");
  found.Set(u"Good", goods);
  found.Set(u"BarcodeType", 1);
  const Value kind = match.Get(u"ВидСертификата");
  found.Set(u"SertificateType", kind);
  found.Set(u"SertNominal", match.Get(u"Номинал"));
  // With a search mode of 0 neither the duplicate check nor the lookup is made, and the quantity
  // on the form stays as it was.
  if (GenToInteger(kind.Get(u"способпоискасертификатаприпродаже")) != 0) {
    for (const Value sold : form.Get(u"сертификатыпроданные")) {
      if (GenTrimAll(GenString(sold.Get(u"Штрихкод"))) == GenTrimAll(text)) {
        clearformandshowmessage(0, u"Сертификат уже добавлен"_s, form);
        return false;
      }
    }
    const Value certificates = data.Call(u"выбратьсертификат", kind.Get(u"Код"), barcode, u"Код");
    if (GenToInteger(certificates.Call(u"количество")) > 0) {
      const Value certificate = GenGetItem(certificates, 0);
      found.Set(u"Sertificate", certificate);
      const bool sale = GenToBoolean(form.Get(u"типчека_продажа"));
      // A sale needs a certificate with status -1, a return one with status 0. Any other status is
      // refused, and the certificate is taken out of `found` again.
      if (GenToInteger(certificate.Get(u"статус")) != (sale ? -1 : 0)) {
        found.Set(u"Sertificate", Value());
        clearformandshowmessage(314, QString(), form);
        return false;
      }
      // The certificate's own nominal replaces the one from the match, unless it is zero.
      if (GenToFloat(certificate.Get(u"номинал")) != Currency())
        found.Set(u"SertNominal", certificate.Get(u"номинал"));
      if (!sale) {
        const Currency balance = GenToFloat(certificate.Get(u"остаток"));
        if (balance <= Currency()) {
          clearformandshowmessage(0, u"У данного сертификата нулевой баланс. Возврат запрещен"_s, form);
          return false;
        }
        const Currency nominal = GenToFloat(found.Get(u"SertNominal"));
        // A partly spent certificate is returned for what is left on it. With a nominal of 1000
        // and a balance of 400 the price becomes 400; with a balance of 1000 it stays as it is.
        // The price is set on the goods because selectgoodbybarcode fills Price from them when
        // there is neither a unit nor a cut.
        if (nominal == Currency() || balance < nominal) goods.Set(u"цена", balance);
      }
    } else if (GenToInteger(kind.Get(u"способпоискасертификатаприпродаже")) == 1) {
      clearformandshowmessage(314, QString(), form);
      return false;
    }
    // One barcode stands for one certificate, so a quantity typed earlier is overwritten.
    form.Set(u"количество", 1);
  }
  return true;
}

// The goods of the chosen row into `found`, with the unit of the row's barcode or the cut of the
// row's cut code.
void TakeGoods(const Value& data, const Value& found, const Value& row) {
  const Value goods = data.Call(u"получитьтовар", row.Get(u"Код"), u"Код");
  found.Set(u"Good", goods);
  Value unit;
  if (!GenToBoolean(goods.Get(u"учётподопхарактеристикам"))) {
    unit = goods.Get(u"штрихкода").Call(u"найти", row.Get(u"Штрихкод"), u"Штрихкод");
    // The barcode may belong to the goods themselves rather than to a unit. Such a row is dropped,
    // so that Ed stays empty and the price comes from the goods.
    if (!unit.IsEmpty() && !GenToBoolean(unit.Get(u"этоединица"))) unit = Value();
  }
  found.Set(u"Ed", unit);
  const Value cuts = goods.Get(u"разрезыхарактеристик");
  // A cut is looked up only when no unit was found and the row carries a cut code; rows for plain
  // goods and units carry an empty one.
  if (unit.IsEmpty() && GenValueIsFilled(cuts) && !GenString(row.Get(u"КодРазрезаХарактеристики")).isEmpty())
    found.Set(u"GoodFeature", cuts.Call(u"найти", GenString(row.Get(u"КодРазрезаХарактеристики")), u"Код"));
}

// The checks that a scanned check's barcode (with the shop's prefix, into an empty check, for a
// cashier who may see or return checks) or, when nothing else was found, a fiscal QR code leads
// to, as rows of the choice table. True when the text was taken for a fiscal QR code.
bool AddScannedChecks(const Value& data, const Value& global, const Value& form, const Value& table,
                      const Value& barcode, const QString& text, std::vector<Source>& sources) {
  // A row a transaction of the checks read, with `row_barcode` in its barcode column.
  const auto offer = [&](const Value& transactions, const Value& row_barcode) {
    // An empty answer is reported, but the search goes on: the table simply gets no rows from it.
    if (!GenValueIsFilled(transactions)) {
      ShowError(u"Не удалось получить данные сосканированного чека"_s);
      return;
    }
    for (const Value transaction : transactions) {
      // The sum is shown without its sign, as CheckName already says whether the check is a
      // return.
      AddChoiceRow(table, row_barcode, CheckName(transaction), GenToFloat(transaction.Get(u"сумма")).Abs());
      sources.push_back({Source::Kind::kCheck, transaction});
    }
  };
  bool qr = false;
  const QString prefix = GenString(data.Get(u"префиксштрихкодачека"));
  // The check must be empty, the text must begin with the prefix, and either one of the two rights
  // is enough. A blank prefix turns this search off.
  if (!GenIsBlankString(prefix) && GenToInteger(form.Get(u"составчека").Call(u"количество")) == 0 &&
      GenLeft(text, GenStrLen(prefix)) == prefix &&
      (Right(u"АннулированиеВозвратПоНомеруЧека"_s, false, false) ||
       Right(u"ПросмотрПечатьЧека"_s, false, false))) {
    data.Call(u"отт_установитьнастройкубд", u"РаботатьВОбщейБазе", true);
    Value transactions;
    // A result of -1 asks for another attempt. The operation code is set again before each one,
    // while the shared-base setting above is made once.
    do {
      data.Call(u"отт_установитьнастройкубд", u"КодОперации", 6);
      transactions = data.Call(u"получитьтранзакциипоштрихкодучека", barcode);
    } while (GenToInteger(global.Call(u"отт_обработатьрезультатвыполнения", data)) == -1);
    offer(transactions, barcode);
  }
  // Tried only while the table is empty, so goods, certificates, cards or a check found by prefix
  // keep a long text from being read as a fiscal QR code.
  if (GenToInteger(table.Call(u"количество")) == 0 && IsFiscalQr(text)) {
    // Stays true even if no transaction comes back; the caller then says that the check was not
    // found instead of naming an unknown barcode.
    qr = true;
    const Value transactions = data.Call(u"получитьтранзакциичековпофискqr", barcode);
    offer(transactions, QString());
  }
  return qr;
}

// Goods that the cashier creates for an unknown barcode, as a row of the list and of the choice
// table.
void AddCreatedGoods(const Value& global, const Value& form, const Value& table, const Value& goods_list,
                     const Value& barcode, const QString& text, std::vector<Source>& sources) {
  Value created;
  bool price_asked = false;
  // Nothing is added when the creation is declined or leaves the goods empty, so the table stays
  // empty and the caller reports the barcode as not found.
  if (good_createifno(created, barcode, text, price_asked, u"Штрихкод"_s, form) && !IsEmptyObject(created)) {
    const Value added = goods_list.Call(u"добавить");
    added.Set(u"Код", created.Get(u"код"));
    added.Set(u"КодРазрезаХарактеристики", QString());
    added.Set(u"Наименование", created.Get(u"наименование"));
    added.Set(u"НаименованиеДляКассы", created.Get(u"наименованиедлякассы"));
    added.Set(u"Штрихкод", barcode);
    added.Set(u"Цена", created.Get(u"цена"));
    // Without a unit, getgoodstock gives the goods' own remaining quantity.
    added.Set(u"Остаток", getgoodstock(created, Value()));
    added.Set(u"ЭтоЕдиница", false);
    added.Set(u"Коэффициент", 1);
    // The table row and the source are added together, which keeps their positions equal. The
    // source is the row in the goods list, the one TakeGoods reads the code and barcode from.
    global.Call(u"заполнитьзначениясвойств", table.Call(u"добавить"), added);
    sources.push_back({Source::Kind::kGoods, added});
  }
}

// The discount card of the barcode as a row of the choice table, when cards are not processed
// outside and the cashier may give one: a card the barcode names, or one made for it after the
// card templates matched. False when the cashier would not have the new card applied.
bool OfferCard(const Value& data, const Value& global, const Value& form, const Value& table,
               const Value& barcode, const QString& text, const QString& templates, bool by_scanner,
               Value& card, std::vector<Source>& sources) {
  // A scanned card needs no right; a typed one needs the right to enter cards by hand.
  const bool manual_allowed = by_scanner || Right(u"РучнойВводДисконтнойКарты"_s, false, false);
  if (GenToInteger(data.Get(u"внешнийдисконтныйпроцессинг")) == 0 && manual_allowed) {
    card = data.Call(u"получитьдисконтнуюкарту", barcode);
    // The caller comes here with filled templates only if the barcode matched them, so this test
    // alone is enough to offer a new card.
    if (IsEmptyObject(card) && !GenIsBlankString(templates)) {
      card.Set(u"код", GenTrimAll(text));
      if (GenToBoolean(form.Call(u"создатьновуюдк", card))) {
        // The new card is used without a question when the setting is on; otherwise the cashier
        // must answer yes. On any other answer the whole search ends without a message, though the
        // card has been created.
        if (!SettingIs(u"применятькартупослееесоздания") &&
            GenString(global.Call(u"интерфвопросданет", u"Применить созданную карту?")) != u"Да") {
          return false;
        }
      } else {
        // No card was created, so the barcode is looked up once more and `card` reflects what the
        // data now holds.
        card = data.Call(u"получитьдисконтнуюкарту", barcode);
      }
    }
    if (!IsEmptyObject(card)) {
      AddChoiceRow(table, barcode, card.Get(u"наименование"), 0);
      sources.push_back({Source::Kind::kDiscountCard, card});
    }
  }
  return true;
}

}  // namespace

// Turns the barcode's rows into a list with one row per plain goods or unit, or one per cut for
// goods kept by cuts. `hidden` and `message` report why something was left out and are not reset
// here, so the caller has to start with false and an empty text.
Value getgoodslistbybarcode(const Value& barcode_value, bool hide, bool& hidden, QString& message) {
  const Value data = Data();
  const Value global = AppDispatch();
  Value barcode = barcode_value;
  // Short codes are filled with zeros on the left up to 13 characters: "12345" becomes
  // "0000000012345". The filled code is used for the search and written into the rows for plain
  // goods.
  if (GenToBoolean(data.Get(u"дополнятьштрихкод")) && GenStrLen(GenString(barcode)) < 13) {
    Value text = GenString(barcode);
    barcode = global.Call(u"дополнитьстрокуслева", ByRef(text), 13, u"0");
  }
  const Value rows = data.Call(u"получитьштрихкода", barcode);
  const Value columns = rows.Get(u"колонки");
  // The columns are added before the structure is copied for `result`; added later, they would be
  // missing from the list it returns.
  for (const QStringView column : {u"Штрихкод", u"КодРазрезаХарактеристики", u"Остаток"})
    columns.Call(u"добавить", column);
  rows.Call(u"сортировать", u"Код ВОЗР");
  const Value result = rows.Call(u"скопироватьколонки");
  // Several rows can lead to the same goods, so each code is read from the data once and reused.
  std::map<QString, Value> read;
  for (const Value row : rows) {
    const QString code = GenString(row.Get(u"код"));
    auto it = read.find(code);
    if (it == read.end()) it = read.emplace(code, data.Call(u"получитьтовар", row.Get(u"код"), u"Код")).first;
    const Value goods = it->second;
    // Goods barred from sale are left out without ending the search. The text reaches the cashier
    // only if no other candidate turns up.
    if (goods.Get(u"запретпродажи") == Value(true)) {
      message = u"На товар установлен запрет продажи!"_s;
      continue;
    }
    const Value cuts = goods.Get(u"разрезыхарактеристик");
    // Goods flagged for cuts but without a single cut are treated as plain goods; otherwise they
    // would give no row at all.
    const bool by_cuts = GenToBoolean(goods.Get(u"учётподопхарактеристикам")) && GenValueIsFilled(cuts);
    const Value stock = getgoodstock(goods, row);
    // Goods kept by cuts are not judged by their total here, because each cut has its own stock
    // tested further down.
    if (hide && !by_cuts && GenToFloat(stock) <= Currency()) {
      hidden = true;
      continue;
    }
    if (!by_cuts) {
      const Value added = result.Call(u"добавить");
      global.Call(u"заполнитьзначениясвойств", added, row);
      added.Set(u"Штрихкод", barcode);
      added.Set(u"КодРазрезаХарактеристики", QString());
      added.Set(u"Остаток", stock);
      continue;
    }
    cuts.Call(u"сортировать", u"Код ВОЗР");
    Value matching = cuts.Call(u"найтистроки", NewObject(u"структура", u"Штрихкод", barcode));
    // The barcode belongs to the goods as a whole and not to a cut, so all the cuts are offered.
    if (GenToInteger(matching.Call(u"количество")) == 0) matching = cuts;
    for (const Value cut : matching) {
      // A second barcode row of the same goods would bring the same cuts again; a pair of goods
      // code and cut code is listed once.
      const Value seen = result.Call(u"найтистроки", NewObject(u"структура", u"Код, КодРазрезаХарактеристики",
                                                               row.Get(u"код"), cut.Get(u"код")));
      if (GenToInteger(seen.Call(u"количество")) > 0) continue;
      const Value cut_stock = cut.Get(u"остаток");
      if (hide && GenToFloat(cut_stock) <= Currency()) {
        hidden = true;
        continue;
      }
      const Value added = result.Call(u"добавить");
      added.Set(u"Код", row.Get(u"код"));
      added.Set(u"Штрихкод", cut.Get(u"штрихкод"));
      added.Set(u"КодРазрезаХарактеристики", cut.Get(u"код"));
      // The goods' name goes in front, since the name of a cut alone would not tell the cashier
      // which goods it belongs to.
      added.Set(u"Наименование",
                GenString(goods.Get(u"наименование")) + u"; "_s + GenString(cut.Get(u"наименование")));
      added.Set(u"НаименованиеДляКассы", cut.Get(u"наименованиедлякассы"));
      added.Set(u"Цена", cut.Get(u"цена"));
      added.Set(u"Остаток", cut_stock);
      added.Set(u"Коэффициент", 1);
      added.Set(u"ЭтоЕдиница", false);
    }
  }
  return result;
}

// Gathers candidates into the choice table, lets the cashier pick if there are several, and acts
// on the pick. True means that `found` describes something to sell, or that a whole box was dealt
// with. False also covers success without goods, such as an applied card or an added check, so a
// caller must not read it as an error; `status` 4 marks nothing found or nothing chosen.
bool selectgoodbybarcode(Value barcode, Value& found, Value& status, Value form, bool by_scanner) {
  const auto handler = FindHook({u"ProtectedModules.SelectGoodByBarcode.ПредОбработка"}, ByRef(form));
  // A handler that takes over decides the result and can fill `found` and change `barcode`, both
  // passed by reference. `status` then keeps the value the caller gave it.
  if (auto taken = PreProcess(handler, ByRef(found), ByRef(barcode))) return GenToBoolean(*taken);
  const Value data = Data();
  const Value global = AppDispatch();
  status = 0;
  const Value choice_form = SharedForm(u"Регистрация.ФормаВыбораЕдиницыТовара"_s);
  const Value table = choice_form.Get(u"единицы");
  // The form is shared, so rows of an earlier choice may still be there. They would shift the
  // positions against `sources` and make a pick lead to the wrong item.
  table.Call(u"очистить");
  const QString text = GenString(barcode);

  const QString templates = GenTrimAll(GenString(data.Get(u"шаблоныпоискадк")));
  const bool card_only = !GenIsBlankString(templates) &&
                         GenToBoolean(global.Call(u"штрихкодсоответствуетшаблону", barcode, templates));
  // Without templates any barcode may be a discount card and is looked up as one beside the goods.
  // With templates, a match means a card and nothing else, and a mismatch rules the card out.
  const bool card_candidate = GenIsBlankString(templates) || card_only;
  // Goods without stock are hidden only while selling; for a return they must stay available.
  const bool hide = SettingIs(u"скрыватьтоварыбезостаткапривыбореединицы") &&
                    GenToBoolean(form.Get(u"текущийрежимчека_продажа")) &&
                    GenToBoolean(form.Get(u"типчека_продажа"));

  std::vector<Source> sources;
  bool hidden = false;
  QString message;
  // The lists whose rows `sources` keeps: a row is read after its list was searched.
  Value goods_list;
  Value matches;
  Value gift_cards;
  if (!card_only) {
    goods_list = getgoodslistbybarcode(barcode, hide, hidden, message);
    if (SettingIs(u"выбиратьединицуприрегистрациипоштрихкоду"))
      AddUnits(data, goods_list, barcode, hide, hidden);
    for (const Value row : goods_list) {
      // The row is copied into the table and its source pushed in the same step, so both keep the
      // same position.
      global.Call(u"заполнитьзначениясвойств", table.Call(u"добавить"), row);
      sources.push_back({Source::Kind::kGoods, row});
    }
    matches = form.Get(u"формавыборасертификата")
                  .Call(u"выбратьсоответствиетоварвидсертификата", barcode, by_scanner ? 1 : 2);
    for (const Value match : matches) {
      const Value goods = data.Call(u"получитьтовар", match.Get(u"Код"), u"Код");
      // A match whose goods are missing or are a group cannot be sold and gets neither a row nor a
      // source.
      if (IsEmptyObject(goods) || GenToBoolean(goods.Get(u"этогруппа"))) continue;
      AddChoiceRow(table, barcode, goods.Get(u"наименование"), goods.Get(u"цена"));
      sources.push_back({Source::Kind::kCertificate, match});
    }
    gift_cards = getgiftcardbybarcode(text);
    for (const Value kind : gift_cards) {
      AddChoiceRow(table, barcode, kind.Get(u"Наименование"), 0);
      sources.push_back({Source::Kind::kGiftCard, kind});
    }
  }

  Value card;
  if (card_candidate &&
      !OfferCard(data, global, form, table, barcode, text, templates, by_scanner, card, sources))
    return false;

  bool qr = false;
  if (!card_only) {
    qr = AddScannedChecks(data, global, form, table, barcode, text, sources);
    // Boxes and new goods are a last resort. They are not tried while goods without stock are
    // being hidden or when a sales ban was met, since the barcode may then well be known.
    if (GenToInteger(table.Call(u"количество")) == 0 && !hide && GenIsBlankString(message)) {
      const int32_t length = GenStrLen(text);
      // Codes of these two lengths are tried as boxes. If the text turns out not to be a box, no
      // new goods are offered for it and it ends as not found.
      if (length == 18 || length == 26) {
        QString error;
        bool is_box = false;
        const bool added = processboxegais_бул(text, by_scanner, form, error, is_box);
        if (is_box) {
          if (added) {
            // A box has already been put into the check or shown, so `found` carries only its type
            // and none of the fields set up for goods.
            found = NewObject(u"структура", u"BarcodeType", 3);
          } else if (!error.isEmpty()) {
            clearformandshowmessage(0, error, form);
          }
          clearformandshowmessage(0, QString(), form);
          return added;
        }
      } else {
        AddCreatedGoods(global, form, table, goods_list, barcode, text, sources);
      }
    }
  }

  if (GenToInteger(table.Call(u"количество")) == 0) {
    status = 4;
    QString shown;
    // The most specific reason wins: a fiscal QR code without a check, then goods hidden for lack
    // of stock, then a sales ban, and last the general text with the barcode in it.
    if (qr) {
      shown = u"Чек не найден"_s;
    } else if (hidden) {
      shown = kNoStockLeft.toString();
    } else if (!message.isEmpty()) {
      shown = message;
    } else {
      shown = GenString(global.Call(u"получитьязыковуюстроку", 135, NewObject(u"структура", u"п1", barcode)));
    }
    clearformandshowmessage(0, shown, form);
    return false;
  }
  int32_t index = 0;
  // A single candidate is taken without opening the form, at index 0.
  if (GenToInteger(table.Call(u"количество")) > 1) {
    const Value chosen = choice_form.Call(u"открытьмодально");
    if (chosen.IsEmpty()) {
      clearformandshowmessage(134, QString(), form);
      status = 4;
      return false;
    }
    index = GenToInteger(table.Call(u"индекс", chosen));
  }
  // With a template match the table can hold nothing but the card, so there is no source to look
  // up. The result is false because a card adds no goods.
  if (card_only) {
    ApplyCard(form, barcode, card, by_scanner, false);
    return false;
  }
  // Guards the access below against a row that the table does not find or that has no source
  // behind it.
  if (index < 0 || index >= static_cast<int32_t>(sources.size())) {
    clearformandshowmessage(0, QString(), form);
    status = 4;
    return false;
  }

  // All the fields get a default first, because each branch below fills only some of them.
  found =
      NewObject(u"структура",
                u"Good, Ed, Price, Remaining, Coef, BarcodeType, Sertificate, SertificateType, SertNominal, "
                u"FixNominal, GoodFeature",
                Value(), Value(), 0, 0, 0, 0, Value(), Value(), 0, false, Value());
  const Source& source = sources[index];
  switch (source.kind) {
    case Source::Kind::kGoods: TakeGoods(data, found, source.item); break;
    case Source::Kind::kCertificate:
      if (!TakeCertificate(data, found, source.item, barcode, text, form)) return false;
      break;
    case Source::Kind::kGiftCard:
      if (!goodrecbygiftcard(found, source.item.Get(u"СтрокаПК"), text)) return false;
      break;
    // Here the card was one candidate among others, so ApplyCard also compares the verification
    // flag and may leave early.
    case Source::Kind::kDiscountCard: ApplyCard(form, barcode, card, by_scanner, true); return false;
    case Source::Kind::kCheck:
      addcheckbybarcode(form, source.item);
      form.Call(u"обновитьэлементыформырегистрации");
      return false;
  }

  const Value goods = found.Get(u"Good");
  if (IsEmptyObject(goods)) {
    clearformandshowmessage(134, QString(), form);
    status = 4;
    return false;
  }
  // The remaining quantity is that of the goods in their base measure, also when a unit such as a
  // pack was picked.
  found.Set(u"Remaining", goods.Get(u"остаток"));
  const Value unit = found.Get(u"Ed");
  if (!unit.IsEmpty() && GenToBoolean(unit.Get(u"этоединица"))) {
    found.Set(u"Price", unit.Get(u"цена"));
    found.Set(u"Coef", unit.Get(u"коэффициент"));
  } else {
    const Value feature = found.Get(u"GoodFeature");
    // Without a unit the price is that of the cut, if one was picked, else that of the goods;
    // either way the coefficient is 1.
    found.Set(u"Price", (feature.IsEmpty() ? goods : feature).Get(u"цена"));
    found.Set(u"Coef", 1);
  }
  return true;
}

}  // namespace tillon::cashier
