// A payment client. Its world, JSON in the state folder ("stands/<library>.json"), holds:
//   "cards": {"<number>": {"balance": <kopecks>, "name": "...", "discount": <percent>}}
//   "init_error": {"code": 7, "message": "..."}: Init fails so
//   "calls": every member called, with the argument as the client got it
//   "payments": the payments held, each with its RRN and what is left of its amount; a return
//               must name one of them and takes back no more than is left
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace {

using Json = nlohmann::ordered_json;

// Thrown where the client fails with an exception and not with a result code;
// ProcessingClientInvoke turns it into return value 1 with this text as the answer.
struct Raised {
  std::string text;
};

// CLIENT_NAME must be defined by the build as a string literal; libraries built with different
// names keep separate worlds.
QString WorldPath() { return tillon::StateFolder() + QStringLiteral("/stands/" CLIENT_NAME ".json"); }

// With no file yet the world starts empty. The lists and cards are filled in here, so later code
// can index them unchecked. A file that is not valid JSON makes the parse throw, and the call ends
// as a System.Exception.
Json LoadWorld() {
  Json world = Json::object();
  if (const auto file = tillon::TryReadFile(WorldPath())) world = Json::parse(file->toStdString());
  for (const char* list : {"calls", "payments"}) {
    if (!world.contains(list)) world[list] = Json::array();
  }
  if (!world.contains("cards")) world["cards"] = Json::object();
  return world;
}

void SaveWorld(const Json& world) {
  tillon::MakeFolders(tillon::StateFolder() + QStringLiteral("/stands"));
  tillon::ReplaceFile(WorldPath(), QByteArray::fromStdString(world.dump(1)));
}

const std::set<std::string> kPayMembers = {"Amount",
                                           "AuthCode",
                                           "BonusAmount",
                                           "CardInputType",
                                           "CardNumber",
                                           "CheckNumber",
                                           "ComissionAmount",
                                           "DiscountAmount",
                                           "DisplayMessage",
                                           "KKMNumber",
                                           "MustCommit",
                                           "RRN",
                                           "StringForBuy",
                                           "StringForPrint",
                                           "CashierCode",
                                           "CashierName",
                                           "Error",
                                           "ErrorMsg",
                                           "Goods"};
const std::set<std::string> kCardMembers = {
    "Balance",       "CheckCount",       "CheckSum",       "CardNumber",   "ErrorCode",
    "ErrorMessage",  "StringForPrint",   "DisplayMessage", "Discount",     "CardInputType",
    "AltCardNumber", "AltCardInputType", "ClientName",     "ClientBirhday"};

// Only surplus names are an error: the first one unknown to the type throws, while members left
// out are accepted and read as defaults.
void CheckMembers(const Json& argument, const std::set<std::string>& known, const char* type) {
  for (const auto& [name, value] : argument.items()) {
    if (!known.contains(name))
      throw Raised{std::string("System.MissingMemberException: ") + type + "." + name};
  }
}

// A missing member or one of another type reads as an empty text. The contains test must come
// first, since indexing a const object by an absent key is undefined.
std::string Text(const Json& record, const char* member) {
  return record.contains(member) && record[member].is_string() ? record[member].get<std::string>() : "";
}
// A missing or non-numeric member reads as 0; a fraction is cut, so 12.7 gives 12.
int64_t Number(const Json& record, const char* member) {
  return record.contains(member) && record[member].is_number() ? record[member].get<int64_t>() : 0;
}

// Kopecks as a sum with a point: 12305 gives "123.05", the zero being put in when fewer than ten
// kopecks remain.
std::string Amount(int64_t kopecks) {
  std::ostringstream out;
  out << kopecks / 100 << '.' << (kopecks % 100 < 10 ? "0" : "") << kopecks % 100;
  return out.str();
}

// The payment held under `rrn`, or null.
Json* Held(Json& world, const std::string& rrn) {
  // The pointer goes into the array inside `world` and is good only until a payment is added or
  // erased.
  for (Json& payment : world["payments"])
    if (payment["rrn"] == rrn) return &payment;
  return nullptr;
}

// Only the initialised flag lives in memory. Cards, payments and the counter are read from the
// file at each call, so a change made to the file between two calls takes effect at the next one.
class Client {
 public:
  // The answer is written into `argument` itself. The call is therefore recorded and saved first:
  // the file shows the argument as it came, and also holds calls that throw later. The save at the
  // end stores what the member changed; Init and ShowProperties change nothing in the world and
  // return before it.
  int32_t Invoke(const std::string& member, Json& argument) {
    Json world = LoadWorld();
    world["calls"].push_back({{"member", member}, {"argument", argument}});
    SaveWorld(world);
    if (member == "Init") return Init(world, argument);
    if (member == "ShowProperties") return world.value("properties", false) ? 1 : 0;
    // The members below need a successful Init, and Done takes it back, so a call after Done
    // throws here.
    if (!initialised_) throw Raised{"System.InvalidOperationException: the client is not initialised"};
    int32_t result = 0;
    if (member == "Done") {
      initialised_ = false;
      result = 1;
    } else if (member == "GetDiscountCardInfo") {
      CheckMembers(argument, kCardMembers, "DiscountCardInfo");
      result = CardInfo(world, argument);
    } else if (member == "CloseDay") {
      CheckMembers(argument, kPayMembers, "PayInfo");
      // The day's total counts what is left of each payment: one of 1000 with 300 returned adds
      // 700. Emptying the list afterwards means that these payments can no longer be returned.
      int64_t total = 0;
      for (const Json& payment : world["payments"]) total += payment["amount"].get<int64_t>();
      argument["StringForPrint"] = "Итог дня: " + Amount(total);
      world["closed"] = world.value("closed", 0) + 1;
      world["payments"] = Json::array();
      result = 1;
    } else if (member == "Pay" || member == "PrePay" || member == "GetMaxPayAmountOnCheck" ||
               member == "CorrectDiscountCard") {
      CheckMembers(argument, kPayMembers, "PayInfo");
      result = PayLike(world, member, argument);
    } else {
      throw Raised{"System.MissingMethodException: IProcessingClient." + member};
    }
    SaveWorld(world);
    return result;
  }

 private:
  int32_t Init(Json& world, Json& info) {
    if (world.contains("init_error")) {
      info["Code"] = world["init_error"]["code"];
      info["Message"] = world["init_error"]["message"];
      return 0;
    }
    initialised_ = true;
    info["Code"] = 0;
    return 1;
  }

  // Fills the error members of PayInfo. CardInfo sets its own, because DiscountCardInfo names them
  // differently.
  static int32_t Refuse(Json& info, int32_t code, const std::string& text) {
    info["Error"] = code;
    info["ErrorMsg"] = text;
    return 0;
  }

  int32_t CardInfo(Json& world, Json& info) {
    const std::string card = Text(info, "CardNumber");
    if (!world["cards"].contains(card)) {
      info["ErrorCode"] = 3;
      info["ErrorMessage"] = "Карта не найдена";
      return 0;
    }
    const Json& holder = world["cards"][card];
    info["Balance"] = holder.value("balance", 0);
    info["Discount"] = holder.value("discount", 0);
    info["ClientName"] = holder.value("name", "");
    info["DisplayMessage"] = "Баланс: " + Amount(holder.value("balance", 0));
    info["StringForPrint"] = "";
    return 1;
  }

  // Serves four members. An unknown card is refused for all of them; then the other three each
  // return from their own branch, and what runs past those branches is Pay.
  int32_t PayLike(Json& world, const std::string& member, Json& info) {
    const std::string card = Text(info, "CardNumber");
    const int64_t amount = Number(info, "Amount");
    if (!world["cards"].contains(card)) return Refuse(info, 3, "Карта не найдена");
    Json& holder = world["cards"][card];
    const int64_t balance = holder.value("balance", 0);
    // For a sale the answer is the smaller of the balance and the goods' MaxBonus sum: balance
    // 5000 with goods of 2000 and 1000 gives 3000. Without goods the limit is 0.
    if (member == "GetMaxPayAmountOnCheck") {
      int64_t limit = 0;
      for (const Json& good : info.value("Goods", Json::array())) limit += Number(good, "MaxBonus");
      if (amount >= 0) {
        info["Amount"] = std::min(balance, limit);
        return 1;
      }
      // A return gives back no more of the sold payment than is left of it, nor more than its
      // goods took, nor more than the return: a negative amount, as the return's.
      const Json* sold = Held(world, Text(info, "RRN"));
      if (!sold) return Refuse(info, 6, "Платёж для возврата не найден");
      // With 800 left of the payment, a goods limit of 500 and a return of -600, the answer is
      // -500.
      info["Amount"] = -std::min({(*sold)["amount"].get<int64_t>(), limit, -amount});
      return 1;
    }
    if (member == "CorrectDiscountCard") {
      // Five percent in whole kopecks, cut towards zero: 1999 gives 99. A negative amount takes
      // the bonus off the balance again.
      info["BonusAmount"] = amount * 5 / 100;
      holder["balance"] = balance + amount * 5 / 100;
      return 1;
    }
    // Only checks the balance and gives a text to print; the money is taken and the payment held
    // by Pay.
    if (member == "PrePay") {
      if (amount > balance) return Refuse(info, 4, "Недостаточно средств");
      info["StringForPrint"] = "Предоплата " + Amount(amount);
      return 1;
    }
    if (amount == 0) return Refuse(info, 2, "Нулевая сумма");
    if (amount < 0) {
      // A return of the whole payment or of a part of it; what is left of it may be returned later.
      Json* sold = Held(world, Text(info, "RRN"));
      // A payment that is not held and one with too little left get the same refusal, before
      // anything is changed.
      if (!sold || (*sold)["amount"].get<int64_t>() < -amount)
        return Refuse(info, 6, "Платёж для возврата не найден");
      // The amount is negative here, so subtracting it gives the money back: 1000 and -300 make
      // 1300.
      holder["balance"] = balance - amount;
      (*sold)["amount"] = (*sold)["amount"].get<int64_t>() + amount;
      Json& payments = world["payments"];
      // A fully returned payment leaves the list, so its RRN is not found again. The loop must
      // stop after the erase, which invalidates the iterator.
      for (auto payment = payments.begin(); payment != payments.end(); ++payment) {
        if ((*payment)["amount"] == 0) {
          payments.erase(payment);
          break;
        }
      }
      info["StringForPrint"] = "Возврат " + Amount(-amount);
      info["DisplayMessage"] = "";
      return 1;
    }
    if (amount > balance) return Refuse(info, 4, "Недостаточно средств");
    // The counter is kept in the world and CloseDay does not reset it, so numbers do not repeat
    // from day to day. The first payment gets "A1" and "RRN100001".
    const int64_t number = world.value("counter", 0) + 1;
    world["counter"] = number;
    const std::string rrn = "RRN" + std::to_string(100000 + number);
    holder["balance"] = balance - amount;
    world["payments"].push_back({{"rrn", rrn}, {"amount", amount}, {"card", card}});
    info["AuthCode"] = "A" + std::to_string(number);
    info["RRN"] = rrn;
    info["StringForPrint"] = "Оплата " + Amount(amount) + "\nКлиент: " + holder.value("name", "");
    info["DisplayMessage"] = "";
    info["MustCommit"] = 0;
    return 1;
  }

  bool initialised_ = false;
};

// The buffer includes the ending zero and belongs to the caller, who gives it back through
// ProcessingClientFree.
char* Copy(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// Each call returns the same object, so all holders share one initialised state, and there is
// nothing to destroy.
extern "C" __attribute__((visibility("default"))) void* ProcessingClientCreate() {
  static Client client;
  return &client;
}

// No C++ exception may cross this C boundary, so parsing the argument is inside the try as well.
// On 0 the answer is the changed argument as JSON, on 1 the exception's text. Raised is not a
// std::exception and needs its own handler.
extern "C" __attribute__((visibility("default"))) int32_t ProcessingClientInvoke(
    void* client, const char* member, const char* argument, int32_t* result, char** answer) {
  try {
    Json record = Json::parse(argument);
    *result = static_cast<Client*>(client)->Invoke(member, record);
    *answer = Copy(record.dump());
    return 0;
  } catch (const Raised& raised) {
    *answer = Copy(raised.text);
  } catch (const std::exception& error) {
    *answer = Copy(std::string("System.Exception: ") + error.what());
  }
  return 1;
}

// Pairs with the malloc in Copy; a null pointer is allowed.
extern "C" __attribute__((visibility("default"))) void ProcessingClientFree(char* answer) {
  std::free(answer);
}
