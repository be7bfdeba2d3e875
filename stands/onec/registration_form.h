// The registration form "Регистрация.Форма" inside the stand: its fields, the check it holds and
// the procedures that goods registration calls, split by what they do over registration.cpp (the
// form's own procedures), registration_payments.cpp, registration_closing.cpp and
// registration_returns.cpp.
#pragma once

#include <map>

#include <nlohmann/json.hpp>

#include "stands/onec/registration.h"
#include "stands/onec/shop.h"
#include "stands/onec/stand.h"

namespace tillon::onec {

// Whether a transaction of `type` moves goods: a sale, a storno or a return of them.
bool IsGoodsType(int type);

class RegistrationForm final : public KeyedObject<RegistrationForm>, public Value1C {
 public:
  static const MemberTable<RegistrationForm>& Members();
  // The parts of Members(), by what they do: the form's own procedures, the payments and advances,
  // the check's close, and the return by number.
  static std::vector<Member<RegistrationForm>> CheckMembers();
  static std::vector<Member<RegistrationForm>> PaymentMembers();
  static std::vector<Member<RegistrationForm>> ClosingMembers();
  static std::vector<Member<RegistrationForm>> ReturnMembers();
  RegistrationForm(StandLink stand, nlohmann::ordered_json shop)
      : fields_(Structure::Make()), shop_(std::move(shop)), stand_(std::move(stand)) {}
  QString Presentation() const override { return u"Форма"_s; }
  Structure& Fields() { return *fields_; }
  Variant Field(QStringView name) { return fields_->Find(name).value_or(Variant()); }
  // Whether `test` holds for a register of the workplace's list.
  template <typename Test>
  bool AnyRegister(Test test) {
    for (const Variant kkm : stand_->GetShop().registers->Rows())
      if (test(kkm)) return true;
    return false;
  }
  static bool Flag(const Variant& value) { return value.IsBool() && value.ToBool(); }

  // The check loaded from a closed check's transactions in check mode `mode`.
  bool FillReturn(const Variant& transactions, int mode);
  // What the shipments of prepayment `identifier` took: the goods of each check that holds one of
  // its balance transactions (a 600 with a section), by goods code.
  void AddShipped(const QString& identifier, std::map<QString, Currency>& taken);
  // The advance joins the check (see добавитьавансовыйплатеж).
  void AddAdvance(const Variant& balance, const QString& name, const Variant& identifier,
                  const Variant& kind);
  // The configuration's payment form pays with each advance of the check its part of the
  // subtotal, the least of its balance and what the advances before it left: with the form's
  // field видоплатыаванса (the advance pay type's cache row), as a pay row of that type which
  // carries the advance's identifier.
  void FitAdvances();
  // What is in the check of that goods, in its base unit.
  Currency InCheck(const Variant& goods) {
    Currency taken;
    for (const Variant& line : Field(u"составчека")) {
      if (SameValue(line.Get(u"товар"), goods) && line.Get(u"тип") == Variant(0))
        taken += line.Get(u"количествосостава_коэф").ToCurrency();
    }
    return taken;
  }

 private:
  std::optional<int> FindKey(QStringView name) override { return fields_->KeyIndex(name); }
  QString KeyName(int key) override { return fields_->KeyAt(key); }
  Variant GetKey(int key) override { return fields_->ValueAt(key); }
  void SetKey(int key, const Variant& value) override { fields_->ValueAt(key) = value; }

  // The four cancellations of the payments of a register: each reverses the paid rows of
  // видыоплаты whose способ is its own ("банк", "бпо", "вмо", "ips"), leaves a cancellation slip for
  // the bank ones and answers true, or false while the field отказотмены counts refusals down.
  // With a pay row, only that row of the register. Through the payment manager a sale's payment
  // goes back to the card, and a return's refund is taken from the card again.
  bool Cancel(const Variant& kkm, QStringView way, const std::optional<Variant>& only = {});
  // Why the bank card cannot be paid or given back: the payment manager's failure, or that none
  // was made ready.
  QString NoPaymentManager();

  // A payment way of the check ("банк" for the bank card, "бпо", "вмо", "ips") pays the rows of
  // the bank payment table that carry its marker: each marks the register's unpaid pay row of that
  // pay type as paid by this way and leaves "Оплата: way sum". The form's field отказбанка makes the
  // bank decline: "ОтказБанка: sum" and false, nothing paid. With the shared object "МенеджерОплат"
  // (see NewPaymentManager) the bank card is paid and refunded through the manager behind it with
  // the card of the form's field картабанка, and the manager's decline is the bank's. Without it
  // the bank card is paid only in a shop that takes cards on a standalone terminal; elsewhere it
  // declines with the manager's failure ("ОтказБанка: sum text"), as its cancellation does. A return
  // (типчека_продажа false) gives the sum back, "Возврат оплаты: way sum", to the payment that the
  // register's pay row names by its RRN and AuthCode.
  bool Pay(const Variant& table, QStringView way);
  // The gift cards that the check sells (подарочныекарты not активирован) are activated through
  // the payment manager, each for the price of its line (its nominal and the commission), and
  // marked активирован: "АктивацияПК: card sum". A refusal stops there, "ОтказАктивацииПК: card
  // text", and answers false; so does a card to activate with no "МенеджерОплат". A return
  // activates nothing.
  bool ActivateGiftCards();

  std::shared_ptr<Structure> fields_;
  int payments_ = 0;

 public:
  const nlohmann::ordered_json shop_;
  StandLink stand_;
};

}  // namespace tillon::onec
