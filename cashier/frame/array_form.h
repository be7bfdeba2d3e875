// One call of a registered method as its procedure sees it: every parameter read from 1C's array,
// converted by the row's kind, and a result. When the procedure returns, the result is stored as its
// kind and every parameter goes back to 1C in index order, so by-reference variables see what the
// procedure and the defaults left in them. When it raises, nothing goes back.
#pragma once

#include <variant>
#include <vector>

#include "cashier/frame/method_table.h"
#include "platform/automation/dispatch.h"

namespace tillon::tallix {

class ArrayForm {
 public:
  // Reads and converts; raises the conversion's error. The registration form is fetched for every
  // check-context parameter and takes the place of a Null one.
  ArrayForm(const MethodRow& row, Args params);

  const MethodRow& Row() const { return row_; }
  int Count() const { return static_cast<int>(values_.size()); }

  // The parameter at `index`, which must be of that kind; a wrong one raises.
  QString& Text(int index) { return Slot<QString>(index); }
  bool& Boolean(int index) { return Slot<bool>(index); }
  int32_t& Integer(int index) { return Slot<int32_t>(index); }
  Currency& Fixed(int index) { return Slot<Currency>(index); }
  DateTime& Date(int index) { return Slot<DateTime>(index); }
  Variant& Value(int index) { return Slot<Variant>(index); }  // of kind V or C
  // A parameter as 1C passed it, before any conversion or replacement.
  const Variant& Incoming(int index) const;
  // Leaves the parameter at `index` out of the write-back: 1C's variable keeps what it gave, in its
  // own type, whatever the procedure saw of it.
  void KeepAsGiven(int index) { kept_.push_back(index); }

  Variant& Result() { return result_; }

  // Runs the row's procedure on the parameters and answers its result, or raises "not available"
  // for a row whose module is not built, before anything is read.
  static Variant Run(const MethodRow& row, Args params);

 private:
  using Value_ = std::variant<QString, bool, int32_t, Currency, DateTime, Variant>;

  template <class T>
  T& Slot(int index);
  void WriteBack();
  Variant StoredResult() const;

  const MethodRow& row_;
  Args params_;
  QString kinds_;
  std::vector<Value_> values_;
  std::vector<int> kept_;
  Variant result_;
};

}  // namespace tillon::tallix
