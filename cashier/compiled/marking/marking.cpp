/*
 * Turns a scanned mark into the marking structure and merges it into the additional data of a
 * check line. The structure is built first from the mark, its marking type and the line's
 * parameters; a blank new marking type in it means there is nothing to send. The line function
 * then falls back to the product code, adjusts the result to the register's format and copies it
 * over only if that type is still filled. Both steps share the parser of gs1.h, whose tables and
 * global functions come from the configuration.
 */
#include "cashier/compiled/marking/gs1.h"

#include <array>

#include "cashier/compiled/devices/fiscal_register.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// One industry attribute of the marking structure.
void AddAttribute(const Value& structure, QStringView foiv, QStringView date, QStringView number,
                  const QString& value) {
  // The attribute array has to be in the structure before this call, which adds to it and does not
  // create it.
  const Value attribute = NewObject(u"структура");
  attribute.Call(u"вставить", u"IdentifierFOIV", foiv);
  attribute.Call(u"вставить", u"DocumentDate", date);
  attribute.Call(u"вставить", u"DocumentNumber", number);
  attribute.Call(u"вставить", u"AttributeValue", value);
  structure.Get(u"industryattributearray").Call(u"добавить", attribute);
}

Value Row(const Value& parse, QStringView ai) { return parse.Call(u"найти", ai, u"ai"); }

// The prescription attribute of medicines.
QString Prescription(const Value& parameters) {
  QString value;
  // Only a flag equal to false takes the short form at once; otherwise the prescription details
  // decide.
  if (GenGetItem(parameters, u"Рецептурный"_s) == Value(false)) {
    value = u"tm=mdlp&sid={sid}"_s;
  } else {
    value = u"tm=mdlp&ps={ps}&dn={dn}&dd={dd}&sid={sid}&"_s;
    const QString details = GenString(GenGetItem(parameters, u"РеквизитыРецепта"_s));
    // Without details the long form would keep its placeholders, so the short one is used.
    if (GenIsBlankString(details)) {
      value = u"tm=mdlp&sid={sid}"_s;
    } else {
      // The parts become lines so that they can be taken by number: "A1|77|01.02.2025" gives
      // ps=A1, dn=77 and dd=01.02.2025.
      const QString lines = GenStrReplace(details, u"|"_s, u"\n"_s);
      value = GenStrReplace(value, u"{ps}"_s, GenStrGetLine(lines, 1));
      value = GenStrReplace(value, u"{dn}"_s, GenStrGetLine(lines, 2));
      value = GenStrReplace(value, u"{dd}"_s, GenStrGetLine(lines, 3));
    }
  }
  const Value place =
      AppDispatch().Get(u"тиллон5_dataaccess").Call(u"идентификаторместаосуществлениядеятельности");
  // Both forms contain {sid}, so the place is filled in once, at the end.
  return GenStrReplace(value, u"{sid}"_s, GenString(place));
}

}  // namespace

