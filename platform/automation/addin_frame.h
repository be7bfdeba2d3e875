// The 1C add-in frame: it answers the host's calls by index from the members of a Dispatch.
//
//   class Drawer : public AddIn<Drawer> {
//    public:
//     static AddInPolicy Policy() { return {.extension_name = u"Drawer"}; }
//     static const MemberTable<Drawer>& Members();
//   };
//
// An add-in with a TypeInfo of its own making, or whose members are another object's, derives from
// AddInFrame itself. The host calls on one thread at a time, so the frame takes no lock.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/automation/addin.h"
#include "platform/automation/member_table.h"

namespace tillon {

// The ways in which add-ins differ. The texts must be literals.
struct AddInPolicy {
  // An index outside its list gives hr::kFalse, and:
  enum class BadIndex {
    kRefused,    // GetPropVal empties its value
    kMinusOne,   // the same, and GetNParams and HasRetVal store -1
    kUntouched,  // GetPropVal leaves its value alone, and HasRetVal answers hr::kOk after all
  };
  // What GetParamDefValue does for a parameter without a default.
  enum class NoDefault {
    kRefused,    // Empty and hr::kFalse
    kEmpty,      // Empty and hr::kOk
    kUntouched,  // the host's value stays, hr::kOk
  };

  QStringView extension_name = {};
  QStringView info = u"2000";  // the answer of GetInfo
  BadIndex bad_index = BadIndex::kRefused;
  NoDefault no_default = NoDefault::kRefused;
  // Names are found by exact comparison instead of blind to case.
  bool exact_names = false;
  // GetPropName and GetMethodName give an empty text and hr::kOk for any index.
  bool empty_names = false;
  // The method list starts with the seven methods of IUnknown and IDispatch, which cannot be called,
  // and the property list lacks write-only properties: the lists of a dual interface.
  bool dual_interface_lists = false;
  // IsPropReadable and IsPropWritable give 1 and hr::kOk for any index.
  bool claims_full_access = false;
  // Reading an unreadable property or writing an unwritable one gives hr::kFalse, not a failure.
  bool denies_access_with_false = false;
  // A property declared Boolean is read as the integer 1 or 0, one declared Currency as a double.
  bool reads_plain_numbers = false;
  // A method works on a copy of the parameters, which the host gets only when the call succeeds.
  bool keeps_params_on_failure = false;
  // LastErrorDescription tells why a call failed.
  bool passes_description = true;
};

// The properties or the methods of an add-in. The first member wins a shared name.
class AddInList {
 public:
  AddInList(std::vector<const MemberInfo*> members, bool exact_names);

  int Count() const { return static_cast<int>(members_.size()); }
  // Null for an index outside the list.
  const MemberInfo* At(int index) const;
  // By either name; -1 when there is none.
  int Find(QStringView name) const;

 private:
  struct NameEqual {
    bool operator()(QStringView a, QStringView b) const noexcept;
    bool exact;
  };

  std::vector<const MemberInfo*> members_;
  std::unordered_map<QStringView, int, CaseBlindHash, NameEqual> by_name_;
};

// What all objects of one add-in class share. `type` must outlive it. A property and a method may
// have one name, but not one DISPID.
struct AddInClass {
  AddInClass(const TypeInfo& type, const AddInPolicy& class_policy);

  AddInPolicy policy;
  AddInList properties;
  AddInList methods;
};

// One step of the frame, for an add-in that logs them. It is valid only during AddInFrame::Trace.
struct AddInEvent {
  enum class Kind {
    // Traced once answered, with the fields named.
    kGetNProps,      // count
    kFindProp,       // name, index, status
    kGetNMethods,    // count
    kFindMethod,     // name, index, status
    kGetMethodName,  // index, alias, name, status
    kGetNParams,     // index, count, status
    // Traced on entry, with the index.
    kGetPropName,
    kGetPropVal,
    kSetPropVal,
    kIsPropReadable,
    kIsPropWritable,
    kGetParamDefValue,
    kHasRetVal,
    // The steps of a call, in their order. A bad index skips the middle two.
    kCallAsFunc,  // index; CallAsProc starts with it too
    kInvoking,    // index, method, params
    kInvoked,     // index, method, params, result, status
    kCallAsProc,  // index, status
  };

  Kind kind;
  int index = 0;
  int alias = 0;
  int count = 0;
  QStringView name = {};
  const MemberInfo* method = nullptr;
  std::span<const Variant> params = {};
  const Variant* result = nullptr;
  HResult status = hr::kOk;
};

// Alias 0 asks for a member's `name`, any other for its `russian_name`. A failed read, write or call
// answers with the status of the dispatch call and gives no result.
class AddInFrame : public IInitDone, public ILanguageExtender {
 public:
  ~AddInFrame() override;

  HResult Init(const ObjectPtr& connection) override;
  HResult Done() override;
  HResult GetInfo(VariantArray& info) override;

  HResult RegisterExtensionAs(QString& name) override;
  HResult GetNProps(int& count) override;
  HResult FindProp(QStringView name, int& index) override;
  HResult GetPropName(int index, int alias, QString& name) override;
  HResult GetPropVal(int index, Variant& value) override;
  HResult SetPropVal(int index, const Variant& value) override;
  HResult IsPropReadable(int index, int& flag) override;
  HResult IsPropWritable(int index, int& flag) override;
  HResult GetNMethods(int& count) override;
  HResult FindMethod(QStringView name, int& index) override;
  HResult GetMethodName(int index, int alias, QString& name) override;
  HResult GetNParams(int index, int& count) override;
  HResult GetParamDefValue(int index, int param, Variant& value) override;
  HResult HasRetVal(int index, int& flag) override;
  HResult CallAsProc(int index, Args params) override;
  HResult CallAsFunc(int index, Variant& result, Args params) override;
  HResult SetLocale(QStringView locale) override;
  QString LastErrorDescription() override { return last_error_; }

 protected:
  // These two are asked at every call of the host and must not raise.
  virtual const AddInClass& Class() = 0;
  // Runs the members of Class(). By default this object, which must then be a Dispatch.
  virtual Dispatch& Target();

  // What these four raise fails the host's call. The frame keeps nothing of `connection`.
  virtual void OnInit(const ObjectPtr& /*connection*/) {}
  virtual void OnDone() {}
  virtual void SetLanguage(QStringView /*locale*/) {}
  // `param` is within the method's parameters.
  virtual std::optional<Variant> ParamDefault(const MemberInfo& /*method*/, int /*param*/) { return {}; }

  // What it raises is dropped: a broken log must not change the outcome of a call.
  virtual void Trace(const AddInEvent& /*event*/) {}

 private:
  const AddInPolicy& Rules() { return Class().policy; }
  HResult NameOf(const MemberInfo* member, int alias, QString& name);
  HResult AccessOf(int index, bool MemberInfo::*access, int& flag);
  HResult RefuseCount(int& count);
  CallResult Call(const MemberInfo& method, Args params);
  template <class Action>
  HResult Guarded(Action action);
  void Report(const AddInEvent& event) noexcept;

  QString last_error_;
};

// The frame and Dispatch for a class T that has `static const MemberTable<T>& Members()` and
// `static AddInPolicy Policy()`.
template <class T>
class AddIn : public AddInFrame, public Automated<T> {
 protected:
  const AddInClass& Class() override {
    static const AddInClass shared(T::Members(), T::Policy());
    return shared;
  }
  Dispatch& Target() override { return *this; }
};

}  // namespace tillon
