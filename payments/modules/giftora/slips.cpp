#include "payments/modules/giftora/slips.h"

#include <algorithm>

#include "payments/kit/slip_fitter.h"
#include "platform/core/code_page.h"

namespace tillon::giftora {
namespace {

void ChopLineEnds(QByteArray& text) {
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
}

// Builds a slip line by line.
class Slip {
 public:
  // A width past the widest tape is held there.
  explicit Slip(const PaySettings& settings) : width_(std::min(settings.Width, payments::kWidestSlip)) {}

  Slip& J(const QByteArray& text) { return Line(JustifyLine(text, width_)); }
  Slip& J(QStringView text) { return J(ToAnsi(text)); }
  Slip& C(const QByteArray& text) { return Line(CentreLine(text, width_)); }
  Slip& C(QStringView text) { return C(ToAnsi(text)); }
  Slip& Header(const QByteArray& header) {
    if (header.isEmpty()) return *this;
    QList<QByteArray> pieces = header.split('\n');
    if (pieces.last().isEmpty()) pieces.removeLast();
    for (QByteArray& piece : pieces) {
      if (piece.endsWith('\r')) piece.chop(1);
      Line(piece);
    }
    return *this;
  }
  Slip& Signatures() {
    return J(QByteArray("____")).C(u"Подпись клиента").J(QByteArray("____")).C(u"Подпись кассира");
  }
  QByteArray Text() const { return text_; }

 private:
  Slip& Line(const QByteArray& line) {
    text_ += line + '\n';
    return *this;
  }

  int32_t width_;
  QByteArray text_;
};

QByteArray PaymentSlip(const PaySettings& settings, const GatewayResponse& answer, bool refill) {
  Slip slip(settings);
  slip.Header(settings.BillHeader);
  if (refill) {
    slip.C(u"Оплата Стоимости Пополняемой").C(u"Предоплаченной Карты.");
  } else {
    slip.J(u"Оплата Стоимости Предоплаченной Карты.");
  }
  // The gateway's numbers may be anything: the fees wrap as 32-bit sums do, never overflowing.
  const auto fee = [](int64_t value) { return IntToText(static_cast<int32_t>(value)); };
  return slip
      .J(fee(int64_t{answer.PaidRubles} - answer.CardAmount) + ToAnsi(u" рублей  - размер вознаграждения,"))
      .J(u"включающий вознаграждение платежного")
      .J(u"агента, при этом вознаграждение")
      .J(u"платежного агента составляет")
      .J(fee(int64_t{answer.PaidRubles} - TextToInt(answer.Comm) - answer.CardAmount) + ToAnsi(u" рублей."))
      .Signatures()
      .Text();
}

QByteArray ActivationSlip(const PaySettings& settings, const GatewayResponse& answer, bool refill) {
  Slip slip(settings);
  slip.C(QByteArray(answer.Parsed ? "ON LINE" : "OFF LINE"))
      .Header(refill ? settings.RefillActivationBillHeader : settings.ActivationBillheader)
      .J(ToAnsi(u"Дата активации:  ") + answer.DateOper)
      .C(u"Предоплаченная карта")
      .C(u"АКТИВИРОВАНА");
  if (!answer.Card.isEmpty()) slip.J(ToAnsi(u"Номер карты:  ") + answer.Card);
  slip.J(ToAnsi(u"Лимит карты:  ") + IntToText(answer.CardAmount))
      .J(u"Валюта:  рубли РФ (643)")
      .C(u"Подписывая чек, я соглашаюсь ");
  if (refill) {
    slip.C(u"с Условиями обслуживания").C(u"пополняемых предоплаченных карт");
  } else {
    slip.C(u"с условиями обслуживания").C(u"предоплаченных карт");
  }
  return slip.Signatures().Text();
}

}  // namespace

QByteArray JustifyLine(QByteArray text, int32_t width) {
  ChopLineEnds(text);
  if (text.isEmpty()) return text;
  for (const char* marker : {"====", "++++", "____", "----"}) {
    if (!text.contains(marker)) continue;
    if (text.size() < width) text.insert(1, QByteArray(width - text.size(), marker[0]));
    return text;
  }
  while (text.size() < width) {
    bool widened = false;
    for (qsizetype at = text.indexOf("  "); at >= 0 && text.size() < width; at = text.indexOf("  ", at + 3)) {
      text.insert(at, ' ');
      widened = true;
    }
    if (!widened) break;
  }
  return text;
}

QByteArray CentreLine(QByteArray text, int32_t width) {
  ChopLineEnds(text);
  if (text.isEmpty() || width - text.size() <= 0) return text;
  return QByteArray((width - text.size()) / 2, ' ') + text;
}

QByteArray MakePrepaidPaymentSlip(const PaySettings& settings, const GatewayResponse& answer) {
  return PaymentSlip(settings, answer, false);
}
QByteArray MakeRefillPaymentSlip(const PaySettings& settings, const GatewayResponse& answer) {
  return PaymentSlip(settings, answer, true);
}
QByteArray MakePrepaidActivationSlip(const PaySettings& settings, const GatewayResponse& answer) {
  return ActivationSlip(settings, answer, false);
}
QByteArray MakeRefillActivationSlip(const PaySettings& settings, const GatewayResponse& answer) {
  return ActivationSlip(settings, answer, true);
}

QByteArray MakeLimitConfirmationSlip(const PaySettings& settings, int32_t limit,
                                     const QByteArray& card_number) {
  return Slip(settings)
      .Header(settings.ConfirmationBillHeader)
      .J(ToAnsi(u"Дата:  ") + NowText())
      .C(u"Подтверждение первоначального")
      .C(u"лимита пополняемой")
      .C(u"предоплаченной карты")
      .J(ToAnsi(u"Номер карты:  ") + card_number)
      .C(u"Подписывая данный Чек")
      .C(u"я подтверждаю свое согласие")
      .C(u"на формирование Первоначального")
      .C(u"Лимита Пополняемой Карты на сумму")
      .C(IntToText(limit) + ToAnsi(u" рублей"))
      .J(u"Валюта:  рубли РФ (643)")
      .Signatures()
      .Text();
}

QByteArray MakeTotalReport(const PaySettings& settings, const std::vector<Transaction>& online,
                           const std::vector<Transaction>& offline, const TransactionTotals& totals) {
  Slip slip(settings);
  slip.J(ToAnsi(u"Итоговый отчет  ") + NowText());
  if (!online.empty()) {
    slip.C(u"Online активированные карты");
    for (const Transaction& entry : online) {
      slip.J(FieldText(entry.record.Card) + "    " + FieldText(entry.record.DateOper))
          .J(ToAnsi(u"Лимит карты:  ") + IntToText(entry.record.CardAmount));
    }
  }
  if (!offline.empty()) {
    slip.C(u"Offline активированные карты");
    for (const Transaction& entry : offline) {
      slip.J(entry.CardNumber + "    " + FieldText(entry.record.DateOper))
          .J(IntToText(entry.record.CardAmount));
    }
  }
  return slip.C(u"Итого")
      .J(ToAnsi(u"Ативировано online    ") + IntToText(totals.Online))
      .J(ToAnsi(u"Ативировано offline    ") + IntToText(totals.Offline))
      .J(ToAnsi(u"Ативировано всего    ") + IntToText(totals.Count))
      .J(ToAnsi(u"Общая сумма (рубли)    ") + IntToText(totals.TotalSum))
      .Text();
}

}  // namespace tillon::giftora
