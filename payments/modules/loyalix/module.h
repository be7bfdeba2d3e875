// The loyalty-card module: the card's bonus balance, a sale or return registered for bonus accrual,
// and part of a check paid with bonus points, through the loyalty firm's processing component that
// it creates by ProgID. One object per process; the exports call it on one thread, one at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "payments/interface/payment_module.h"
#include "payments/modules/loyalix/slip.h"
#include "platform/automation/variant.h"

namespace tillon::loyalix {

class KorvelT1CModule {
 public:
  int32_t GetInfo(TInfo& info);
  int32_t Init(const char* path, TErrorStruct* error);
  int32_t Done();
  int32_t Pay(TPayStructure7& record);
  int32_t GetDiscountCardInfo(TDiscountCardStructure7& record);
  int32_t CorrectDiscountCard(TPayStructure7& record);
  // The settings dialog over the slip template; 1 after OK, when the template was saved.
  int32_t ShowProperties();

 private:
  // The component's method `name` with the code and text it reports; raises AutomationError for a
  // failed call and MidoraError for a nonzero code. Gives the text.
  QString CallChecked(QStringView name, std::vector<Variant> arguments, Variant* out = nullptr);
  Variant Component() const;
  // The slip of the last cheque, from the template file or, when that is broken, the built-in one.
  QByteArray RenderSlip(const QString& card);
  const char* KeepText(const QString& text);

  // One buffer for the texts handed to the manager: a record's DisplayMessage and ErrorMsg may both
  // point into it, so it is overwritten in place and never reallocated.
  std::array<char, 1024> last_text_{};
  ObjectPtr processing_;
  QString module_path_;
  TAddInfo6 capabilities_{.ReadCardOnCash = 1,
                          .MultiAuth = 0,
                          .ReadPhoneNumberOnCash = 0,
                          .ReadServiceProviderOnCash = 0,
                          .MultiCloseDay = 0};
  QByteArray slip_text_;
  int64_t cheque_total_ = 0, bonus_paid_ = 0, card_balance_ = 0, bonus_accrued_ = 0, bonus_written_off_ = 0;
  std::optional<QString> balance_card_;  // whose balance card_balance_ is
};

}  // namespace tillon::loyalix
