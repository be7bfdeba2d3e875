/*
 * Plays a bank's processing object over a JSON world in the state folder: purchases, refunds and
 * cancels are booked into a batch until a close of day sums it up. DoInvoke serves the numbered
 * entries and hands exchanges to RunExchange. The calls build on each other: initialise, then
 * connect authorisation; entry over the PIN pad also needs control, serial line and open pad, in
 * that order. That progress is held in the object's flags, while the batch, the counter and the
 * configured faults are in the file and outlive the object.
 */
#include "stands/processing_objects/processing.h"

#include <nlohmann/json.hpp>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "stands/processing_objects/packet.h"

namespace tillon::stand {
namespace {

using Json = nlohmann::ordered_json;

enum Entry : DispId {
  kInitialise = 7,
  kFinish = 8,
  kConnectAuthorisation = 9,
  kExchange = 11,
  kErrorText = 12,
  kErrorCode = 13,
  kConnectControl = 14,
  kSetSerialLine = 15,
  kOpenPad = 16,
  kClosePad = 17,
};
// Codes that the request packet carries in kOperation; an exchange with another code is declined.
enum Operation { kPurchase = 1, kCancel = 4, kRefund = 29, kCancelLast = 53, kCloseDay = 59 };

QString WorldPath() { return StateFolder() + u"/stands/processing_objects.json"_s; }

// Fills in only what the file lacks, so a test can supply a partial world, and later code can
// index these keys unchecked.
Json LoadWorld() {
  Json world = Json::object();
  if (const std::optional<QByteArray> file = TryReadFile(WorldPath()))
    world = Json::parse(file->toStdString());
  for (const char* list : {"requests", "batch", "closed_days"}) {
    if (!world.contains(list)) world[list] = Json::array();
  }
  if (!world.contains("faults")) world["faults"] = Json::object();
  if (!world.contains("terminal")) world["terminal"] = "00000001";
  if (!world.contains("counter")) world["counter"] = 0;
  if (!world.contains("calls")) world["calls"] = Json::array();
  return world;
}

void SaveWorld(const Json& world) {
  MakeFolders(StateFolder() + u"/stands"_s);
  ReplaceFile(WorldPath(), QByteArray::fromStdString(world.dump(1)));
}

// Loads and saves the world on its own. Called while other code holds a loaded copy, its entry
// would be lost when that copy is saved.
void Note(QStringView call) {
  Json world = LoadWorld();
  world["calls"].push_back(call.toString().toStdString());
  SaveWorld(world);
}

// Pads with zeros on the left: 42 at width 6 gives "000042". A longer number is not cut.
std::string Digits(int64_t number, int width) {
  std::string digits = std::to_string(number);
  return std::string(std::max<int>(0, width - int(digits.size())), '0') + digits;
}

// Twelve digits without seconds: five past nine on 15 March 2024 is "202403150905".
QString LocalTime() {
  const DateTimeFields now = Now().Fields();
  return QString::number(now.year) + QString::number(now.month).rightJustified(2, u'0') +
         QString::number(now.day).rightJustified(2, u'0') +
         QString::number(now.hour).rightJustified(2, u'0') +
         QString::number(now.minute).rightJustified(2, u'0');
}

std::string Text(const ProcessingPacket& packet, DispId id) { return packet.Text(id).toStdString(); }

}  // namespace

// Returns 0, the failure result of the entries, so that a caller can record the error and return
// in one expression. The caller reads the code and text afterwards through their own entries.
int32_t Processing::Fail(int32_t code, QString text) {
  error_code_ = code;
  error_text_ = std::move(text);
  return 0;
}

CallResult Processing::DoInvoke(DispId id, InvokeKind kind, Args args) {
  if (kind != InvokeKind::kCall) return CallResult::Refused(hr::kMemberNotFound);
  // A wrong argument count breaks out of the switch to the refusal at its end, before the call is
  // noted or any state changes.
  const auto expect = [&](size_t count) { return args.size() == count; };
  switch (id) {
    case kInitialise: {
      if (!expect(0)) break;
      Note(u"initialise");
      error_code_ = 0;
      // This fault stays in force until it is taken out of the file.
      if (LoadWorld()["faults"].value("fail_initialise", false)) return Variant(Fail(2, u"Нет лицензии"_s));
      initialised_ = true;
      return Variant(1);
    }
    case kFinish:
      if (!expect(0)) break;
      Note(u"finish");
      // Drops the whole chain, so after a new initialise each connection has to be made again.
      initialised_ = authorisation_ = control_ = serial_ = pad_open_ = false;
      return {};
    case kConnectAuthorisation:
      if (!expect(3)) break;
      Note(u"connect " + args[0].ToText() + u":" + args[1].ToText());
      if (!initialised_) return Variant(Fail(3, u"Объект не инициализирован"_s));
      // No connection is opened: an empty first argument or a second one that is not a positive
      // number plays the unreachable bank.
      if (args[0].ToText().isEmpty() || args[1].ToInt() <= 0)
        return Variant(Fail(4, u"Нет связи с банком"_s));
      authorisation_ = true;
      return Variant(1);
    case kConnectControl:
      if (!expect(3)) break;
      Note(u"control " + args[0].ToText() + u":" + args[1].ToText());
      // Each step copies the flag of the one before it, here and in the next two entries, so a
      // call out of order fails and also clears its own flag.
      control_ = initialised_;
      return Variant(control_ ? 1 : Fail(3, u"Объект не инициализирован"_s));
    case kSetSerialLine:
      if (!expect(6)) break;
      Note(u"serial COM" + args[0].ToText() + u" " + args[1].ToText() + u" flow " + args[5].ToText());
      serial_ = control_;
      return Variant(serial_ ? 1 : Fail(6, u"Нет канала управления"_s));
    case kOpenPad:
      if (!expect(0)) break;
      Note(u"open pad");
      pad_open_ = serial_;
      return Variant(pad_open_ ? 1 : Fail(7, u"PIN-пад не подключён"_s));
    case kClosePad:
      if (!expect(0)) break;
      Note(u"close pad");
      pad_open_ = false;
      return Variant(1);
    case kExchange:
      if (!expect(3)) break;
      return Variant(RunExchange(args));
    // Reading the error is not noted and leaves it in place, so it can be read repeatedly.
    case kErrorText: return Variant(error_text_);
    case kErrorCode: return Variant(error_code_);
    default: return CallResult::Refused(hr::kMemberNotFound);
  }
  return CallResult::Refused(hr::kBadParamCount);
}

// The return value tells whether the bank answered, not whether it approved. A decline returns 1
// with kResult 0 and a message in the answer; 0 means that the exchange failed and the error
// entries say why.
int32_t Processing::RunExchange(Args args) {
  const auto request = std::dynamic_pointer_cast<ProcessingPacket>(args[0].ToObject());
  const auto answer = std::dynamic_pointer_cast<ProcessingPacket>(args[1].ToObject());
  // The casts give null for an object of another class. One packet in both roles is refused
  // because writing the answer would overwrite the request.
  if (!request || !answer || request == answer) return Fail(20, u"Неверные пакеты"_s);
  error_code_ = 0;
  error_text_.clear();
  if (!initialised_ || !authorisation_) return Fail(3, u"Нет соединения с банком"_s);
  Json world = LoadWorld();
  // A copy, since "error" is erased from the world below and still read from here afterwards.
  const Json faults = world["faults"];
  const int32_t operation = request->Integer(kOperation);
  const int32_t entry_mode = request->Integer(kEntryMode);
  Json noted{{"operation", operation},
             {"amount", Text(*request, kAmount)},
             {"original", Text(*request, kOriginalAmount)},
             {"auth_code", Text(*request, kAuthCode)},
             {"rrn", Text(*request, kRrn)},
             {"card", Text(*request, kEnteredCard)},
             {"time", Text(*request, kRequestTime)},
             {"check", Text(*request, kCheckNumber)},
             {"entry_mode", entry_mode},
             {"terminal", Text(*request, kTerminalId)},
             {"currency", Text(*request, kCurrency)}};
  // Noted before its contents are checked, so the file also shows requests that are declined or
  // fail.
  world["requests"].push_back(noted);
  // Returns from here on must go through this, or the noted request and the changes to the batch
  // are not saved.
  const auto finish = [&](int32_t result) {
    SaveWorld(world);
    return result;
  };
  // Works once: the erased fault is saved, and the next exchange runs normally. The answer packet
  // is left untouched.
  if (faults.contains("error")) {
    world["faults"].erase("error");
    Fail(faults["error"]["code"], QString::fromStdString(faults["error"]["text"]));
    return finish(0);
  }
  // The answer starts as not approved; only a completed operation sets the result to 1.
  answer->Put(kResult, Variant(0));
  answer->Put(kOperation, Variant(operation));
  answer->Put(kLocalTime, Variant(LocalTime()));
  const auto decline = [&](const QString& message) {
    answer->Put(kMessage, Variant(message));
    return finish(1);
  };
  // Compared as text, so "1" does not match "00000001".
  if (noted["terminal"] != world["terminal"]) return decline(u"Неизвестный терминал"_s);
  if (noted["currency"] != "810") return decline(u"Неверная валюта"_s);
  if (noted["time"].get<std::string>().size() != 14) return decline(u"Неверное время запроса"_s);
  // A missing pad is a failure of the exchange with an error code, not a decline by the bank.
  if (entry_mode == 3 && !pad_open_) return finish(Fail(7, u"PIN-пад не подключён"_s));

  if (operation == kCloseDay) {
    // With purchases of 1000 and 500, the second cancelled, the day has 1000 in purchases, 500 in
    // cancels and 3 operations, since that count takes in every entry of the batch.
    Json day{{"purchases", 0}, {"cancels", 0}, {"refunds", 0}, {"operations", world["batch"].size()}};
    for (const Json& done : world["batch"]) {
      // A purchase that was cancelled counts only as its cancel.
      if (done.value("cancelled", false)) continue;
      const char* kind = done["operation"] == kPurchase ? "purchases"
                         : done["operation"] == kRefund ? "refunds"
                                                        : "cancels";
      day[kind] = day[kind].get<int64_t>() + done["amount"].get<int64_t>();
    }
    world["closed_days"].push_back(day);
    // Purchases of a closed day can no longer be found by a cancel.
    world["batch"] = Json::array();
    answer->Put(kResult, Variant(1));
    return finish(1);
  }

  bool ok = false;
  const int64_t amount = request->Text(kAmount).toLongLong(&ok);
  // Entry mode 2 takes the card from the request; other modes take the one configured as lying on
  // the pad.
  std::string card =
      entry_mode == 2 ? noted["card"].get<std::string>() : faults.value("card_on_pad", "4000000000000002");
  // Keeps what stands before the first separator: "4000000000000002=2512" becomes
  // "4000000000000002". Without a separator the text stays whole.
  card = card.substr(0, card.find_first_of("=D"));
  Json* original = nullptr;
  if (operation == kCancel || operation == kCancelLast) {
    Json& batch = world["batch"];
    for (Json& done : batch) {
      // A cancel must match both the authorisation code and the RRN. Cancelling the last operation
      // looks at the newest entry alone: if that is a refund, a cancel or an already cancelled
      // purchase, it is declined and no older purchase is tried.
      const bool named = operation == kCancel
                             ? done["auth_code"] == noted["auth_code"] && done["rrn"] == noted["rrn"]
                             : &done == &batch.back();
      if (named && done["operation"] == kPurchase && !done.value("cancelled", false)) original = &done;
    }
    if (!original) return decline(u"Операция не найдена"_s);
    // Compared as text: for a purchase of 1000 the request must say "1000", and "01000" is
    // declined.
    if (std::to_string((*original)["amount"].get<int64_t>()) != noted["original"])
      return decline(u"Неверная сумма"_s);
    // This operation needs no amount or card in the request; both come from the purchase found.
    if (operation == kCancelLast) {
      ok = true;
      card = (*original)["card"];
    }
  } else if (operation != kPurchase && operation != kRefund) {
    return decline(u"Операция не поддерживается"_s);
  }
  if (operation != kCancelLast && (!ok || amount <= 0)) return decline(u"Неверная сумма"_s);
  if (card.size() < 12) return decline(u"Неверная карта"_s);
  // Unlike "error", this fault is not erased and declines each request that gets this far. No
  // number is used up by it.
  if (faults.contains("decline")) return decline(QString::fromStdString(faults["decline"]));

  // Close of day does not reset the counter. The first approval gets authorisation code "200001"
  // and RRN "000000000001".
  const int64_t number = world["counter"].get<int64_t>() + 1;
  world["counter"] = number;
  const std::string auth = Digits(200000 + number, 6),
                    rrn = faults.value("no_rrn", false) ? "" : Digits(number, 12);
  const int64_t booked = operation == kCancelLast ? (*original)["amount"].get<int64_t>() : amount;
  // Must come before the push: adding to the batch may move its elements and leave `original`
  // dangling.
  if (original) (*original)["cancelled"] = true;
  // Both forms of cancel are stored under one code, so the batch does not show which was asked
  // for.
  world["batch"].push_back({{"operation", operation == kCancelLast ? kCancel : operation},
                            {"amount", booked},
                            {"card", card},
                            {"auth_code", auth},
                            {"rrn", rrn}});
  answer->Put(kResult, Variant(1));
  answer->Put(kAmount, Variant(QString::number(booked)));
  answer->Put(kCard, Variant(QString::fromStdString(card)));
  answer->Put(kAuthCode, Variant(QString::fromStdString(auth)));
  answer->Put(kRrn, Variant(QString::fromStdString(rrn)));
  answer->Put(kPinFlag, Variant(faults.value("pin", 0)));
  // Fields in the form tag^^value~, one after another; approval number 1 ends the text with
  // "0x9F26^^0000000000000001~".
  answer->Put(kBankReceipt,
              Variant(u"0xDD^^" + QString::fromStdString(faults.value("holder", "IVANOV/IVAN")) + u"~0xDE^^" +
                      QString::fromStdString(faults.value("card_name", "VISA")) + u"~0x9F26^^" +
                      QString::fromStdString(Digits(number, 16)) + u"~"));
  return finish(1);
}

}  // namespace tillon::stand