Value разобратьмаркупотипумаркировки(QString mark, const QString& marking_type, Value parameters) {
  const Value global = AppDispatch();
  // Early returns hand this structure back as it is, with blank texts and no attribute array.
  // Callers can therefore test its members without asking whether the mark was understood.
  const Value s =
      NewObject(u"структура",
                u"MarkingType, GTIN, SerialNumber, NewMarkingType, Mark, MarkTagValue, MarkType1C, "
                u"IndustryAttributeArray"_s,
                QString(), QString(), QString(), QString(), QString(), QString(), QString(), Value());
  if (parameters.IsEmpty()) parameters = NewObject(u"соответствие");

  bool technical = false;
  Value production_date;
  // The called functions get the variable by reference and may change it, so it is set from `mark`
  // again before each such call.
  Value given = mark;
  if (global.Call(u"этотехническийкм", ByRef(given)).ToBool()) {
    production_date = GenGetItem(parameters, u"ДатаПроизводства"_s);
    // A production date from the caller is used and the mark stays whole. Otherwise the date is
    // read out of the mark, and the mark is replaced by its text without the date.
    if (GenIsBlankString(GenString(production_date))) {
      given = mark;
      production_date = global.Call(u"получитьдатупроизводстваизтехническогокм", ByRef(given));
      // A technical mark without a date from either source gives the blank structure.
      if (production_date.IsEmpty()) return s;
      given = mark;
      mark = GenString(global.Call(u"получитьтехническийкмбездатыпроизводства", ByRef(given)));
    }
    technical = true;
  }
  if (mark.isEmpty()) return s;

  const Value parse = parsegs1(mark);
  // Handing over the parse avoids a second one; the same table supplies the GTIN, serial and price
  // below.
  QString kind = getbarcodetype_стр(mark, parse);
  QString price;
  given = mark;
  const bool fur = GenToBoolean(global.Call(u"общэтокизмеховогоизделия", ByRef(given)));
  // Type "0002" and the fur layout have to go together. If only one of them is present the kind is
  // cleared, which leaves the new marking type, the mark and the tag value blank.
  if ((marking_type == u"0002" && !fur) || (fur && marking_type != u"0002")) kind.clear();

  // Created even when the kind was cleared, so from here on the array exists and may be empty.
  s.Set(u"industryattributearray", NewObject(u"массив"));
  if (kind == u"MI") {
    s.Set(u"newmarkingtype", u"5246"_s);
    AddAttribute(s, u"030", u"11.08.2016", u"787", u"crpt=mrk"_s);
  } else if (kind == u"GS1.M" || kind == u"GS1.0" || kind == u"KMK") {
    s.Set(u"newmarkingtype", u"444D"_s);
    if (!parse.IsEmpty()) {
      if (const Value gtin = Row(parse, u"01"); !gtin.IsEmpty()) {
        // Pads to 14 digits: the number 4600000000015 becomes "04600000000015".
        s.Set(u"gtin", global.Call(u"глФормат", gtin.Get(u"value"), u"ЧЦ=14; ЧН=; ЧВН=; ЧГ="));
      }
      if (const Value serial = Row(parse, u"21"); !serial.IsEmpty())
        s.Set(u"serialnumber", serial.Get(u"value"));
      if (parse.Call(u"найти", u"not_gs1").IsEmpty()) {
        if (const Value unit_price = Row(parse, u"8005"); !unit_price.IsEmpty()) {
          // The price is taken from the converted value, so "000120" goes into the tag as "120".
          price = GenString(global.Call(u"глФормат", unit_price.Get(u"value"), u"ЧГ=;ЧН="));
        }
      } else {
        // The 29-character layout: its price characters and two blanks.
        price = GenMid(mark, 22, 4) + u"  ";
      }
    }
    if (marking_type == u"0003") {
      AddAttribute(s, u"020", u"14.12.2018", u"1556", Prescription(parameters));
    }
    // A technical mark gets its production date attribute and then no request attribute, even if a
    // request id was given.
    if (technical) {
      const QString date = GenString(global.Call(u"глФормат", production_date, u"ДФ=yyMMdd"));
      AddAttribute(s, u"030", u"15.12.2020", u"2099", u"pd=" + date + u"&km=tech");
    } else if (const Value request = GenGetItem(parameters, u"reqId"_s); GenValueIsFilled(request)) {
      QString value = u"UUID=" + GenString(request);
      if (const Value time = GenGetItem(parameters, u"reqTimestamp"_s); GenValueIsFilled(time)) {
        value += u"&Time=" + GenString(global.Call(u"глФормат", time, u"ЧГ="));
      }
      AddAttribute(s, u"030", u"21.11.2023", u"1944", value);
    }
  } else if (kind == u"EGAIS20") {
    s.Set(u"newmarkingtype", u"C514"_s);
  } else if (kind == u"EGAIS30") {
    s.Set(u"newmarkingtype", u"C51E"_s);
  }

  const QString type = GenString(s.Get(u"newmarkingtype"));
  if (!type.isEmpty()) {
    s.Set(u"marktype1c", kind);
    s.Set(u"markingtype", marking_type);
    s.Set(u"mark", mark);
    QString tag = type;
    if (type == u"444D") {
      // For GTIN 4600000000015, serial "abc" and price "120" the tag is 444D, 042F055DB00F, then
      // 616263313230.
      tag += GenString(global.Call(u"dectohex", s.Get(u"gtin"), 12)) +
             strtobytearray_стр(GenString(s.Get(u"serialnumber")) + price);
    } else if (type == u"5246") {
      tag += strtobytearray_стр(mark);
    } else if (type == u"C514") {
      // Characters 9 to 31 of the 68-character stamp.
      tag += strtobytearray_стр(GenMid(mark, 9, 23));
    } else if (type == u"C51E") {
      // Only the first 14 characters of the 150-character stamp enter the tag.
      tag += strtobytearray_стр(GenLeft(mark, 14));
    }
    s.Set(u"marktagvalue", tag);
  }
  return s;
}

