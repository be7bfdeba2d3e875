// The shared registration procedures and the steps that the others are made of.

#include "cashier/compiled/goods/neighbours.h"
#include "cashier/compiled/goods/steps.h"
#include "cashier/runtime/hooks.h"

namespace tillon::cashier {
namespace goods {

// Equality is left to the global context, so its rules decide when values of different types, such
// as a section number and a form field, count as equal.
bool Same(const Value& a, const Value& b) {
  return GenToBoolean(AppDispatch().Call(u"СравнитьДваЗначения", a, b));
}

bool InCheckMode(const Value& form, int32_t mode) { return Same(form.Get(u"текущийрежимчека"), mode); }

Currency RoundSum(const Value& value, int32_t digits) {
  return GenToFloat(AppDispatch().Call(u"округлитьсумму", value, digits));
}

Currency RoundPrice(Currency value) {
  // The global function takes its first argument by reference, hence the local copy. The result is
  // its answer, not what it may leave in the copy.
  Value rounded = value;
  const Value answer = AppDispatch().Call(u"округлить", ByRef(rounded), Setting(u"коэффокругленияцены"));
  return GenToFloat(answer);
}

// The first word of each parameter is the check mode and the second the check type. In sale mode
// with a check of another type the answer is `sale_other`.
QString RightByMode(const Value& form, const QString& sale_sale, const QString& sale_other,
                    const QString& other_sale, const QString& other_other) {
  const bool sale_mode = GenToBoolean(form.Get(u"текущийрежимчека_продажа"));
  const bool sale_check = GenToBoolean(form.Get(u"типчека_продажа"));
  if (sale_mode) return sale_check ? sale_sale : sale_other;
  return sale_check ? other_sale : other_other;
}

// The result is false in every case, so a caller can refuse, show the reason and reset the form in
// one return statement. Without code and text the form is cleared silently.
bool Refuse(const Value& form, int32_t code, const QString& text) {
  clearformandshowmessage(code, text, form);
  return false;
}

void ShowError(const Value& message, const Value& title) {
  AppDispatch().Call(u"интерфошибка", message, title);
}

bool StockControlApplies(const Value& form, const Value& goods) {
  // The shop's switch is tested first, so with stock control off neither the form nor the goods
  // are asked.
  if (!SettingIs(u"контрольостатка")) return false;
  const bool sale_check = GenToBoolean(form.Get(u"типчека_продажа"));
  if (!((InCheckMode(form, 0) && sale_check) || (InCheckMode(form, 1) && !sale_check))) return false;
  if (GenToInteger(goods.Get(u"код")) == 0) return false;
  // Compared with true itself, so goods whose member holds anything else stay under control.
  return goods.Get(u"отключитьконтрольостатка") != Value(true);
}

// The excess counts only for goods that allow fractional quantities: a stock of 5 with an excess
// of 0.2 gives 5.2 for them and 5 for the rest.
Currency AvailableStock(const Value& form, const Value& goods, const Value& cut_code) {
  const Value excess = GenIif(goods.Get(u"разрешитьдробноеколичество"),
                              Setting(u"максимальноепревышениеостаткавесовоготовара"), 0);
  return GenToFloat(form.Call(u"оперативныйостатоктовара", goods, cut_code)) + GenToFloat(excess);
}

QString LimitMessage(const Value& rest) {
  QString message = u"Превышен лимит количества данного товара на один чек!"_s;
  // The second line appears only while something may still be added. With a rest of 0 or less the
  // message is the limit alone.
  if (GenToFloat(rest) > Currency()) {
    message += u"\nКоличество товара, которое можно еще добавить в чек: "_s +
               GenString(AppDispatch().Call(u"глФормат", rest, u"ЧДЦ=3; ЧГ="));
  }
  return message;
}

void PrintAtOnce(const Value& line, const Value& form) {
  // The test reads inverted: 0 is the setting at which the line is printed now, and other values
  // return without printing.
  if (GenToInteger(Setting(u"печататькаждуюстроку")) != 0) return;
  const Register kkm = getkkmfromlistforbuy(line);
  // The ordinal number is put on the line before both print calls, which receive that line.
  line.Set(u"порядковыйномер", line.Get(u"строкиномер"));
  fr_printbuy_бул(line, kkm.value(), false, GenString(Setting(u"макетчека")), form, Value());
  vc_printbuy(kkm.value(), line, form);
}

TransactionBracket::TransactionBracket(bool pragma) : pragma_(pragma) {
  if (pragma_) temptranscommand(u"PRAGMA synchronous = OFF"_s);
  DataModule::Get().BeginTransactionChanges();
}

TransactionBracket::~TransactionBracket() {
  if (!open_) return;
  // Unwinding: the configuration's own error travels on, and one of closing would hide it.
  try {
    End();
  } catch (const std::exception&) {
  }
}

void TransactionBracket::End() {
  // Marked closed before the call, so that when closing raises, the destructor does not try to
  // close a second time.
  open_ = false;
  DataModule::Get().EndTransactionChanges();
  if (pragma_) temptranscommand(u"PRAGMA synchronous = NORMAL"_s);
}

// Differs from the other End only in closing by name through the data module, which lets the
// argument be passed.
void TransactionBracket::End(const Value& argument) {
  open_ = false;
  Data().Call(u"закончитьизменениевременныхтранзакций", argument);
  if (pragma_) temptranscommand(u"PRAGMA synchronous = NORMAL"_s);
}

FormFlag::~FormFlag() {
  // A destructor must not let an exception out, least of all during unwinding, where it would end
  // the program.
  try {
    form_.Set(name_, false);
  } catch (const std::exception&) {
  }
}

Value SharedForm(const QString& name) {
  const Value manager = AppDispatch().Get(u"менеджеробъектов");
  Value form = manager.Call(u"получитьобщийобъект", name);
  if (form.IsEmpty()) form = manager.Call(u"создатьобщуюформу", name, u"MAIN");
  return form;
}

}  // namespace goods

using namespace goods;

GoodsModuleState& GoodsModule() {
  // Built on the first call and shared by all callers after that, so the reference stays valid and
  // a change made through it is seen everywhere.
  static GoodsModuleState state;
  return state;
}

// Assigns a fresh state over the shared one, which returns every member to its default at once.
void checkoperation_goods_initglobalvar() { GoodsModule() = GoodsModuleState(); }

// Puts the form back to its starting state after a registration or a refusal. A positive code wins
// over the text: code 136 shows 136 whatever the text, code 0 shows the text if there is one, and
// 0 with an empty text shows nothing.
void clearformandshowmessage(const Value& code, const Value& text, const Value& form) {
  if (GenToInteger(code) > 0) {
    ShowError(code);
  } else if (!GenString(text).isEmpty()) {
    ShowError(text);
  }
  form.Call(u"обнулитьглавноеполе");
  // Quantity 1 is also what WeightFromScaleEx takes as the sign to ask the scales, so this default
  // matters beyond the display.
  form.Set(u"количество", 1);
  form.Set(u"масса", 0);
  form.Set(u"режимчека", 0);
  form.Set(u"просмотр", false);
  form.Call(u"установитьрежим");
  formfieldtocheckstring(form);
  // The update comes last, when the mode and the fields of the current line are already set.
  form.Call(u"обновитьэлементыформырегистрации");
}

void sendtosaledisplay(const Value& command, const Value& data) {
  const Value devices = Setting(u"используемыеустройствадопвывода");
  if (devices.IsEmpty()) return;
  for (const Value device : devices) {
    // Copied anew for each device: the arguments go by reference, and a change made by one device
    // must not reach the next.
    Value kind = command;
    Value number = device.Get(u"номерлу");
    Value payload = data;
    device.Get(u"ссылканаформу").Call(u"выполнитьфункцию", ByRef(kind), ByRef(number), ByRef(payload));
  }
}

bool getassistantcode(Value& seller_code, const Value& form) {
  // Emptied before the choice, so no earlier code survives a refusal or an empty choice. No seller
  // is still a success unless the choice is mandatory and выбиратьпродавца is 1.
  seller_code = QString();
  const Value seller = form.Call(u"выборпродавца", 1);
  if (seller.IsEmpty() && SettingIs(u"обязательныйвыборпродавца") &&
      GenToInteger(Setting(u"выбиратьпродавца")) == 1) {
    return Refuse(form);
  }
  if (!seller.IsEmpty()) seller_code = GenTrimAll(GenString(seller.Get(u"код")));
  return true;
}

// A missing store or a runtime Error gives an empty value, so callers such as TransactionBracket
// carry on without the command.
Value temptranscommand(const QString& command) {
  const Value store =
      AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"МЛ.ВнешниеВремТранзакции");
  if (store.IsEmpty()) return {};
  try {
    Value text = command;
    return store.Call(u"sqlite_выполнитькоманду", ByRef(text));
  } catch (const Error&) {
    return {};
  }
}

