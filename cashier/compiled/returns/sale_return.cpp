// The cashier's "return" command: a return without a sold check, or the return of the sold check
// whose number is typed in the main input field.
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/goods/goods.h"
#include "cashier/compiled/returns/returns.h"

namespace tillon::cashier {
namespace {

using namespace Qt::StringLiterals;

// Screens the cashier's command and sends it one of three ways: to the check of a given line, to a
// return without a sold check, or to the return of a numbered one. The guards in the entry
// function run in a fixed order, so that confirmation is asked only for a sale check that is
// neither partly closed nor merely being viewed. The numbered path selects the sold check first
// and loads it afterwards, with the database settings adjusted around both steps.
Value Data() { return DataModule::Get().value(); }

void ResetForm(const Value& form) { clearformandshowmessage(0, QString(), form); }

void ShowMessage(int32_t code, const Value& form) { clearformandshowmessage(code, QString(), form); }

// The typed number of the sold check with its dots taken out; 0 when nothing was typed, nothing
// when the text is no number.
std::optional<int32_t> TypedCheckNumber(const Value& form) {
  const QString typed =
      GenStrReplace(GenString(form.Call(u"получитьглавноеполеввода", 0)), u"."_s, QString());
  // Nothing typed and a typed 0 both give 0, which leads to the return without a sold check.
  // "1.234" becomes 1234.
  if (typed.isEmpty()) return 0;
  bool ok = false;
  const int32_t number = typed.toInt(&ok);
  // toInt also fails on a number beyond 32 bits, such as 3000000000, so that is treated like a
  // text with letters.
  if (!ok) return std::nullopt;
  return number;
}

bool NumberingMustBeReset(int32_t number) {
  // The call takes its argument by reference; the copy keeps any change away from the caller's
  // number.
  Value number_ref = number;
  return GenToBoolean(Data().Call(u"необходимообнулитьнумерациючеков", ByRef(number_ref)));
}

// Message 69: no check of this number may be returned.
void ShowNoReturn(int32_t number, const Value& form) {
  const Value values =
      NewObject(u"структура", u"п1"_s, AppDispatch().Call(u"глФормат", number, u"ЧДЦ=0; ЧН=0; ЧГ="_s));
  clearformandshowmessage(0, AppDispatch().Call(u"получитьязыковуюстроку", 69, values), form);
}

bool ReturnWithoutSoldCheck(const Value& form) {
  const Value open_number = Data().Get(u"номерчека");
  vc_opencheck(false, open_number, 0, true, 0);
  if (GenToBoolean(form.Call(u"переключитьрежимчека", Value(), false))) {
    ResetForm(form);
    sendtosaledisplay(7, NewObject(u"структура", u"ТипВозврата"_s, 0));
    return true;
  }
  // The attempt was announced before the mode switch; a refused switch is announced again with
  // false and 3.
  vc_opencheck(false, open_number, 0, false, 3);
  ResetForm(form);
  return false;
}

bool ReturnBySoldCheck(int32_t number, const Value& form) {
  const Value data = Data();
  const Value open_number = data.Get(u"номерчека");
  vc_opencheck(false, open_number, number, true, 0);
  if (!GenToBoolean(data.Call(u"праводоступно", u"АннулированиеВозвратПоНомеруЧека"_s, kOmitted, false))) {
    vc_opencheck(false, open_number, number, false, 3);
    ShowMessage(142, form);
    return false;
  }
  if (NumberingMustBeReset(number)) {
    ShowNoReturn(number, form);
    return false;
  }
  const Value keep_settings = GenToBoolean(data.Get(u"отт_устанавливатьсохранениенастроек"));
  // The setting is made only when the flag is on, but both ways out below pass the flag to the
  // reset.
  if (GenToBoolean(keep_settings))
    data.Call(u"отт_установитьнастройкубд", u"СохранятьНастройкиУспешнойОперацииБД"_s, true);
  Value first, last, pos, chosen;
  selectcheckforreturnfromtrans(number, first, last, pos, form, chosen);
  // Empty stands for no returnable check, a cancelled choice and a failed read alike, and all
  // three show message 69.
  if (chosen.IsEmpty()) {
    data.Call(u"отт_сброситьнастройкибд", keep_settings);
    ShowNoReturn(number, form);
    return false;
  }
  // The result is held back so that the settings are reset and the form cleared after a refusal
  // too.
  const bool done = returnonecheckbynumber(form, first, last, number, pos);
  data.Call(u"отт_сброситьнастройкибд", keep_settings);
  ResetForm(form);
  return done;
}

// A line given with the command: a goods line of a sale check may not be returned on its own.
bool ReturnOfLine(const Value& line, const Value& form) {
  if (!line.IsEmpty() && GenToInteger(line.Get(u"тип")) == 0 && GenToBoolean(form.Get(u"типчека_продажа"))) {
    // In automatic testing the refusal is the same, but no text is shown.
    if (GenToBoolean(AppDispatch().Get(u"параметрысеанса").Get(u"режимавтоматическоготестирования"))) {
      ResetForm(form);
    } else {
      clearformandshowmessage(0, u"Возврат в чеке продажи запрещен!"_s, form);
    }
    return false;
  }
  ResetForm(form);
  return true;
}

}  // namespace

bool returnsale(const Value& line, const Value& form) {
  const Value data = Data();
  if (GenToBoolean(form.Call(u"чекчастичнозакрыт", true))) return false;
  if (!GenToBoolean(form.Get(u"типчека_продажа")) || GenToBoolean(form.Get(u"просмотрчека"))) {
    ResetForm(form);
    return false;
  }
  // A given line is settled here, before the confirmation and before the typed number is looked
  // at.
  if (!line.IsEmpty()) return ReturnOfLine(line, form);
  if (GenToBoolean(data.Get(u"подтверждениевозврата")) &&
      GenString(AppDispatch().Call(u"интерфвопросданет", 141)) != u"Да") {
    ResetForm(form);
    return false;
  }
  // A return starts on an empty check; with lines present the command ends here.
  if (GenToInteger(form.Get(u"составчека").Call(u"количество")) > 0) {
    if (!GenToBoolean(form.Get(u"типчека_продажа"))) return ReturnOfLine(line, form);
    if (GenToInteger(data.Get(u"печататькаждуюстроку")) != 2) {
      ShowMessage(143, form);
    } else {
      ResetForm(form);
    }
    return false;
  }
  const std::optional<int32_t> number = TypedCheckNumber(form);
  // A missing number is tested first, so the optional is read only when it holds a value.
  if (!number || NumberingMustBeReset(*number)) {
    ShowMessage(123, form);
    return false;
  }
  return *number == 0 ? ReturnWithoutSoldCheck(form) : ReturnBySoldCheck(*number, form);
}

}  // namespace tillon::cashier
