// The common and fiscal-data operator tags of a goods line's or fiscal-data row's "check" block,
// and the whole text of one fiscal-data row.
#include "cashier/compiled/devices/fiscal_register.h"
#include "cashier/compiled/layout/block_tags.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/tag_filler.h"
#include "cashier/compiled/layout/template_sections.h"

namespace tillon::cashier {
namespace {

constexpr QStringView kF0 = u"ЧДЦ=0; ЧН=0; ЧГ=";
constexpr QStringView kF2 = u"ЧДЦ=2; ЧРД=.; ЧН=0.00; ЧГ=";
constexpr QStringView kF3 = u"ЧДЦ=3; ЧРД=.; ЧН=0.000; ЧГ=";
constexpr QStringView kFN = u"ЧГ=;ЧН=";

// What a tag's getter may read. The lambdas in the tables below capture nothing, so a value needed
// by a new tag has to be added here and set in replacecommonbuytags_стр.
struct Buy {
  Value line;
  Value row;  // Empty for a goods line's own block
  Register kkm;
  Value form;
  // The goods line's when there is no row, else the row's.
  const Value& Source() const { return row.IsEmpty() ? line : row; }
  Value Goods() const { return Source().Get(u"товар"); }
};

Currency Number(const Value& value) { return GenToFloat(value); }
// Character 182 is the line break within a block, so line feeds in stored texts are turned into it
// before they are inserted.
QString Lines(const Value& text) { return GenStrReplace(GenString(text), GenChar(10), GenChar(182)); }

// The name of a seller of the check's table "Продавцы"; empty when there is none.
Value SellerName(const Value& form, const Value& code) {
  const Value seller = form.Call(u"получитьобъектчека", u"Продавцы"_s, code, u"Код"_s);
  return seller.IsEmpty() ? Value(QString()) : seller.Get(u"наименование");
}

// A goods line gives its own barcode. A fiscal row prefers the barcode of its unit, then takes the
// first filled barcode of its goods that is not marked as a unit's, and gives an empty string if
// neither exists.
Value Barcode(const Buy& b) {
  if (b.row.IsEmpty()) {
    const Value code = b.line.Get(u"штрихкод");
    const Value global = AppDispatch();
    // In the automatic testing mode the code is passed on with a width of 13 and a space as
    // filler, so printed text can differ from normal work here.
    if (GenToBoolean(global.Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования")))
      return global.Call(u"дополнитьстрокусправа", code, 13, u" "_s);
    return code;
  }
  const QString unit = GenString(b.row.Get(u"штрихкодединицы"));
  if (!GenIsBlankString(unit)) return unit;
  for (const Value barcode : b.row.Get(u"товар").Get(u"штрихкода")) {
    if (!GenToBoolean(barcode.Get(u"этоединица")) && !GenIsBlankString(GenString(barcode.Get(u"штрихкод"))))
      return barcode.Get(u"штрихкод");
  }
  return QString();
}

// Getters for the check header and for the plain fields of a position. Those that use Source or
// Goods, or test row, follow the fiscal row when there is one; type, section and discount percent
// come from the goods line even in a fiscal row's block.
constexpr TagRow<Buy> kHeaderRows[] = {
    {u"<Шапка.НомерККМ>", [](const Buy& b) { return b.kkm.value().Get(u"номер"); }, kF0},
    {u"<Шапка.Режим>", [](const Buy& b) { return b.form.Get(u"режим"); }, kF0},
    {u"<Шапка.НомерЧека>", [](const Buy& b) { return b.kkm.value().Get(u"номерчека"); }, kF0},
    {u"<Шапка.СкидкаСЧекаВПроцентах>", [](const Buy& b) { return b.form.Get(u"скидкасчекавпроцентах"); },
     kF2},
    {u"<Шапка.ПромежуточныйИтог>",
     [](const Buy& b) {
       const Value k = b.kkm.value();
       // The subtotal is net of the discount: 1000 less 100 gives 900.
       return Value(Number(k.Get(u"сумма")) - Number(k.Get(u"суммаскидки")));
     },
     kF2},
    {u"<Шапка.Сдача>",
     [](const Buy& b) {
       const Value k = b.kkm.value();
       // Change is the money given less the net sum, which is why the discount is added back: 1000
       // given for 950 with a discount of 50 leaves 1000 - 950 + 50 = 100.
       return Value(Number(k.Get(u"суммаклиента")) - Number(k.Get(u"сумма")) + Number(k.Get(u"суммаскидки")));
     },
     kF2},
    {u"<Шапка.СкидкаСЧекаВДеньгах>", [](const Buy& b) { return b.kkm.value().Get(u"суммаскидки"); }, kF2},
    {u"<Шапка.СуммаБезСкидки>", [](const Buy& b) { return b.kkm.value().Get(u"суммабезскидки"); }, kF2},
    {u"<Шапка.Кассир>", [](const Buy& b) { return b.form.Get(u"кассир").Get(u"наименование"); }},
    {u"<Шапка.ДисконтнаяКарта>",
     [](const Buy& b) {
       const Value card = b.form.Get(u"дисконтнаякарта");
       return card.IsEmpty() ? Value(QString()) : card.Get(u"текстдлячека");
     }},
    {u"<Шапка.ЭтоКопияЧека>",
     [](const Buy& b) { return Value(FlagText(GenToBoolean(b.form.Get(u"просмотрчека")))); }},
    {u"<Шапка.ТипЧека>", [](const Buy& b) { return b.form.Get(u"типзакрываемогочека"); }, kF0},
    {u"<Шапка.ШтрихкодОтложенногоЧека>",
     [](const Buy& b) {
       return Value(GenTrimAll(GenString(b.kkm.value().Get(u"штрихкодотложенногочека"))));
     }},
    {u"<Шапка.ЭтоВозврат>",
     [](const Buy& b) { return Value(FlagText(!GenToBoolean(b.form.Get(u"типчека_продажа")))); }},
    {u"<Шапка.ТекущийРежимЧека>", [](const Buy& b) { return b.form.Get(u"текущийрежимчека"); }, kFN},
    {u"<Шапка.ЭтоРежимПокупки>",
     [](const Buy& b) { return Value(FlagText(Number(b.form.Get(u"текущийрежимчека")) == Currency(1))); }},
    {u"<Шапка.ПродавецЧека>", [](const Buy& b) { return SellerName(b.form, b.form.Get(u"продавецчека")); }},
    {u"<Тип>", [](const Buy& b) { return b.line.Get(u"тип"); }, kF0},
    {u"<Секция>", [](const Buy& b) { return b.line.Get(u"секция"); }, kF0},
    {u"<ПроцентСкидки>", [](const Buy& b) { return b.line.Get(u"процентскидки"); }, kF0},
    {u"<Штрихкод>", [](const Buy& b) { return Barcode(b); }, {}, true},
    {u"<Код>", [](const Buy& b) { return b.Source().Get(u"код"); }, kF0},
    {u"<Артикул>",
     [](const Buy& b) { return b.row.IsEmpty() ? b.line.Get(u"артикул") : b.Goods().Get(u"артикул"); }},
    {u"<ЕдиницаИзмерения>", [](const Buy& b) { return b.Goods().Get(u"единицаизмерения"); }},
    {u"<ЦенаСостава>",
     [](const Buy& b) { return b.row.IsEmpty() ? b.line.Get(u"ценасостава") : b.row.Get(u"цена"); }, kF2},
    {u"<Остаток>",
     [](const Buy& b) { return b.row.IsEmpty() ? b.line.Get(u"остаток") : b.Goods().Get(u"остаток"); }, kF3},
    {u"<СуммаПокупкиПоРежимуЧека>", [](const Buy& b) { return b.Source().Get(u"суммапорежимучека"); }, kF2},
};

// The line's next number among the check's lines of its register.
Value NextRegisterLineNumber(const Buy& b) {
  // Works on a copy of the check lines that share this line's register number, so the sort below
  // leaves the order of the check itself alone.
  const Value lines =
      b.form.Get(u"составчека")
          .Call(u"скопировать", NewObject(u"структура", u"НомерЛУККМ"_s, b.line.Get(u"номерлуккм")));
  // Descending order puts the highest number used so far in item 0: lines numbered 1, 2 and 3 give
  // 4 as the next one.
  lines.Call(u"сортировать", u"НомерСтрокиВККМ УБЫВ"_s);
  const Value number = GenToInteger(GenGetItem(lines, 0).Get(u"номерстрокивккм")) + 1;
  // This getter also changes the line: the number is stored there, and later numbering takes it
  // into account if the line is part of the check. Filling the tag is therefore not a pure read.
  b.line.Set(u"номерстрокивккм", number);
  return b.line.Get(u"номерстрокивккм");
}

// Tags filled in a second pass, after the header table. They need a lookup, a cleaned text or, for
// the register line number, a write to the line.
constexpr TagRow<Buy> kLineRows[] = {
    {u"<НомерСтрокиВККМ>", [](const Buy& b) { return NextRegisterLineNumber(b); }, kF0},
    {u"<Описание>",
     [](const Buy& b) {
       const Value goods = b.Goods();
       if (goods.IsEmpty() || goods.Get(u"описание").IsEmpty()) return Value(QString());
       return Value(Lines(GenTrimAll(GenString(goods.Get(u"описание")))));
     }},
    {u"<Продавец>",
     [](const Buy& b) {
       const Value seller = b.line.Get(u"продавец");
       // A blank seller code ends here with empty text, without searching the sellers' table.
       if (GenTrimAll(GenString(seller)).isEmpty()) return Value(QString());
       return SellerName(b.form, seller);
     }},
    {u"<PROCESSING>",
     [](const Buy& b) {
       // The gift card is found by the number of the check line it belongs to, so a line without a
       // card gives empty text.
       const Value card = b.form.Get(u"подарочныекарты")
                              .Call(u"найти", b.line.Get(u"номерстроки"), u"НомерСтрокиСоставаЧека"_s);
       return card.IsEmpty() ? Value(QString()) : Value(Lines(card.Get(u"текстдляпокупки")));
     }},
    {u"<ККМПечатаетРегистрацию>",
     [](const Buy& b) {
       const Value parameter = kkm_getparam(b.kkm, u"ККМПечатаетРегистрацию"_s);
       // Only a numeric 1 counts as yes. A parameter of another type, such as a string or an empty
       // value, gives ложь.
       const bool prints = parameter.IsNumber() && Number(parameter) == Currency(1);
       return Value(prints ? u"истина"_s : u"ложь"_s);
     }},
};

// Z(v): a zero prints empty, anything else with two decimals.
QString ZeroEmpty(Currency value) {
  return value == Currency() ? u"ЧН=; ЧГ=; ЧРД=."_s : u"ЧН=; ЧГ=; ЧРД=.; ЧДЦ=2"_s;
}

}  // namespace

// Turns a check status into the printed sign. 01111 gives [M+], the four codes listed below give
// [M-], and an unfilled or other status gives the neutral [M]. It knows nothing of whether a code
// exists, so callers test that before printing the sign.
QString getmarkingtagbyvalidationstatus_стр(const Value& status) {
  if (!GenValueIsFilled(status)) return u"[M]"_s;
  const QString text = GenString(status);
  if (text == u"01111") return u"[M+]"_s;
  for (const QStringView rejected : {u"00111", u"00101", u"10001", u"00001"})
    if (text == rejected) return u"[M-]"_s;
  return u"[M]"_s;
}

// Produces the block that the other functions go on filling. A template without a check section
// gives an empty string, and both callers then stop before doing further work. An empty ofd_row
// selects the goods line as the source.
QString replacecommonbuytags_стр(const Value& line, const Value& ofd_row, const Register& kkm,
                                 const QString& model, const Value& form) {
  QString block = gettxtmodelpath(model, u"check"_s, line, form);
  if (block.isEmpty()) return {};
  const Buy buy{line, ofd_row, kkm, form};
  block = FillTags(block, kHeaderRows, buy);
  return FillTags(block, kLineRows, buy);
}

// Fills the tags in text itself. The settlement data is read once for the position, which is the
// fiscal row if given and else the goods line, and is then reused for the supplier, agent and tax
// tags.
void replaceofdtags_стр(const Value& line, const Value& ofd_row, const Register& kkm, QString& text,
                        const QString& model, const Value& form) {
  const Value position = ofd_row.IsEmpty() ? line : ofd_row;
  Value data = getadditionaldataex_вар(position, kkm, form);
  const Value method = data.Get(u"признакспособарасчета");
  const Value object = data.Get(u"признакпредметарасчета");
  PutTag(text, u"<ПризнакСпособаРасчета>", method, kFN);
  PutTag(text, u"<ПризнакПредметаРасчета>", object, kFN);
  // The same value serves twice: the tags above print it as it is, while these two print the
  // wording the form keeps under it.
  PutTag(text, u"<ПризнакСпособаРасчетаПФ>",
         GenString(GenGetItem(form.Get(u"названияпризнакспособарасчета"), method)));
  PutTag(text, u"<ПризнакПредметаРасчетаПФ>",
         GenString(GenGetItem(form.Get(u"названияпризнакпредметарасчета"), object)));

  QString name, inn, agent_name;
  Value phone = QString();
  int32_t agent_type = 0;
  // The supplier's property is tested for existence before it is read. Without a filled name the
  // whole group stays at its defaults: empty texts and agent type 0.
  if (GenToBoolean(data.Call(u"свойство", u"НаименованиеПоставщика"_s)) &&
      !GenIsBlankString(GenString(data.Get(u"наименованиепоставщика")))) {
    name = GenString(data.Get(u"наименованиепоставщика"));
    inn = GenTrimRight(GenString(data.Get(u"иннпоставщика")));
    phone = data.Get(u"телефонпоставщика");
    // A named supplier has agent type 32 unless the data holds its own ТипАгента. The wording is
    // looked up after that choice, so number and text agree.
    agent_type = 32;
    if (GenToBoolean(data.Call(u"свойство", u"ТипАгента"_s)))
      agent_type = GenToInteger(data.Get(u"типагента"));
    agent_name = GenString(GenGetItem(form.Get(u"названиятипагента"), agent_type));
  }
  PutTag(text, u"<ПоставщикНаименование>", name);
  PutTag(text, u"<ПоставщикИНН>", inn);
  PutTag(text, u"<ПоставщикТелефон>", GenString(phone));
  PutTag(text, u"<ТипАгента>", agent_type, kFN);
  PutTag(text, u"<ТипАгентаПФ>", agent_name);
  // The set's own block leaves the taxes blank. The blocks of its components pass a fiscal row, so
  // taxes are printed there for each of them.
  const bool set_line = !line.Get(u"составнабора").IsEmpty() && ofd_row.IsEmpty();
  PutTag(text, u"<TAXONBUY>", set_line ? QString() : gettaxesonbuy_стр(position, model, kkm, form, data));
  data = Value();
}

// Builds the block of one fiscal row, with line supplying what the row lacks: set composition,
// original and extra price. It returns text so that getgoodset_стр can join several rows, while
// getbuyblockofd converts a single one for printing.
QString getbuyblockofdstring_стр(const Value& line, const Value& ofd_row, const Register& kkm,
                                 const QString& model, const Value& form) {
  QString block = replacecommonbuytags_стр(line, ofd_row, kkm, model, form);
  if (block.isEmpty()) return {};
  replaceofdtags_стр(line, ofd_row, kkm, block, model, form);
  const Value global = AppDispatch();
  // The index counts from zero, so the first fiscal row is printed as number 1.
  const Value place = GenToInteger(kkm.value().Get(u"составчекаофд").Call(u"индекс", ofd_row)) + 1;
  PutTag(block, u"<СтрокиНомер>", place, kF0);
  PutTag(block, u"<ПорядковыйНомер>", place, kF0);

  const QString code = GenTrimAll(GenString(ofd_row.Get(u"кодмарки")));
  const bool has_code = !code.isEmpty();
  // A row without a code also gets a sign here, [M] if its status is unfilled. The has_code tests
  // below keep that sign off goods that carry no marking.
  const QString sign = getmarkingtagbyvalidationstatus_стр(ofd_row.Get(u"статуспроверкикм"));
  QString list;
  if (has_code && GenStrFind(block, u"<СписокКМ>"_s) > 0) list = GenStrReplace(code, GenChar(29), u" "_s);
  const Currency price = Number(ofd_row.Get(u"цена"));
  // The sum is rounded after multiplying, while the price goes out as stored.
  const Currency sum = Number(
      global.Call(u"округлитьсумму", price.Times(Number(ofd_row.Get(u"количество")), Rounding::kHalfEven)));
  if (has_code) {
    const Value marking =
        AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.Маркировка"_s);
    // As in getbuyblock, the names with a sign have to be put in ahead of the plain names that
    // follow for the same tags.
    if (!marking.IsEmpty() && GenToInteger(marking.Get(u"способпечатипризнакамаркировки")) == 0) {
      PutTag(block, u"<Наименование>", GenString(ofd_row.Get(u"наименование")) + u" " + sign);
      PutTag(block, u"<НаименованиеДляКассы>", GenString(ofd_row.Get(u"наименованиедлякассы")) + u" " + sign);
    }
  }
  PutTag(block, u"<Наименование>", GenString(ofd_row.Get(u"наименование")));
  PutTag(block, u"<НаименованиеДляКассы>", GenString(ofd_row.Get(u"наименованиедлякассы")));
  PutTag(block, u"<ПризнакМаркировки>", has_code ? sign : QString());
  PutTag(block, u"<ПризнакМаркировкиЛевПробел>", has_code ? u" " + sign : QString());
  PutTag(block, u"<ПризнакМаркировкиПравПробел>", has_code ? sign + u" " : QString());
  PutOutside(block, u"<СписокКМ>", has_code ? Value(list) : Value(QString()));
  PutTag(block, u"<ЦенаСоСкидкой>", price, kF2);
  PutTag(block, u"<СуммаСоСкидкой>", sum, kF2);

  const Value goods = ofd_row.Get(u"товар");
  const DataModule data = DataModule::Get();
  const bool whole = GenToBoolean(data.value().Get(u"контрольдробногоколичества")) &&
                     GenToBoolean(data.value().Get(u"невыводитьдробнуючастьколичестватовара")) &&
                     !goods.IsEmpty() && !GenToBoolean(goods.Get(u"разрешитьдробноеколичество"));
  PutTag(block, u"<КоличествоСостава>", ofd_row.Get(u"количество"), whole ? kF0 : kF3);

  const Value composition = line.Get(u"составнабора");
  // Places in a set count from one, so zero means that the row is no component, and one is
  // subtracted to index the composition.
  const int32_t place_in_set = GenToInteger(ofd_row.Get(u"номерстрокивсоставенабора"));
  const bool component = !composition.IsEmpty() && place_in_set > 0;
  // A component takes its undiscounted sum from the set's composition, since the line's price
  // belongs to the whole set. Another row uses the line price: 100 for 2 pieces is 200, and a row
  // sum of 180 then shows a discount of 20.
  const Currency full =
      component ? Number(GenGetItem(composition, place_in_set - 1).Get(u"суммабезскидки"))
                : Number(global.Call(u"округлитьсумму",
                                     Number(line.Get(u"ценасостава"))
                                         .Times(Number(ofd_row.Get(u"количество")), Rounding::kHalfEven)));
  PutTag(block, u"<СуммаПокупкиСостава>", sum, kF2);
  PutTag(block, u"<СуммаПокупкиСоставаБезСкидки>", full, kF2);
  PutTag(block, u"<СуммаСкидки>", full - sum, kF2);
  Currency unused;
  PutTag(block, u"<DC>", getdiscountonbuyofd_стр(kkm, line, ofd_row, unused, model, form));
  PutTag(block, u"<BON+>", getbonusonbuyofd_стр(kkm, line, ofd_row, model, form));

  const Currency extra = Number(line.Get(u"допцена"));
  const Currency line_sum = Number(line.Get(u"суммапокупкисостава"));
  const Currency original = Number(line.Get(u"оригцена"));
  const Currency quantity = Number(line.Get(u"количествосостава"));
  Currency discount, percent;
  // The amount follows the row's quantity, but the percent is that of the whole line. With an
  // original price of 100, an extra price of 80, a line quantity of 3 and a line sum of 240, a row
  // of one piece shows 20 and (1 - 240/300) * 100 = 20 percent. Components are left out, and both
  // figures stay zero for them.
  if (extra != Currency() && line_sum != Currency() && original != Currency() && quantity != Currency() &&
      !component) {
    discount = (original - extra).Times(Number(ofd_row.Get(u"количество")), Rounding::kHalfEven);
    percent =
        (Currency(1) - line_sum.DividedBy(original.Times(quantity, Rounding::kHalfEven), Rounding::kHalfEven))
            .Times(Currency(100), Rounding::kHalfEven, 2);
  }
  const Currency base_price = component ? Currency() : original;
  const Currency base_sum = component ? Currency() : original.Times(quantity, Rounding::kHalfEven);
  PutTag(block, u"<ЦенаБезДопЦены>", base_price, ZeroEmpty(base_price));
  PutTag(block, u"<СуммаБезДопЦены>", base_sum, ZeroEmpty(base_sum));
  PutTag(block, u"<СкидкаДопЦенойСумма>", discount, ZeroEmpty(discount));
  PutTag(block, u"<СкидкаДопЦенойПроцент>", percent, ZeroEmpty(percent));
  // Joins the extra price discount with the ordinary one: 20 from the extra price and 80 - 72 from
  // the row give 28.
  PutTag(block, u"<ИтоговаяСкидка>", component ? full - sum : discount + full - sum,
         u"ЧН=; ЧГ=; ЧРД=.; ЧДЦ=2");
  // Emptied rather than filled through getgoodset_стр, which itself calls this function for each
  // row; a component's block therefore does not nest another composition.
  PutTag(block, u"<СоставНабора>", QString());
  PutTag(block, u"<ЭтоНабор>", FlagText(false));
  PutTag(block, u"<ЭтоСоставНабора>", FlagText(component));
  // Conditions are settled per row, before getgoodset_стр joins the texts, so each row is judged
  // by its own flags.
  return findcondition(block);
}

}  // namespace tillon::cashier