void vewgood(const Value& goods, const Value& form) {
  const Value global = AppDispatch();
  // The answer of this call is kept and handed back after the goods have been shown, so the
  // devices return to what they were rather than simply being switched on.
  const Value devices = global.Call(u"активироватьманипуляторы", false);
  global.Get(u"менеджеробъектов")
      .Call(u"получитьобщийобъект", u"Регистрация.ФормаПросмотрТовара")
      .Call(u"показатьтовар", goods);
  global.Call(u"активироватьманипуляторы", devices);
  clearformandshowmessage(0, QString(), form);
}

namespace {

// The four tests at the top let the quantity through unchanged, with `applies` still false. Past
// them `applies` is true, and `read` becomes true only when the scales gave a mass.
bool WeightFromScaleEx(const Value& form, const Value& goods, Currency coefficient, Currency& quantity,
                       QString& error_text, bool& applies, bool& read) {
  if (form.Get(u"ручноедобавлениетовара") != Value(true)) return true;
  if (goods.Get(u"весовойтовар") != Value(true)) return true;
  if (Setting(u"устанавливатьколичествосвесовприподборе") != Value(true)) return true;
  // Coefficients 0 and 1 both count as the base unit. A line with another coefficient is not
  // weighed.
  if (coefficient != Currency() && coefficient != Currency(1)) return true;
  applies = true;
  bool result = true;
  const int32_t manual_mode = GenToInteger(Setting(u"ручноередактированиеколичествавесовыхтоваров"));
  const auto may_edit = [] { return Right(u"РедактированиеКоличестваВесовогоТовара"_s, kOmitted, false); };
  // Quantity 1 counts as not typed, so the scales are asked. Mode 2 asks them whatever was typed.
  // In mode 1 a typed 3 needs the edit right, and in mode 0 it passes as it is.
  if (GenToFloat(form.Get(u"количество")) == Currency(1) || manual_mode == 2) {
    Value scales_error = QString();
    const Value mass = form.Call(u"получитьмассунавесах", ByRef(scales_error));
    if (!mass.IsEmpty()) {
      quantity = GenToFloat(mass);
      read = true;
      return true;
    }
    // No mass was read. If adding without weighing is allowed the quantity becomes 1, though mode
    // 1 still demands the edit right; otherwise the scales' own error is the reason for refusal.
    if (SettingIs(u"разрешитьдобавлениебезвзвешивания")) {
      quantity = Currency(1);
      if (manual_mode == 1 && !may_edit()) {
        error_text = GenString(scales_error);
        result = false;
      }
    } else {
      error_text = GenString(scales_error);
      result = false;
    }
  } else if (manual_mode == 1 && !may_edit()) {
    error_text = u"Нет прав для редактирования количества весового товара!"_s;
    result = false;
  }
  return result;
}

}  // namespace

