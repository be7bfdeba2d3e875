// "МенеджерОплат", the configuration's access to the payment manager: the one object through which
// the check procedures reach the manager. It knows the members that they use, under their names,
// and hands each to the manager found by its ProgID; any other name is refused, as the
// configuration's object would refuse it. The configuration's own procedures (the form's payments)
// speak to the manager behind it.

#include "platform/automation/class_registry.h"
#include "stands/onec/registration.h"
#include "stands/onec/stand_object.h"
#include "stands/onec/values.h"

namespace tillon::onec {
namespace {

enum class Shape {
  kMethod,        // one argument, handed on as it came
  kLeftOut,       // called with its one argument left out; the manager's member takes none
  kProperty,      // read and written
  kReadProperty,  // read only
};

struct Forward {
  QStringView name;    // as the procedures call it
  QStringView target;  // the manager's member
  Shape shape;
};

// A row a member: what the check procedures call, and the manager's member that answers it.
constexpr Forward kForwards[] = {
    {u"getpaytypeindex", u"GetPayTypeIndex", Shape::kMethod},
    {u"getpaytype", u"GetPayType", Shape::kMethod},
    {u"readcardoncash", u"ReadCardOnCash", Shape::kMethod},
    {u"activategiftcardallow", u"ActivateGiftCardAllow", Shape::kMethod},
    {u"getgiftcardnominalallow", u"GetGiftCardNominalAllow", Shape::kMethod},
    {u"giftcardpreactivationslipallow", u"GiftCardPreActivationSlipAllow", Shape::kMethod},
    {u"getmaxpayamountoncheckallow", u"GetMaxPayAmountOnCheckAllow", Shape::kMethod},
    {u"getgiftcardnominal", u"GetGiftCardNominal", Shape::kLeftOut},
    {u"giftcardpreactivationslip", u"GiftCardPreActivationSlip", Shape::kLeftOut},
    {u"getmaxpayamountoncheck", u"GetMaxPayAmountOnCheck", Shape::kLeftOut},
    {u"cleargoods", u"ClearGoods", Shape::kLeftOut},
    {u"clearpays", u"ClearPays", Shape::kLeftOut},
    {u"paytype", u"PayType", Shape::kProperty},
    {u"cardnumber", u"CardNumber", Shape::kProperty},
    {u"cardinputtype", u"CardInputType", Shape::kProperty},
    {u"amount", u"Amount", Shape::kProperty},
    {u"commission", u"Commission", Shape::kProperty},
    {u"cashnumber", u"KKMNumber", Shape::kProperty},  // the register's number is the workplace's terminal
    {u"checknumber", u"CheckNumber", Shape::kProperty},
    {u"rrn", u"RRN", Shape::kProperty},
    {u"authcode", u"AuthCode", Shape::kProperty},
    {u"discountamount", u"DiscountAmount", Shape::kProperty},
    {u"stringforprint", u"StringForPrint", Shape::kReadProperty},
    {u"lasterror", u"LastError", Shape::kReadProperty},
    {u"lasterrormsg", u"LastErrorMsg", Shape::kReadProperty},
};

class PaymentManagerAccess final : public Dispatch, public Value1C {
 public:
  explicit PaymentManagerAccess(Variant manager) : manager_(std::move(manager)) {}
  QString Presentation() const override { return u"МенеджерОплат"_s; }
  const Variant& Manager() const { return manager_; }

  std::optional<DispId> FindMember(QStringView name) override {
    for (size_t i = 0; i < std::size(kForwards); ++i)
      if (SameText(name, kForwards[i].name)) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    if (id < 1 || id > static_cast<DispId>(std::size(kForwards)))
      return CallResult::Refused(hr::kMemberNotFound);
    const Forward& row = kForwards[id - 1];
    const bool property = row.shape == Shape::kProperty || row.shape == Shape::kReadProperty;
    if (kind == InvokeKind::kPut) {
      if (row.shape != Shape::kProperty) return CallResult::Refused(hr::kMemberNotFound);
      if (args.size() != 1) return CallResult::Refused(hr::kBadParamCount);
      manager_.Set(row.target, args[0]);
      return {};
    }
    if (property) {
      if (!args.empty()) return CallResult::Refused(hr::kBadParamCount);
      return manager_.Get(row.target);
    }
    if (row.shape == Shape::kMethod) {
      if (args.size() != 1) return CallResult::Refused(hr::kBadParamCount);
      return manager_.CallWith(row.target, args);
    }
    if (args.size() > 1 || (args.size() == 1 && !args[0].IsOmitted()))
      return CallResult::Refused(hr::kBadParamCount);
    return manager_.CallWith(row.target, {});
  }

 private:
  const Variant manager_;
};

}  // namespace

Variant NewPaymentManager(const QString& folder) {
  const Variant manager(CreateObject(u"Tendora.Trovin"));
  if (manager.Call(u"Init", folder).ToInt() != 1)
    Raise(u"Менеджер оплат не инициализирован: " + manager.Get(u"LastErrorMsg").ToText());
  return Variant(std::make_shared<PaymentManagerAccess>(manager));
}

Variant PaymentManagerBehind(const Variant& access) {
  const auto object = access.As<PaymentManagerAccess>();
  return object ? object->Manager() : access;
}

}  // namespace tillon::onec
