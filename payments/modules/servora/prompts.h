// What the payment flow asks of the cashier. The module's dialogs stand behind it; tests put a
// script of answers there. Only the manager's thread calls it.
#pragma once

#include <QByteArray>
#include <array>
#include <optional>

#include "payments/modules/servora/packets.h"

namespace tillon::servora {

// The service list's answer.
inline constexpr int kCreditRepayment = -1;

struct TemplateForm {
  QByteArray bik, bank, labels[3], dest;
};

class PaymentPrompts {
 public:
  virtual ~PaymentPrompts() = default;

  // The index of the chosen service, kCreditRepayment, or nothing after Cancel.
  virtual std::optional<int> ChooseService(const ServiceList& services) = 0;
  // A value typed under `label`; nothing after Cancel.
  virtual std::optional<QByteArray> AskValue(const QByteArray& label) = 0;
  virtual std::optional<ClientForm> RegisterClient() = 0;
  // The entry chosen, empty for a new template; nothing after Cancel.
  virtual std::optional<QByteArray> ChooseTemplate(const QByteArray& payer, const QByteArray& templates) = 0;
  virtual std::optional<std::array<QByteArray, 3>> AskTemplateParams(const TemplateForm& form) = 0;
  // Texts of code page 1251.
  virtual bool AskYesNo(const QByteArray& caption, const QByteArray& text) = 0;
  virtual void ShowError(const QByteArray& caption, const QByteArray& text) = 0;
};

}  // namespace tillon::servora
