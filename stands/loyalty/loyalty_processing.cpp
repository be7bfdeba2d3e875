// The loyalty processing as the till's component meets it. The world, JSON in the state folder
// ("stands/loyalty.json"), holds:
//   "cards": {"<number>": <balance in kopecks>}: the cards the processing knows
//   "cheques": every cheque registered, as the processing saw it
//   "terminal": the settings file the terminal was opened with
//   "faults": {"code": 7, "text": "..."}: the next cheque is refused with them;
//             {"hresult": -2147467259}: the next call fails with that status;
//             {"bonus_hresult": -2147467259}: the next read of a bonus property fails so
// A call before OpenTerminal, a sum that is not "<digits>.<two digits>", two sum parameters that
// differ, an unknown card and a write-off beyond the balance or half the cheque are refused.
#include <nlohmann/json.hpp>

#include "platform/automation/com_server.h"
#include "platform/automation/dispatch.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::stand {
namespace {

using Json = nlohmann::ordered_json;

// These numbers are what DoInvoke switches on. The unassigned ones follow on by one:
// GetCardBalance is 2, the bonus cheque 5, the return 6 and WrittenOffBonus 29.
enum Member : DispId {
  kOpenTerminal = 1,
  kGetCardBalance,
  kMakeCheque = 4,
  kMakeChequeWithBonusDiscount,
  kMakeReturnCheque,
  kAccruedBonus = 28,
  kWrittenOffBonus,
};

const std::unordered_map<QString, DispId> kMembers = {
    {u"OpenTerminal"_s, kOpenTerminal},
    {u"GetCardBalance"_s, kGetCardBalance},
    {u"MakeCheque"_s, kMakeCheque},
    {u"MakeChequeWithBonusDiscount"_s, kMakeChequeWithBonusDiscount},
    {u"MakeReturnCheque"_s, kMakeReturnCheque},
    {u"AccruedBonus"_s, kAccruedBonus},
    {u"WrittenOffBonus"_s, kWrittenOffBonus},
};

QString WorldPath() { return StateFolder() + u"/stands/loyalty.json"_s; }

// A missing file gives an empty world, and the three sections are filled in so that callers can
// index them without a check. A file that is there but is not JSON makes parse throw.
Json LoadWorld() {
  Json world = Json::object();
  if (const std::optional<QByteArray> file = TryReadFile(WorldPath()))
    world = Json::parse(file->toStdString());
  if (!world.contains("cards")) world["cards"] = Json::object();
  if (!world.contains("cheques")) world["cheques"] = Json::array();
  if (!world.contains("faults")) world["faults"] = Json::object();
  return world;
}

// The folder is made first, since the first save may come before anything else has created it.
void SaveWorld(const Json& world) {
  MakeFolders(StateFolder() + u"/stands"_s);
  ReplaceFile(WorldPath(), QByteArray::fromStdString(world.dump(1)));
}

std::string Std(const Variant& value) { return value.ToText().toStdString(); }

// The kopecks of a sum text as the processing takes them: "123.45", nothing else.
std::optional<int64_t> Kopecks(const Variant& value) {
  // A sum passed as a number is refused here, even if it would print in the right form.
  if (!value.IsText()) return std::nullopt;
  const QString text = value.ToText();
  const qsizetype dot = text.indexOf(u'.');
  // A dot below 1 covers both no dot (-1) and nothing before it. In "123.45" the dot is at 3 and
  // the size is 6, so the difference of 3 means exactly two characters after it.
  if (dot < 1 || text.size() - dot != 3) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // This also turns away a sign or a second dot, so a parsed sum is never negative.
    if (i != dot && !text[i].isDigit()) return std::nullopt;
  }
  // "123.45" gives 123 * 100 + 45 = 12345.
  return text.left(dot).toLongLong() * 100 + text.mid(dot + 1).toInt();
}

// The sign is written apart from the digits, because -50 / 100 is 0 and would lose it: -50 becomes
// "-0.50".
QString Amount(int64_t kopecks) {
  const int64_t size = kopecks < 0 ? -kopecks : kopecks;
  return u"%1%2.%3"_s.arg(kopecks < 0 ? u"-" : u"").arg(size / 100).arg(size % 100, 2, 10, QChar(u'0'));
}

