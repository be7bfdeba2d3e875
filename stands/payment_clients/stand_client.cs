// A payment client. Its world, JSON in the state folder ("stands/<assembly>.json"), holds:
//   "cards": {"<number>": {"balance": <kopecks>, "name": "...", "discount": <percent>}}
//   "init_error": {"code": 7, "message": "..."}: Init fails so
//   "properties": what ShowProperties answers
//   "calls": every member called, with its record as the client got it
//   "payments": the payments held, each with its RRN, its card and what is left of its amount; a
//               return must name one of them, go to its card and take back no more than is left
//   "day": what the payments and returns of the open day come to; "closed": the days closed. A
//               closed day's payments stay held, as a sale may be returned on a later day
// It refuses every member but Init and ShowProperties while it is not initialised.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using ProcessingClient;

namespace PaymentClientStand {

public abstract class StandClient : IProcessingClient {
  readonly string name;
  bool initialised;

  protected StandClient(string name) { this.name = name; }

  static string StateFolder() {
    string home = Environment.GetEnvironmentVariable("TILLON_HOME");
    if (!string.IsNullOrEmpty(home)) return home;
    string state = Environment.GetEnvironmentVariable("XDG_STATE_HOME");
    if (string.IsNullOrEmpty(state) || !Path.IsPathRooted(state))
      state = Path.Combine(Environment.GetEnvironmentVariable("HOME") ?? "/", ".local/state");
    return Path.Combine(state, "tillon");
  }

  string WorldPath() { return Path.Combine(StateFolder(), "stands", name + ".json"); }

  JsonObject LoadWorld() {
    var world = File.Exists(WorldPath()) ? (JsonObject)Json.Parse(File.ReadAllText(WorldPath())) : new JsonObject();
    foreach (var list in new[] { "calls", "payments" })
      if (!world.Has(list)) world[list] = new List<object>();
    if (!world.Has("cards")) world["cards"] = new JsonObject();
    return world;
  }

  void SaveWorld(JsonObject world) {
    Directory.CreateDirectory(Path.GetDirectoryName(WorldPath()));
    File.WriteAllText(WorldPath(), Json.Write(world), new UTF8Encoding(false));
  }

  static object FileTime(DateTime time) { return time < DateTime.FromFileTime(0) ? null : (object)time.ToFileTime(); }

  static JsonObject Record(PayInfo info) {
    var goods = new List<object>();
    foreach (GoodItem item in info.Goods)
      goods.Add(new JsonObject { { "Name", item.Name }, { "MaxBonus", item.MaxBonus } });
    return new JsonObject {
      { "Amount", info.Amount }, { "AuthCode", info.AuthCode }, { "BonusAmount", info.BonusAmount },
      { "CardInputType", info.CardInputType }, { "CardNumber", info.CardNumber },
      { "CheckNumber", info.CheckNumber }, { "ComissionAmount", info.ComissionAmount },
      { "DiscountAmount", info.DiscountAmount }, { "DisplayMessage", info.DisplayMessage },
      { "KKMNumber", info.KKMNumber }, { "MustCommit", info.MustCommit }, { "RRN", info.RRN },
      { "StringForBuy", info.StringForBuy }, { "StringForPrint", info.StringForPrint },
      { "CashierCode", info.CashierCode }, { "CashierName", info.CashierName }, { "Error", info.Error },
      { "ErrorMsg", info.ErrorMsg }, { "Goods", goods } };
  }

  static JsonObject Record(DiscountCardInfo info) {
    return new JsonObject {
      { "Balance", info.Balance }, { "CheckCount", info.CheckCount }, { "CheckSum", info.CheckSum },
      { "CardNumber", info.CardNumber }, { "ErrorCode", info.ErrorCode }, { "ErrorMessage", info.ErrorMessage },
      { "StringForPrint", info.StringForPrint }, { "DisplayMessage", info.DisplayMessage },
      { "Discount", info.Discount }, { "CardInputType", info.CardInputType },
      { "AltCardNumber", info.AltCardNumber }, { "AltCardInputType", info.AltCardInputType },
      { "ClientName", info.ClientName }, { "ClientBirhday", FileTime(info.ClientBirhday) } };
  }

  static JsonObject Record(InitErrorInfo info) {
    return new JsonObject { { "Code", info.Code }, { "Message", info.Message } };
  }

  // Notes the call in the world, and refuses it before Init.
  JsonObject Called(string member, JsonObject record, bool before_init = false) {
    var world = LoadWorld();
    ((List<object>)world["calls"]).Add(new JsonObject { { "member", member }, { "argument", record } });
    SaveWorld(world);
    if (!before_init && !initialised) throw new InvalidOperationException("the client is not initialised");
    return world;
  }

  static long Number(object value) { return value == null ? 0 : Convert.ToInt64(value); }

  static string Amount(long kopecks) {
    return (kopecks / 100).ToString() + "." + (kopecks % 100).ToString("00");
  }

  static ProcessingClientMethodResult Refuse(PayInfo info, int code, string text) {
    info.Error = code;
    info.ErrorMsg = text;
    return ProcessingClientMethodResult.Failed;
  }

  static JsonObject Card(JsonObject world, string number) {
    var cards = (JsonObject)world["cards"];
    return number != null && cards.Has(number) ? (JsonObject)cards[number] : null;
  }

  // The payment held under `rrn`, when it was paid with the card `card`: a return goes back only to
  // the card that paid.
  static JsonObject Held(JsonObject world, string rrn, string card) {
    foreach (JsonObject payment in (List<object>)world["payments"])
      if ((string)payment["rrn"] == rrn) return (string)payment["card"] == card ? payment : null;
    return null;
  }