namespace {

bool Whole(Currency value) { return value.Round(0, Rounding::kTruncate) == value; }

// The fraction of a package sold, as tag 1191 gives it; empty when the whole package is sold.
QString PackageTag(Currency quantity, Currency capacity) {
  // A quantity of 500 against a capacity of 2 is written as 500/2000.
  if (quantity > capacity) capacity *= 1000;
  // The tag holds whole numbers, so both sides are scaled alike and the ratio stays: 0.5 of 2
  // becomes 500/2000. Up to three more steps of ten follow while a fraction is left.
  if (!Whole(quantity) || !Whole(capacity)) {
    quantity *= 1000;
    capacity *= 1000;
    for (int i = 0; i < 3 && !(Whole(quantity) && Whole(capacity)); ++i) {
      quantity *= 10;
      capacity *= 10;
    }
  }
  const Value global = AppDispatch();
  // Equal numbers mean a whole package, for which no tag is written.
  if (global.Call(u"СравнитьДваЗначения", quantity, capacity).ToBool()) return {};
  return u"mrk" + GenString(global.Call(u"глФормат", quantity, u"ЧГ=;ЧН=")) + u"/" +
         GenString(global.Call(u"глФормат", capacity, u"ЧГ=;ЧН=")) + u"&";
}

}  // namespace

