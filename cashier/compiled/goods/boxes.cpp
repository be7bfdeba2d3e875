// Boxes by their own barcode: what the mark-control module knows of one, and the sale of a whole
// box of alcohol with one scan.

#include "cashier/compiled/goods/steps.h"

namespace tillon::cashier {

using namespace goods;

namespace {

// An empty value means that the object is not there; both callers test for it before they use the
// result.
Value SharedObject(QStringView name) {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", name);
}

// Writes a number without digit grouping, so code 12345 appears in messages as "12345".
QString CodeText(const Value& code) { return GenString(AppDispatch().Call(u"глФормат", code, u"ЧГ=;ЧН=")); }

// Switches the EGAIS module off for a scope and on again on every way out, also when a call
// inside raises.
class EgaisPaused {
 public:
  explicit EgaisPaused(const Value& module) : module_(module) {
    module_.Call(u"установитьактивностьмодуля", false);
  }
  // May throw on a normal exit, so that a failure to switch the module on again reaches the caller
  // and does not go unnoticed.
  ~EgaisPaused() noexcept(false) {
    // While another exception is on its way, a second one leaving the destructor would end the
    // program. The failure is swallowed here and the first error goes on.
    if (std::uncaught_exceptions() > 0) {
      try {
        module_.Call(u"установитьактивностьмодуля", true);
      } catch (const std::exception&) {
      }
      return;
    }
    module_.Call(u"установитьактивностьмодуля", true);
  }
  // A copy would switch the module on again at the end of its own life, while the original still
  // needs it off.
  EgaisPaused(const EgaisPaused&) = delete;
  EgaisPaused& operator=(const EgaisPaused&) = delete;

 private:
  Value module_;
};

}  // namespace

// Asks the mark-control module and hands back a structure with all five fields filled in every
// case. "Выполнено" is true only when the module answered for this code; a missing module or
// database leaves it false with error code 0, a failed call leaves it false with code 1.
Value getboxinfobybarcode(const QString& box_code) {
  const Value result = NewObject(u"структура", u"Выполнено, КодОшибки, ТекстОшибки, КодТовара, МассивМарок",
                                 false, 0, QString(), 0, NewObject(u"массив"));
  const Value control = SharedObject(u"МЛ.КонтрольМарок");
  if (control.IsEmpty() || GenString(control.Get(u"субд")).isEmpty()) return result;
  Value barcode = GenTrimAll(box_code);
  Value answer;
  try {
    answer = control.Call(u"получитьинформациюпоштрихкодукоробки", ByRef(barcode));
  } catch (const Error&) {
    // An error raised by the module is turned into an empty answer and so takes the same path as
    // no answer at all.
    answer = Value();
  }
  if (answer.IsEmpty()) {
    result.Set(u"КодОшибки", 1);
    result.Set(u"ТекстОшибки", u"Ошибка вызова функции ПолучитьИнформациюПоШтрихкодуКоробки");
  } else if (answer.Get(u"выполнено") == Value(true)) {
    result.Set(u"Выполнено", true);
    result.Set(u"КодОшибки", answer.Get(u"кодошибки"));
    result.Set(u"ТекстОшибки", answer.Get(u"описаниеошибки"));
    result.Set(u"КодТовара", answer.Get(u"кодтовара"));
    result.Set(u"МассивМарок", answer.Get(u"массивмарок"));
  }
  return result;
}

// Two results work together. `handled` false means that the code is not a known box and the caller
// may go on with other explanations; `handled` true makes the return value final, with
// `error_text` set on the refusals.
bool processboxegais_бул(const QString& box_code, bool by_scanner, const Value& form, QString& error_text,
                         bool& handled) {
  handled = false;
  error_text.clear();
  const Value egais = SharedObject(u"МодульЛогики.ЕГАИС");
  if (egais.IsEmpty() || GenToBoolean(egais.Get(u"неотправлятьданныевегаис"))) return false;
  const Value box = getboxinfobybarcode(box_code);
  if (!GenToBoolean(box.Get(u"выполнено"))) return false;
  // From here on the box is known, so each way out below counts as handled, refusals included.
  handled = true;
  if (GenToInteger(box.Get(u"кодошибки")) != 0) {
    error_text = GenString(box.Get(u"текстошибки"));
    return false;
  }
  const Value code = box.Get(u"кодтовара");
  if (GenToInteger(code) == 0) {
    error_text = u"Информация о коробке получена, но код товара неизвестен"_s;
    return false;
  }
  Value goods = Data().Call(u"получитьтовар", code, u"Код");
  if (GenToBoolean(goods.Call(u"пустая"))) {
    error_text = u"Информация о коробке получена, но код товара \""_s + CodeText(code) + u"\" не найден"_s;
    return false;
  }
  // In view mode the goods are only shown; true is returned although nothing enters the check.
  if (GenToBoolean(form.Get(u"просмотр"))) {
    vewgood(goods, form);
    return true;
  }
  {
    Value goods_ref = goods;
    Value flag = false;
    Value text = QString();
    if (GenToInteger(egais.Call(u"этоалкогольныйтовар", ByRef(goods_ref), ByRef(flag), ByRef(text))) != 1) {
      error_text = u"Информация о коробке получена, но товар с кодом \""_s + CodeText(code) +
                   u"\" не является алкогольной продукцией"_s;
      return false;
    }
  }
  const Value stamps = box.Get(u"массивмарок");
  int32_t in_check = 0;
  for (const Value stamp : stamps) {
    if (GenToBoolean(egais.Call(u"маркаестьвчеке", stamp))) ++in_check;
  }
  // If all the stamps are in the check, the box was scanned before. If only some are, adding the
  // whole box would count those bottles twice: with 3 of 20 already there, the remaining 17 must
  // be scanned singly.
  if (in_check >= 1) {
    if (GenToInteger(stamps.Call(u"количество")) == in_check) {
      error_text = u"Коробка уже добавлена в чек"_s;
    } else {
      error_text = u"Некоторые акцизные марки из данной коробки уже добавлены в чек ("_s +
                   CodeText(in_check) + u" шт.). Необходимо просканировать каждую бутылку отдельно."_s;
    }
    return false;
  }
  // Takes the first filled barcode of the goods themselves, passing over units; it stays empty
  // when there is none.
  QString barcode;
  for (const Value row : goods.Get(u"штрихкода")) {
    if (GenToBoolean(row.Get(u"этоединица")) || GenIsBlankString(GenString(row.Get(u"штрихкод")))) continue;
    barcode = GenString(row.Get(u"штрихкод"));
    break;
  }
  const Currency price = GenToFloat(goods.Get(u"цена"));
  // One stamp stands for one bottle, so a box with 12 stamps is sold as quantity 12 with
  // coefficient 1.
  const Currency quantity = GenToFloat(stamps.Call(u"количество"));
  const int32_t section = GenToInteger(form.Call(u"определитьсекцию", goods, QString()));
  bool added;
  {
    // The module is off only while the line is added. The closing brace switches it on again,
    // which has to happen before the stamps are handed to it below.
    EgaisPaused paused(egais);
    Value line;
    added = _addbuyincheck(line, goods, barcode, Value(), Currency(1), quantity, price, section, false,
                           by_scanner ? u"СканерШК"_s : u"ШК"_s, form, QString());
  }
  // The stamps follow only a line that was really added; otherwise the module would hold stamps
  // for goods that are not in the check.
  if (added) egais.Call(u"добавитьмассивмароквчек", goods.Get(u"код"), stamps, QString());
  return added;
}

}  // namespace tillon::cashier