  public ProcessingClientMethodResult Init(InitErrorInfo info) {
    var world = Called("Init", Record(info), true);
    var failure = world["init_error"] as JsonObject;
    if (failure != null) {
      info.Code = (int)Number(failure["code"]);
      info.Message = (string)failure["message"];
      return ProcessingClientMethodResult.Failed;
    }
    initialised = true;
    info.Code = 0;
    return ProcessingClientMethodResult.Success;
  }

  public ProcessingClientMethodResult Done() {
    Called("Done", new JsonObject());
    initialised = false;
    return ProcessingClientMethodResult.Success;
  }

  public bool ShowProperties() {
    var world = Called("ShowProperties", new JsonObject(), true);
    return world["properties"] is bool && (bool)world["properties"];
  }

  public ProcessingClientMethodResult GetDiscountCardInfo(DiscountCardInfo info) {
    var world = Called("GetDiscountCardInfo", Record(info));
    var holder = Card(world, info.CardNumber);
    if (holder == null) {
      info.ErrorCode = 3;
      info.ErrorMessage = "Карта не найдена";
      return ProcessingClientMethodResult.Failed;
    }
    info.Balance = (int)Number(holder["balance"]);
    info.Discount = (int)Number(holder["discount"]);
    info.ClientName = (string)holder["name"] ?? "";
    info.DisplayMessage = "Баланс: " + Amount(info.Balance);
    info.StringForPrint = "";
    return ProcessingClientMethodResult.Success;
  }

  public ProcessingClientMethodResult CloseDay(PayInfo info) {
    var world = Called("CloseDay", Record(info));
    info.StringForPrint = "Итог дня: " + Amount(Number(world["day"]));
    world["closed"] = Number(world["closed"]) + 1;
    world["day"] = 0;
    SaveWorld(world);
    return ProcessingClientMethodResult.Success;
  }

  public ProcessingClientMethodResult GetMaxPayAmountOnCheck(PayInfo info) {
    var world = Called("GetMaxPayAmountOnCheck", Record(info));
    var holder = Card(world, info.CardNumber);
    if (holder == null) return Refuse(info, 3, "Карта не найдена");
    long limit = 0;
    foreach (GoodItem item in info.Goods) limit += item.MaxBonus;
    if (info.Amount >= 0) {
      info.Amount = (int)Math.Min(Number(holder["balance"]), limit);
      return ProcessingClientMethodResult.Success;
    }
    // A return gives back no more of the sold payment than is left of it, nor more than its goods
    // took, nor more than the return: a negative amount, as the return's.
    var sold = Held(world, info.RRN, info.CardNumber);
    if (sold == null) return Refuse(info, 6, "Платёж для возврата не найден");
    info.Amount = (int)-Math.Min(Math.Min(Number(sold["amount"]), limit), -(long)info.Amount);
    return ProcessingClientMethodResult.Success;
  }

  public ProcessingClientMethodResult CorrectDiscountCard(PayInfo info) {
    var world = Called("CorrectDiscountCard", Record(info));
    var holder = Card(world, info.CardNumber);
    if (holder == null) return Refuse(info, 3, "Карта не найдена");
    info.BonusAmount = info.Amount * 5 / 100;
    holder["balance"] = Number(holder["balance"]) + info.BonusAmount;
    SaveWorld(world);
    return ProcessingClientMethodResult.Success;
  }

  public ProcessingClientMethodResult PrePay(PayInfo info) {
    var world = Called("PrePay", Record(info));
    var holder = Card(world, info.CardNumber);
    if (holder == null) return Refuse(info, 3, "Карта не найдена");
    if (info.Amount > Number(holder["balance"])) return Refuse(info, 4, "Недостаточно средств");
    info.StringForPrint = "Предоплата " + Amount(info.Amount);
    return ProcessingClientMethodResult.Success;
  }

  public ProcessingClientMethodResult Pay(PayInfo info) {
    var world = Called("Pay", Record(info));
    var holder = Card(world, info.CardNumber);
    if (holder == null) return Refuse(info, 3, "Карта не найдена");
    long balance = Number(holder["balance"]);
    long amount = info.Amount;
    if (amount == 0) return Refuse(info, 2, "Нулевая сумма");
    if (amount < 0) {
      // A return of the whole payment or of a part of it; what is left of it may be returned later.
      var sold = Held(world, info.RRN, info.CardNumber);
      if (sold == null || Number(sold["amount"]) < -amount) return Refuse(info, 6, "Платёж для возврата не найден");
      holder["balance"] = balance - amount;
      sold["amount"] = Number(sold["amount"]) + amount;
      if (Number(sold["amount"]) == 0) ((List<object>)world["payments"]).Remove(sold);
      world["day"] = Number(world["day"]) + amount;
      SaveWorld(world);
      info.StringForPrint = "Возврат " + Amount(-amount);
      info.DisplayMessage = "";
      return ProcessingClientMethodResult.Success;
    }
    if (amount > balance) return Refuse(info, 4, "Недостаточно средств");
    long number = Number(world["counter"]) + 1;
    world["counter"] = number;
    string rrn = "RRN" + (100000 + number);
    holder["balance"] = balance - amount;
    world["day"] = Number(world["day"]) + amount;
    ((List<object>)world["payments"]).Add(new JsonObject { { "rrn", rrn }, { "amount", amount }, { "card", info.CardNumber } });
    SaveWorld(world);
    info.AuthCode = "A" + number;
    info.RRN = rrn;
    info.StringForPrint = "Оплата " + Amount(amount) + "\nКлиент: " + ((string)holder["name"] ?? "");
    info.DisplayMessage = "";
    info.MustCommit = 0;
    return ProcessingClientMethodResult.Success;
  }
}

}