// `additional` is changed in place. The sum and a filled check result are written whatever becomes
// of the marking data.
void addbuyexdatatoadditionaldata(const Value& additional, const Value& line, const Value& ofd_line) {
  const Value global = AppDispatch();
  additional.Call(u"вставить", u"Сумма", ofd_line.Get(u"сумма"));
  const QString code = GenTrimAll(GenString(ofd_line.Get(u"кодмарки")));
  const Value goods = line.Get(u"товар");
  const Value parameters = NewObject(u"структура", u"ДатаПроизводства, РеквизитыРецепта, Рецептурный",
                                     ofd_line.Get(u"датапроизводства"), ofd_line.Get(u"реквизитырецепта"),
                                     ofd_line.Get(u"товар").Get(u"рецептурный"));
  parameters.Call(u"вставить", u"reqId", ofd_line.Get(u"reqid"));
  parameters.Call(u"вставить", u"reqTimestamp", ofd_line.Get(u"reqtimestamp"));
  const Value s = разобратьмаркупотипумаркировки(code, GenString(goods.Get(u"типмаркировки")), parameters);

  // A good without a marking code is named by its product code.
  const QString product_code = GenString(goods.Get(u"кодтовараофд"));
  // The mark is blank when no code was scanned and also when the scanned one was refused; in both
  // cases a product code of 8, 13 or 14 characters takes its place. Other lengths change nothing.
  if (GenString(s.Get(u"mark")).isEmpty() && !product_code.isEmpty()) {
    Value given = product_code;
    const Value number = global.Call(u"общчисло", ByRef(given));
    static constexpr std::array<std::array<QStringView, 2>, 3> kByLength{
        {{u"450D", u"EAN13"}, {u"4508", u"EAN8"}, {u"490E", u"ITF14"}}};
    const qsizetype length = product_code.size();
    const int index = length == 13 ? 0 : length == 8 ? 1 : length == 14 ? 2 : -1;
    if (index >= 0) {
      const auto& [type, kind] = kByLength[index];
      s.Set(u"newmarkingtype", type);
      s.Set(u"gtin", product_code);
      // For "4600000000015" the value is "450D042F055DB00F".
      s.Set(u"marktagvalue", type + GenString(global.Call(u"dectohex", number, 12)));
      // With the mark filled here, `has_mark` is true further down, and the line gets the sign of
      // a marked good.
      s.Call(u"вставить", u"Mark", product_code);
      s.Call(u"вставить", u"Штрихкод", product_code);
      s.Call(u"вставить", u"ТипШтрихкода", kind);
    }
  }
  // Old values go even when no new ones are written later, so data of an earlier mark does not
  // stay behind. Keys that are not in the structure are left alone.
  for (const Value pair : s) {
    const Value key = pair.Get(u"ключ");
    if (additional.Call(u"свойство", key).ToBool()) additional.Call(u"удалить", key);
  }

  if (GenValueIsFilled(goods.Get(u"типмаркировки"))) {
    const Register kkm(
        AppDispatch().Get(u"тиллон5_dataaccess").Call(u"получитьккм", line.Get(u"номерлуккм")));
    // With no register the version is blank, which leads into the branch for formats other than
    // 1.2.
    const QString version = kkm.IsEmpty() ? QString() : GenString(kkm_getparam(kkm, u"ФФД"_s));
    if (version != u"1.2") {
      if (GenString(s.Get(u"newmarkingtype")) == u"5246") {
        if (!выбытиекизприпродаже_бул()) s.Set(u"newmarkingtype", QString());
        // A register of an earlier format takes no industry attribute of a fur code.
        s.Get(u"industryattributearray").Call(u"очистить");
      }
    } else {
      const bool has_mark = GenValueIsFilled(s.Get(u"mark"));
      const bool excise = goods.Get(u"признакпредметарасчета") == Value(2) ||
                          GenString(goods.Get(u"типмаркировки")) == u"0005";
      // Excise goods get 30 or 31 and others 32 or 33, the odd number when there is a mark.
      const int32_t sign = excise ? (has_mark ? 31 : 30) : (has_mark ? 33 : 32);
      additional.Call(u"вставить", u"ПризнакПредметаРасчета", sign);
      if (s.Call(u"свойство", u"MarkType1C").ToBool() && GenString(s.Get(u"marktype1c")) == u"MI" &&
          !выбытиекизприпродаже_бул()) {
        s.Set(u"newmarkingtype", QString());
      }
    }
  }

  // A type blanked above for a fur mark that stays in circulation ends here, and none of the
  // structure is copied.
  if (!GenString(s.Get(u"newmarkingtype")).isEmpty()) {
    for (const Value pair : s) additional.Call(u"вставить", pair.Get(u"ключ"), pair.Get(u"значение"));
    const Value unit = line.Get(u"маркированнаяединица");
    // The package fraction needs a mark as well as a unit with a capacity above 0.
    if (!GenString(s.Get(u"mark")).isEmpty() && !unit.IsEmpty() && Value(0) < unit.Get(u"емкостьупаковки")) {
      const Currency coefficient = GenToFloat(line.Get(u"оригкоэф"));
      // A coefficient of 0 counts as 1, so it does not wipe out the quantity.
      const Currency quantity =
          GenToFloat(ofd_line.Get(u"количество"))
              .Times(coefficient == Currency() ? Currency::FromDouble(1) : coefficient, Rounding::kHalfEven);
      additional.Call(u"вставить", u"КоличествоИзУпаковки", quantity);
      const QString tag = PackageTag(quantity, GenToFloat(unit.Get(u"емкостьупаковки")));
      if (!tag.isEmpty()) additional.Call(u"вставить", u"tag1191", tag);
    }
  }
  const Value check_result = ofd_line.Get(u"результатпроверкисведенийотоваре");
  if (GenValueIsFilled(check_result))
    additional.Call(u"вставить", u"РезультатПроверкиСведенийОТоваре", check_result);
}

bool выбытиекизприпродаже_бул() {
  const Value object = AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.Маркировка");
  // Without the shared object, or when reading its member raises Error, the answer is no.
  if (object.IsEmpty()) return false;
  try {
    return GenToBoolean(object.Get(u"выводитьмехизоборота"));
  } catch (const Error&) {
    return false;
  }
}

}  // namespace tillon::cashier
