// Cheque.xml: one Bottle a mark sold, in its multipart envelope, with the placeholders that a sale
// and a cancellation resolve differently.
#include "cashier/compiled/egais/cheque.h"

namespace tillon::cashier {
namespace {

// `found` tells a missing row from a row that holds an empty value, which the returned Value alone
// cannot show. The goods must carry допреквизиты; создатьструктуручека lists that field when it
// builds a position's Товар.
Value RequisiteValue(const Value& goods, int32_t code, bool& found) {
  const Value row = goods.Get(u"допреквизиты").Call(u"найти", code, u"Код"_s);
  found = !row.IsEmpty();
  return found ? row.Get(u"Значение") : Value();
}

// Gives the volume attribute of one bottle with four decimals and a point: capacity 0.5 at
// coefficient 0.1 becomes "0.0500". An empty result, for a missing capacity or a zero volume,
// makes сформироватьфайлдляотправки leave the attribute out.
QString VolumeText(const Value& position) {
  const Value global = AppDispatch();
  const Value goods = position.Get(u"Товар");
  const Currency coefficient = GenToFloat(position.Get(u"Коэффициент"));
  bool has_kind = false, has_capacity = false;
  const Value kind = RequisiteValue(goods, 31, has_kind);
  const Value capacity_value = RequisiteValue(goods, 23, has_capacity);
  const auto capacity = [&] { return global.Call(u"общчисло", capacity_value, 1).ToCurrency(); };
  Currency volume;
  if (has_kind && GenTrimAll(GenString(kind)).toLower() == u"unpacked") {
    // Without a capacity row the volume is 10 as it stands, and the coefficient is not applied.
    if (!has_capacity) {
      volume = Currency(10);
    } else {
      Currency litres = capacity();
      // A capacity of 0 also counts as 10, but here the coefficient still applies: 10 at 0.5 gives
      // 5.
      if (litres == Currency()) litres = Currency(10);
      volume = litres.Times(coefficient, Rounding::kHalfAway);
    }
  } else {
    if (!has_capacity) return {};
    volume = capacity().Times(coefficient, Rounding::kHalfAway);
  }
  const QString text = GenString(global.Call(u"глформат", volume, u"ЧДЦ=4; ЧРД=.; ЧН=; ЧГ="_s));
  return text == u"0.0000" ? QString() : text;
}

}  // namespace

// The two sign placeholders resolve in opposite ways, so one saved text serves both directions:
// "$SIGN_P$250.00" becomes "250.00" for a sale and "-250.00" for a cancellation, and
// "$SIGN_M$250.00" the reverse. `boundary` must be the one given to отправитьфайлвтт with the
// text.
QString обработатьтекстзапроса_стр(const QString& text, bool cancellation, const QString& boundary) {
  QString result = GenStrReplace(text, u"$CHECK_NUMBER$"_s, cancellation ? u"0"_s : QString());
  result = GenStrReplace(result, u"$SIGN_P$"_s, cancellation ? u"-"_s : QString());
  result = GenStrReplace(result, u"$SIGN_M$"_s, cancellation ? QString() : u"-"_s);
  return GenStrReplace(result, u"$BOUNDARY$"_s, boundary);
}

// Demo mode is tested first, so it needs neither requisites nor positions. The text keeps its
// placeholders, which lets the caller store it and resolve it later with a new boundary.
QString сформироватьфайлдляотправки(const Value& cheque, const Value& processing) {
  if (GenToBoolean(processing.Call(u"деморежим"))) return u"DEMO"_s;
  if (!проверкареквизитовегаис_бул(processing)) return {};
  const Value positions = cheque.Get(u"СоставЧека");
  if (GenToInteger(positions.Call(u"количество")) == 0) return {};
  const Value header = cheque.Get(u"ШапкаЧека");
  const Value global = AppDispatch();
  const QString head =
      u"--$BOUNDARY$\r\nContent-Disposition: form-data; name=\"xml_file\"; filename=\"Cheque.xml\"\r\n"
      u"Content-Type: text/xml\r\n\r\n"_s;
  const QString tail = u"\r\n--$BOUNDARY$--\r\n"_s;
  const Value writer = NewObject(u"записьxml");
  writer.Call(u"установитьстроку", u"UTF-8"_s);
  writer.Call(u"записатьобъявлениеxml");
  writer.Call(u"записатьначалоэлемента", u"Cheque"_s);
  writer.Call(u"записатьатрибут", u"inn"_s, GenTrimAll(GenString(processing.Get(u"inn"))));
  const Value kpp = processing.Get(u"kpp");
  // Left out when blank, which is why проверкареквизитовегаис_бул does not ask for it.
  if (!GenTrimAll(GenString(kpp)).isEmpty()) writer.Call(u"записатьатрибут", u"kpp"_s, GenString(kpp));
  for (const QStringView requisite : {u"address", u"name", u"kassa"})
    writer.Call(u"записатьатрибут", requisite.toString(), GenString(processing.Get(requisite)));
  writer.Call(u"записатьатрибут", u"shift"_s, GenString(header.Get(u"НомерСмены")));
  // Check 15 is sent as "15" and cancelled as "150", since a cancellation puts "0" in place of the
  // placeholder.
  writer.Call(u"записатьатрибут", u"number"_s, GenString(header.Get(u"НомерЧека")) + u"$CHECK_NUMBER$");
  writer.Call(u"записатьатрибут", u"datetime"_s,
              GenString(global.Call(u"глформат", header.Get(u"ДатаЧека"), u"ДФ=ddMMyyHHmm; ДП="_s)));

  // The marks of the check, each free until it is written.
  const Value marks = NewObject(u"соответствие");
  // Builds goods code, then barcode, then mark, then a free flag. These are new maps, so using up
  // a mark here changes no flag in what the processing returned.
  for (const Value goods : processing.Call(u"получитьмарки", false)) {
    const Value barcodes = NewObject(u"соответствие");
    for (const Value barcode : goods.Get(u"значение")) {
      const Value free = NewObject(u"соответствие");
      for (const Value mark : barcode.Get(u"значение")) free.Call(u"вставить", mark.Get(u"ключ"), true);
      barcodes.Call(u"вставить", barcode.Get(u"ключ"), free);
    }
    marks.Call(u"вставить", goods.Get(u"ключ"), barcodes);
  }

  const bool sale = GenToBoolean(header.Get(u"ТипЧека_Продажа"));
  const bool cancelled = GenToBoolean(header.Get(u"Отмена"));
  for (const Value position : positions) {
    // A row of Тип 0 in a sale is positive; another Тип, or a return, is negative. Отмена flips
    // either result.
    bool positive = GenToInteger(position.Get(u"Тип")) == 0 && sale;
    if (cancelled) positive = !positive;
    const QString price =
        (positive ? u"$SIGN_P$"_s : u"$SIGN_M$"_s) +
        GenString(global.Call(u"глформат", position.Get(u"Цена"), u"ЧДЦ=2; ЧРД=.; ЧН=; ЧГ=; ЧО=1"_s));
    const QString volume = VolumeText(position);
    const Value code = position.Get(u"Код");
    const Value of_goods = marks.Call(u"получить", code);
    if (of_goods.IsEmpty()) {
      global.Call(u"интерфошибка",
                  u"Не найдены штрихкоды марок для товара с кодом \"" + GenString(code) + u"\"");
      return {};
    }
    const bool unit = GenToBoolean(position.Get(u"ЭтоЕдиница"));
    const QString barcode = GenString(position.Get(u"Штрихкод"));
    // A unit is looked up by its own barcode, other positions under a blank key, so ЭтоЕдиница and
    // Штрихкод must agree with how the marks were filed.
    const Value free = of_goods.Call(u"получить", unit ? barcode : QString());
    if (free.IsEmpty()) {
      global.Call(u"интерфошибка", u"Не найдены штрихкоды марок для товара: код \"" + GenString(code) +
                                       u"\"" + (unit ? GenChar(10) + u"штрихкод: " + barcode : QString()));
      return {};
    }
    // The fraction is cut off: 2.9 gives at most two Bottle elements.
    const int32_t count = GenToFloat(position.Get(u"КоличествоСостава")).ToScaled(0, Rounding::kTruncate);
    for (int32_t i = 0; i < count; ++i) {
      Value mark;
      // Takes the first free mark. Positions with the same code and key share this map, so
      // clearing the flag below keeps a later position from repeating the mark.
      for (const Value item : free) {
        if (GenToBoolean(item.Get(u"значение"))) {
          mark = item.Get(u"ключ");
          break;
        }
      }
      if (mark.IsEmpty()) break;
      free.Call(u"вставить", mark, false);
      writer.Call(u"записатьначалоэлемента", u"Bottle"_s);
      writer.Call(u"записатьатрибут", u"price"_s, price);
      writer.Call(u"записатьатрибут", u"barcode"_s, GenString(mark));
      const QString ean = GenTrimAll(barcode);
      // Barcodes of 8 characters or more are written as ean; shorter ones are left out.
      if (!GenIsBlankString(ean) && ean.size() > 7) writer.Call(u"записатьатрибут", u"ean"_s, ean);
      if (!volume.isEmpty()) writer.Call(u"записатьатрибут", u"volume"_s, volume);
      writer.Call(u"записатьконецэлемента");
    }
  }
  writer.Call(u"записатьконецэлемента");
  return head + GenString(writer.Call(u"закрыть")) + tail;
}

}  // namespace tillon::cashier