// Takes the quantity from the scales, then lets a configuration hook revise the outcome. Without a
// hook the first result stands.
bool getweightfromscale(const Value& form, const Value& goods, const QString& cut_code, Currency coefficient,
                        Currency& quantity, QString& error_text) {
  bool applies = false;
  bool read = false;
  const bool result = WeightFromScaleEx(form, goods, coefficient, quantity, error_text, applies, read);
  Value form_ref = form;
  const auto handler = FindHook({u"ProtectedModules.GetWeightFromScale.ПостОбработка"}, ByRef(form_ref));
  if (!handler) return result;
  // The hook works on copies. Only the quantity and the error text are taken back from them, so
  // its changes to the goods, cut or coefficient variables do not reach the caller.
  Value goods_ref = goods;
  Value cut = cut_code;
  Value coefficient_ref = coefficient;
  Value quantity_ref = quantity;
  Value error_ref = error_text;
  const bool answer =
      PostProcess(handler, result, ByRef(form_ref), ByRef(goods_ref), ByRef(cut), ByRef(coefficient_ref),
                  ByRef(quantity_ref), ByRef(error_ref), applies, read);
  quantity = GenToFloat(quantity_ref);
  error_text = GenString(error_ref);
  return answer;
}

}  // namespace tillon::cashier