// The open flag and the last cheque's bonuses live in the object, while cards, cheques and faults
// live in the file. A new object therefore has to be opened again, even if the file already names
// a terminal.
class LoyaltyProcessing : public Dispatch {
 public:
  std::optional<DispId> FindMember(QStringView name) override {
    // The name is matched exactly, letter case included.
    const auto found = kMembers.find(name.toString());
    if (found == kMembers.end()) return std::nullopt;
    return found->second;
  }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    // The two bonus members must be read with this kind as well. A refusal here comes before the
    // world is loaded, so it uses up no fault.
    if (kind != InvokeKind::kCall) return CallResult::Refused(hr::kMemberNotFound);
    Json world = LoadWorld();
    if (world["faults"].contains("hresult")) {
      const HResult status = world["faults"]["hresult"].get<int32_t>();
      // The fault is erased and saved before the refusal goes out, so it strikes one call only.
      // Standing ahead of the switch, it can hit OpenTerminal or a bonus read too.
      world["faults"].erase("hresult");
      SaveWorld(world);
      return CallResult::Refused(status, u"Processing unavailable"_s);
    }
    switch (id) {
      case kOpenTerminal:
        // The second argument must hold true; false is refused like a wrong type.
        if (args.size() != 2 || !args[0].IsText() || !args[1].ToBool())
          return CallResult::Refused(hr::kInvalidArgument);
        if (!FileExists(args[0].ToText())) return CallResult::Refused(hr::kFail, u"No settings file"_s);
        open_ = true;
        world["terminal"] = Std(args[0]);
        SaveWorld(world);
        return CallResult(Variant());
      case kAccruedBonus:
      case kWrittenOffBonus:
        if (!args.empty()) return CallResult::Refused(hr::kBadParamCount);
        if (world["faults"].contains("bonus_hresult")) {
          const HResult status = world["faults"]["bonus_hresult"].get<int32_t>();
          world["faults"].erase("bonus_hresult");
          SaveWorld(world);
          return CallResult::Refused(status, u"Processing unavailable"_s);
        }
        return CallResult(Variant(Amount(id == kAccruedBonus ? accrued_ : written_off_)));
      default: break;
    }
    if (!open_) return CallResult::Refused(hr::kUnexpected, u"The terminal is not open"_s);
    const size_t expected = id == kGetCardBalance ? 4 : id == kMakeCheque ? 6 : 7;
    if (args.size() != expected) return CallResult::Refused(hr::kBadParamCount);
    const std::string card = Std(args[0]);
    // A refusal by the processing is a successful call with a nonzero code in args[1] and its text
    // in args[2]. The save here is the one that keeps a cheque or a used-up fault, so change the
    // world before calling this.
    const auto answer = [&](int32_t code, QString text) {
      args[1] = code;
      args[2] = std::move(text);
      SaveWorld(world);
      return CallResult(Variant());
    };
    if (!world["cards"].contains(card)) return answer(3, u"Карта не найдена"_s);
    const int64_t balance = world["cards"][card].get<int64_t>();
    if (id == kGetCardBalance) {
      args[3] = Amount(balance);
      return answer(0, u"Баланс получен"_s);
    }
    // Cleared before the checks below, so a cheque they refuse leaves both at zero. A balance
    // query has already returned and keeps the earlier figures.
    accrued_ = written_off_ = 0;
    const std::optional<int64_t> sum = Kopecks(args[4]);
    // The two sums are compared as text, not as amounts.
    if (!sum || Std(args[4]) != Std(args[5])) return CallResult::Refused(hr::kInvalidArgument);
    if (world["faults"].contains("code")) {
      // Copied first, because the code and text are still needed after they are erased. An unknown
      // card or a bad sum returns earlier and leaves the fault waiting.
      const Json fault = world["faults"];
      world["faults"].erase("code");
      world["faults"].erase("text");
      return answer(fault["code"].get<int32_t>(), QString::fromStdString(fault.value("text", "")));
    }
    Json cheque = {{"card", card}, {"number", Std(args[3])}, {"sum", *sum}};
    if (id == kMakeCheque) {
      // Five percent, with the fraction of a kopeck dropped: 12345 * 5 / 100 = 617.
      accrued_ = *sum * 5 / 100;
      cheque["kind"] = "sale";
    } else if (id == kMakeChequeWithBonusDiscount) {
      const std::optional<int64_t> paid = Kopecks(args[6]);
      if (!paid) return CallResult::Refused(hr::kInvalidArgument);
      if (*paid > balance) return answer(4, u"Недостаточно бонусов"_s);
      // Exactly half is allowed: for a sum of 10000 a write-off of 5000 passes and 5001 is refused
      // with code 5.
      if (*paid * 2 > *sum) return answer(5, u"Бонусами можно оплатить не более 50% покупки"_s);
      written_off_ = *paid;
      // The bonus is earned on the part paid in money: (10000 - 3000) * 5 / 100 = 350.
      accrued_ = (*sum - *paid) * 5 / 100;
      cheque["kind"] = "bonus";
      cheque["paid"] = *paid;
    } else {
      // The last argument must read "0.0", a form that Kopecks would refuse.
      if (Std(args[6]) != "0.0") return CallResult::Refused(hr::kInvalidArgument);
      accrued_ = -(*sum * 5 / 100);
      cheque["kind"] = "return";
    }
    // With a balance of 5000 and the figures above, 5000 + 350 - 3000 = 2350. For a return
    // accrued_ is negative, and nothing stops the balance from going below zero.
    world["cards"][card] = balance + accrued_ - written_off_;
    cheque["accrued"] = accrued_;
    world["cheques"].push_back(cheque);
    return answer(0, u"Чек проведён"_s);
  }

 private:
  bool open_ = false;
  int64_t accrued_ = 0, written_off_ = 0;
};

}  // namespace
}  // namespace tillon::stand

TILLON_COM_SERVER({
    .classes = {{
        .clsid = u"{5E0B1B7A-3C7D-4F0A-9B1E-2D6A8C4F7E31}",
        .prog_id = u"velqax.POSProcessAX",
        .description = u"Loyalty processing stand",
        .create = tillon::MakeObject<tillon::stand::LoyaltyProcessing>,
    }},
})
