// The manager's own cost of a payment must grow no faster than the check: each goods line costs
// as much at a thousand lines as at a hundred.
#include "bench/figure.h"
#include "payments/manager/trovin.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"

namespace tillon::bench {
namespace {

constexpr int kPayments = 20;

// A manager over the probe module, which answers at once, with a check of `lines` goods lines.
std::shared_ptr<tendora::Trovin> ManagerWithCheck(int lines) {
  auto manager = std::make_shared<tendora::Trovin>();
  const auto call = [&](QStringView name, std::vector<Variant> args) {
    return manager->Invoke(*manager->FindMember(name), InvokeKind::kCall, args).ValueOrRaise();
  };
  const auto put = [&](QStringView name, Variant value) {
    std::vector<Variant> args{std::move(value)};
    manager->Invoke(*manager->FindMember(name), InvokeKind::kPut, args).ValueOrRaise();
  };
  if (call(u"Init", {TestPath()}).ToInt() != 1) throw Error(call(u"LastErrorMsg", {}).ToText());
  for (int i = 0; i < lines; ++i) {
    call(u"AddGood", {u"A"_s + QString::number(i), u"Хлеб пшеничный"_s, 1000, 4500, 4500, 0, 0,
                      u"4600000000000"_s, -1, -1, u"1,2"_s});
  }
  put(u"PayType", 1);
  put(u"Amount", 4500 * std::max(lines, 1));
  return manager;
}

void WritePayType() {
  qputenv("PROBE_QUIET", "1");
  ReplaceFile(TestPath(u"Tendora.ini"_s), ToAnsi(u"[1]\r\nDll="_s + BuildPath(u"lib/PaymentProbe12.so"_s)));
  ReplaceFile(TestPath(u"Tendora_ActivePay.ini"_s), "[1]\r\nactive=1\r\n");
}

Action Payments(const std::shared_ptr<tendora::Trovin>& manager) {
  const DispId pay = *manager->FindMember(u"Pay");
  return Repeated(kPayments, [manager, pay] {
    if (manager->Invoke(pay, InvokeKind::kCall, {}).value.ToInt() != 1) throw Error(u"a payment failed"_s);
  });
}

double PerLineAtThousandAgainstHundred() {
  WritePayType();
  const auto none = ManagerWithCheck(0);
  const auto hundred = ManagerWithCheck(100);
  const auto thousand = ManagerWithCheck(1000);
  const std::vector<Seconds> times = BestTimes({Payments(none), Payments(hundred), Payments(thousand)});
  const double per_line_hundred = (times[1] - times[0]).count() / 100;
  const double per_line_thousand = (times[2] - times[0]).count() / 1000;
  return per_line_thousand / per_line_hundred;
}

double PaymentOfAThousandLines() {
  WritePayType();
  return Microseconds(BestTime(Payments(ManagerWithCheck(1000)))) / kPayments;
}

TILLON_FIGURE("payments.pay-1000-lines", kNoTarget, "us", PaymentOfAThousandLines);
TILLON_FIGURE("payments.pay-per-line-1000-vs-100", AtMost(1.5), "times", PerLineAtThousandAgainstHundred);

}  // namespace
}  // namespace tillon::bench
