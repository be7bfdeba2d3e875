// Typed views of the 1C objects that the business logic works on. Each names a 1C member once and
// keeps nothing: every read asks 1C afresh, so a view never goes stale. A view is as cheap to copy
// as the value it wraps, and `Value()` gives that value for a call the view does not name.
//
//   const DataModule data = DataModule::Get();
//   for (const Register kkm : data.Registers())
//     if (isvalidkkm_бул(kkm, line)) ...
#pragma once

#include "cashier/runtime/library.h"

namespace tillon::cashier {

class View {
 public:
  View() = default;
  View(Value value) : value_(std::move(value)) {}

  const Value& value() const { return value_; }
  // 1C's Неопределено: "no object".
  bool IsEmpty() const { return value_.IsEmpty(); }

 protected:
  Value value_;
};

// A 1C collection whose elements are seen through view T.
template <class T>
class ViewList : public View {
 public:
  using View::View;

  class Iterator {
   public:
    explicit Iterator(Variant::Iterator inner) : inner_(std::move(inner)) {}
    T operator*() const { return T(Value(*inner_)); }
    Iterator& operator++() {
      ++inner_;
      return *this;
    }
    bool operator==(std::default_sentinel_t end) const { return inner_ == end; }

   private:
    Variant::Iterator inner_;
  };

  Iterator begin() const { return Iterator(value_.begin()); }
  std::default_sentinel_t end() const { return {}; }
  int32_t Count() const { return GenToInteger(value_.Call(u"Количество")); }
};

// A fiscal register as the configuration describes it.
class Register : public View {
 public:
  using View::View;
  int32_t Number() const { return GenToInteger(value_.Get(u"номер")); }
  // The key of its device processing in the processing cache.
  Value Key() const { return value_.Get(u"форма"); }
  // The logical device inside the processing: the first argument of every device method.
  Value DeviceNumber() const { return value_.Get(u"номерлу"); }
  // The processing's file name.
  QString DeviceType() const { return GenString(value_.Get(u"типустройства")); }
  Value RegistrationProtocol() const { return value_.Get(u"протоколрегистрации"); }
  void SetPrintError(bool failed) const { value_.Set(u"ошибкапечати", failed); }
};

// A line of the check: a row of the registration form's составчека.
class CheckLine : public View {
 public:
  using View::View;
  int32_t LineNumber() const { return GenToInteger(value_.Get(u"номерстроки")); }
  int32_t RegisterNumber() const { return GenToInteger(value_.Get(u"номерлуккм")); }
  Value Section() const { return value_.Get(u"секция"); }
};

// A row of the check's pay types.
class PayRow : public View {
 public:
  using View::View;
  Currency Sum() const { return GenToFloat(value_.Get(u"сумма")); }
  void SetSum(Currency sum) const { value_.Set(u"сумма", sum); }
  bool IsPaid() const { return GenToBoolean(value_.Get(u"естьоплата")); }
};

// A temporary transaction of the check, as the data module gives it back. Its code is the line
// number × 100 and a slot.
class Transaction : public View {
 public:
  using View::View;
  int32_t Code() const { return GenToInteger(value_.Get(u"код")); }
  int32_t Type() const { return GenToInteger(value_.Get(u"типтранзакции")); }
  Currency Price() const { return GenToFloat(value_.Get(u"цена")); }
  Currency Quantity() const { return GenToFloat(value_.Get(u"количество")); }
  Currency Sum() const { return GenToFloat(value_.Get(u"сумма")); }
};

// The registration form, which holds the open check.
class Check : public View {
 public:
  using View::View;
  // The shared object "Регистрация.Форма".
  static Check Get();
  ViewList<CheckLine> Lines() const { return value_.Get(u"составчека"); }
  ViewList<PayRow> PayTypes() const { return value_.Get(u"видыоплаты"); }
};

// The workplace's data-access module тиллон5_dataaccess: settings, rights, registers and the
// temporary transactions of the open check.
class DataModule : public View {
 public:
  using View::View;
  // Asked of the global context afresh.
  static DataModule Get();

  ViewList<Register> Registers() const { return value_.Get(u"списокккм"); }
  // The register of that number; without one, the current register.
  Register GetRegister(std::optional<int32_t> number = {}) const;
  // Empty when no register serves the section; the module may change `section`.
  Register RegisterForSection(Value& section) const {
    return value_.Call(u"получитьккмпосекции", ByRef(section));
  }
  bool UsesRegister() const { return GenToBoolean(value_.Get(u"использоватьккм")); }
  bool SeveralRegisters() const { return GenToBoolean(value_.Get(u"работаснесколькимиккм")); }
  bool PrintsEachLine() const { return GenToBoolean(value_.Get(u"печататькаждуюстроку")); }
  QString AddInFolder() const { return GenString(value_.Get(u"каталогвнешнихкомпонент")); }
  Value CheckNumber() const { return value_.Get(u"номерчека"); }
  Value User() const { return value_.Get(u"получитьпользователя"); }
  bool RightAvailable(const QString& right) const {
    return GenToBoolean(value_.Call(u"праводоступно", right));
  }
  QString Version() const { return GenString(value_.Get(u"Версия")); }
  // The configuration's interface text `number`, with п1, п2 ... of `values` put in.
  QString LanguageString(int32_t number, const Value& values = kOmitted) const {
    return GenString(value_.Call(u"ПолучитьЯзыковуюСтроку", number, values));
  }
  // Tells the configuration of a failure that stopped the component.
  void ReportToConfiguration(const QString& message) const { value_.Set(u"ЯзыковаяПоддержка", message); }
  bool ShutDownComputer() const { return GenToBoolean(value_.Get(u"ВыключатьКомпьютер")); }
  bool RestartSoftware() const { return GenToBoolean(value_.Get(u"ПерезапуститьПО")); }

  // Temporary transactions are changed between these two.
  void BeginTransactionChanges() const { value_.Call(u"начатьизменениевременныхтранзакций"); }
  void EndTransactionChanges() const { value_.Call(u"закончитьизменениевременныхтранзакций"); }
  // Ten arguments, as the calling procedure gives them.
  template <class... Arguments>
  void WriteTransaction(Arguments&&... arguments) const {
    value_.Call(u"писатьвремтранзакцию", std::forward<Arguments>(arguments)...);
  }
  ViewList<Transaction> CheckTransactions() const { return value_.Get(u"получитьвремтранзакциичека"); }
  void DeleteTransaction(int32_t number) const { value_.Call(u"удалитьвремтранзакцию", number); }
};

}  // namespace tillon::cashier
