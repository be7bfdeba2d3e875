// The steps that the registration procedures share, written once.
#pragma once

#include "cashier/compiled/goods/goods.h"
#include "cashier/runtime/shared_procedures.h"

namespace tillon::cashier::goods {

using namespace Qt::StringLiterals;

inline Value Data() { return DataModule::Get().value(); }
inline Value Setting(QStringView name) { return Data().Get(name); }
inline bool SettingIs(QStringView name) { return GenToBoolean(Setting(name)); }
// СравнитьДваЗначения of the global context.
bool Same(const Value& a, const Value& b);
// The form's current check mode compared with `mode`.
bool InCheckMode(const Value& form, int32_t mode);
// The global context's округлитьсумму.
Currency RoundSum(const Value& value, int32_t digits);
// The global context's округлить with the data module's price rounding factor.
Currency RoundPrice(Currency value);
// The data module's праводоступно with its further arguments.
template <class... Arguments>
bool Right(const QString& name, Arguments&&... arguments) {
  return GenToBoolean(Data().Call(u"праводоступно", name, std::forward<Arguments>(arguments)...));
}
// The right of the four that the form's check mode and check type select.
QString RightByMode(const Value& form, const QString& sale_sale, const QString& sale_other,
                    const QString& other_sale, const QString& other_other);
// Refuse-and-clear: shows the message, resets the form, and gives the refusal.
bool Refuse(const Value& form, int32_t code = 0, const QString& text = {});
// The interface error of the global context.
void ShowError(const Value& message, const Value& title = kOmitted);
// The stock test of a sale: applies to sale checks in check mode 0 and to other checks in check
// mode 1, never to goods of code 0 or with their control switched off. `available` gets the stock
// with the allowed excess.
bool StockControlApplies(const Value& form, const Value& goods);
Currency AvailableStock(const Value& form, const Value& goods, const Value& cut_code);
// The per-check limit text, with the rest that may still be added.
QString LimitMessage(const Value& rest);
// The print-at-once tail: when each line is printed at registration, prints `line` now. Its
// answer is not used.
void PrintAtOnce(const Value& line, const Value& form);
// The line with its goods code, line number × 100 and the like.
inline int32_t LineNumber(const Value& line) { return GenToInteger(line.Get(u"номерстроки")); }
inline bool IsEmptyObject(const Value& object) {
  return object.IsEmpty() || GenToBoolean(object.Call(u"пустая"));
}

// The write bracket of a line's temporary transactions. Opened by the constructor; closed by End or,
// when a configuration call raises inside it, by the destructor, so that no bracket stays open and
// the store gets its PRAGMA back. `pragma` brackets the store's synchronous writing too.
class TransactionBracket {
 public:
  explicit TransactionBracket(bool pragma);
  ~TransactionBracket();
  TransactionBracket(const TransactionBracket&) = delete;
  TransactionBracket& operator=(const TransactionBracket&) = delete;
  void End();
  // The same, with the argument that the data module's closing takes.
  void End(const Value& argument);

 private:
  bool pragma_;
  bool open_ = true;
};

// Sets a Boolean member of the form for a scope and puts false back on every exit.
class FormFlag {
 public:
  FormFlag(const Value& form, QStringView name) : form_(form), name_(name) { form_.Set(name_, true); }
  ~FormFlag();
  FormFlag(const FormFlag&) = delete;
  FormFlag& operator=(const FormFlag&) = delete;

 private:
  Value form_;
  QStringView name_;
};

// The shared form of that name, made under "MAIN" when the object manager has none.
Value SharedForm(const QString& name);

}  // namespace tillon::cashier::goods
