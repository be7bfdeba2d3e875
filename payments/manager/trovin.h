// "Tendora.Trovin": the payment manager as the cashier configuration sees it. Every member
// reports success to its caller; the outcome of an operation is its value together with LastError
// and LastErrorMsg. Each object is used from the thread that made it.
#pragma once

#include <functional>
#include <memory>

#include "payments/manager/catalogue.h"
#include "payments/manager/exchange_fields.h"
#include "platform/automation/member_table.h"

namespace tillon::tendora {

class Trovin : public Automated<Trovin> {
 public:
  Trovin();
  ~Trovin() override;

  static const MemberTable<Trovin>& Members();

 private:
  template <size_t N>
  struct LogName {
    char16_t text[N]{};
    constexpr LogName(const char16_t (&name)[N]) { std::copy_n(name, N, text); }
  };
  enum class Listing { kChanged, kFull };
  enum class Errors { kReported, kSwallowed };
  using Body = std::function<void(int32_t& value)>;

  // Life
  int32_t Init(const QString& path);
  int32_t Done();
  void Showproperties();

  // The frame of every logged member: call line, body, result line.
  int32_t Logged(QStringView log_name, const QString& args, Listing listing, Errors errors, const Body& body);
  // An operation on the selected pay type: after the pay type is taken and found initialised,
  // `checks` run, then the module is called.
  int32_t Operate(QStringView log_name, Listing listing, Errors errors, Operation operation,
                  const std::function<void(TDllItem&)>& checks, int32_t step = 0, const QString& args = {});
  // Capability queries: A needs an initialised module and clears the result, B touches no error.
  int32_t QueryA(QStringView log_name, int32_t number, const std::function<int32_t(TDllItem&)>& query);
  int32_t QueryB(QStringView log_name, int32_t number, Check check);

  TDllItem& Item(int32_t number) const;
  TDllItem& Selected() const { return Item(fields_.PayType); }
  void ClearResult();
  void HandleException(const std::exception& error);
  void CheckAmount() const;
  void CheckCardNumber(const TDllItem& item) const;
  // The logged fields' values, in the order of the result line.
  std::vector<QString> LoggedValues() const;

  int32_t Pay();
  void PutPayType(int32_t number);
  int32_t PayTypeCount() const;
  QString GetPayType(int32_t number);
  int32_t GetPayTypeID(int32_t index);
  int32_t GetPayTypeIndex(int32_t id);
  void PutUseVoicePay(int32_t number);
  void PutUseArbitraryNominal(int32_t number);
  void PutClientBirthday(DateTime date);
  DateTime GetClientBirthday() const;
  int32_t ActivateGiftCard();
  int32_t ServicePay(int32_t step);
  int32_t PrePay();
  int32_t AddGood(const QString& articul, const QString& name, int32_t quant, int32_t price, int32_t amount,
                  int32_t discount_amount, int32_t max_discount, const QString& barcode,
                  std::optional<int32_t> max_bonus, std::optional<int32_t> max_paid_bonus,
                  std::optional<QString> categories);
  int32_t AddPay(int32_t articul, int32_t articul_in_kkm, const QString& pay_name, int32_t amount,
                 std::optional<QString> categories);
  int32_t ClearList(QStringView log_name, bool goods);

  template <auto kField>
  static auto Get(Trovin& self) {
    return self.fields_.*kField;
  }
  template <LogName kLog, auto kField, bool kMasked = false>
  static void PutText(Trovin& self, const QString& value);
  template <LogName kLog, auto kField>
  static void PutInt(Trovin& self, int32_t value);

  std::unique_ptr<TDllManager> manager_;
  TTrovinFields fields_;
  int32_t init_done_ = 0;
};

// A card number or a card's track 2 data as the log shows it: of the number before the separator,
// the first six and the last four characters; all the rest as "*".
QString MaskCardNumber(const QString& number);

}  // namespace tillon::tendora
