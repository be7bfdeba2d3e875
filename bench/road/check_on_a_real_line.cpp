// The cashier's road of ./run (the 1C stand, the cashier's component, the payment manager and its
// card module, the driver's 1C class) against a register stand on a real line: 115200 baud, and
// 20 ms over each command. A check, from its first scanned goods to its closing, is timed against
// the stand's own time for the commands that it sent (their bytes at the line's speed and the
// register's time over each, summed): what the till adds must be a small part of what the line
// and the register take in any case. The commands of the check are counted by code.
#include <nlohmann/json.hpp>

#include "bench/figure.h"
#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/storage/files.h"
#include "stands/register/register_stand.h"

namespace tillon::bench {
namespace {

constexpr int kRuns = 3;
constexpr int kComNumber = 2;

std::map<uint16_t, int> Difference(const std::map<uint16_t, int>& after,
                                   const std::map<uint16_t, int>& before) {
  std::map<uint16_t, int> sent;
  for (const auto& [code, count] : after) {
    const auto was = before.find(code);
    if (const int more = count - (was == before.end() ? 0 : was->second); more > 0) sent[code] = more;
  }
  return sent;
}

// The till's folder as ./run makes it: the payment manager's settings and the card module.
QString MakeTill() {
  const QString till = TestPath(u"till"_s);
  MakeFolders(till);
  ReplaceFile(till + u"/Dualpay.so"_s, ReadFile(BuildPath(u"lib/Dualpay.so"_s)));
  ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + till + u"/Dualpay.so\r\n"));
  ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(till + u"/InpasDualConnectorProperty.ini"_s, "TerminalID=;1-T1;\r\n");
  return till;
}

QString MakeShop() {
  auto shop =
      nlohmann::ordered_json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  shop["processings"]["FPrinters/Fiscal.epf"]["driver"] = {
      {"prog_id", "AddIn.Fiskora1C30"},
      {"cashier", "Иванова"},
      {"parameters",
       {{"ConnectionType", 0}, {"Port", kComNumber}, {"Timeout", 2000}, {"AdminPassword", 30}}}};
  const QString file = TestPath(u"road_shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  return file;
}

// A check's time on the line: the till's against the stand's own, and its commands.
struct Check {
  double ratio = 0;
  std::map<uint16_t, int> commands;
};

struct Run {
  Check first, next;
};

// The requests of the road's check that ring another check in the same session, by their line in
// the example: the register's pay rows and the check's own fields afresh, the card's track and
// payment row, the goods, the payments and the closing. The closing empties the payments, whose
// cash row goes first, as the shop's form holds it at the start. The register's pay rows of the
// check before would leave the card paid already, and the next check would not pay by card.
constexpr std::pair<int, int> kNextCheck[] = {{12, 27}, {32, 46}};
constexpr const char* kCard = "5100200030004000";
constexpr int64_t kCardKopecks = 10000;
constexpr const char* kCashRow[] = {
    R"({"on":"1c","call":"NewObject","args":["Структура","ВидОплаты, НомерОплатыВККМ, УчитыватьКакСкидку, )"
    R"(СхемаПрименимости, НомерБанковскойОплаты, НомерБанковскойОплатыБПО, НомерБанковскойОплатыIPS, )"
    R"(НазваниеПлатежнойСистемыВеб, Доступность, НеОткрыватьЯщик",1,1,false,{"null":true},0,0,0,"",true,false],)"
    R"("as":"cash_kind"})",
    R"({"on":"pays","call":"Добавить","as":"cash"})",
    R"({"on":"cash","set":"ВидОплаты","value":1})",
    R"({"on":"cash","set":"Сумма","value":0})",
    R"({"on":"cash","set":"СтрокаКэш","value":{"object":"cash_kind"}})",
    R"({"on":"cash","set":"СпособОплаты","value":0})",
};

// One run of the road in a state folder of its own, and one more check after its own.
Run RunRoad() {
  stand::RegisterStand line({.wire_speed = 115200, .command_ms = 20});
  line.ServePty(kComNumber);
  const QString till = MakeTill();
  TillHost host({u"--shop"_s, MakeShop()});
  const auto balance = [&] {
    const nlohmann::json request = {{"on", "desk"}, {"call", "Balance"}, {"args", {kCard}}};
    return host.SendLine(request.dump())["value"].get<int64_t>();
  };
  const auto counts = [&] {
    return line.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCounts(); });
  };
  using Clock = std::chrono::steady_clock;
  // Plays the requests; the check that they ring is timed from its first goods to its closing.
  const auto play = [&](const QByteArrayList& requests) {
    Check check;
    std::optional<int64_t> balance_before;
    Clock::time_point started;
    std::chrono::nanoseconds line_before{0};
    std::map<uint16_t, int> before;
    for (const QByteArray& request : requests) {
      if (request.isEmpty()) continue;
      if (request.contains("добавитьпозициюпоштрихкоду") && before.empty()) {
        before = counts();
        line_before = line.LineTime();
        started = Clock::now();
      }
      const TillHost::Json answer = host.SendLine(request.toStdString());
      const bool closing = request.contains("\"закрытьчек\"");
      if (answer.value("ok", false) != true || (closing && answer["value"] != true))
        throw Error(u"the road's call %1 failed: %2"_s.arg(QString::fromUtf8(request),
                                                           QString::fromStdString(answer.dump())));
      if (closing) {
        const std::chrono::nanoseconds took = Clock::now() - started;
        check.ratio =
            static_cast<double>(took.count()) / static_cast<double>((line.LineTime() - line_before).count());
        check.commands = Difference(counts(), before);
        if (!balance_before || balance() != *balance_before - kCardKopecks)
          throw Error(u"the road's check did not pay by card"_s);
      }
      if (request.contains("\"картабанка\"")) balance_before = balance();
    }
    if (check.ratio == 0) throw Error(u"the road closed no check"_s);
    return check;
  };
  const QByteArrayList requests =
      ReadFile(SourcePath(u"examples/cashier_sale.jsonl"_s)).replace("@TILL@", till.toUtf8()).split('\n');
  Run run;
  run.first = play(requests);
  QByteArrayList next;
  for (const char* request : kCashRow) next << request;
  for (const auto& [from, to] : kNextCheck) next += requests.mid(from - 1, to - from + 1);
  run.next = play(next);
  if (host.Finish() != 0) throw Error(u"the till's host ended badly"_s);
  return run;
}

// The best of the runs, each check on its own.
const Run& RoadOnARealLine() {
  static std::optional<Run> best;
  if (!best) {
    for (int attempt = 0; attempt < kRuns; ++attempt) {
      const Run run = RunRoad();
      if (!best) best = run;
      if (run.first.ratio < best->first.ratio) best->first = run.first;
      if (run.next.ratio < best->next.ratio) best->next = run.next;
    }
  }
  return *best;
}

std::string Commands(const std::map<uint16_t, int>& commands) {
  std::string text;
  for (const auto& [code, count] : commands) {
    text += (text.empty() ? "" : " ") + QByteArray::number(code, 16).rightJustified(2, '0').toStdString() +
            "=" + std::to_string(count);
  }
  return text;
}

int Total(const std::map<uint16_t, int>& commands) {
  int total = 0;
  for (const auto& [code, count] : commands) total += count;
  return total;
}

// The check of a till at work; the first check of the day is also the first to show the card
// module's wait window, whose widgets, style and fonts the module loaded when it was initialised.
TILLON_FIGURE("road.check-on-a-real-line", AtMost(1.05), "x", [] {
  Note(QByteArray::number(RoadOnARealLine().first.ratio, 'f', 3).toStdString() +
       " x for the first check of the day");
  return RoadOnARealLine().next.ratio;
});
TILLON_FIGURE("road.commands-per-check", kNoTarget, "commands", [] {
  const Run& road = RoadOnARealLine();
  Note("by code: " + Commands(road.next.commands));
  if (road.first.commands != road.next.commands) Note("the first check's: " + Commands(road.first.commands));
  return static_cast<double>(Total(road.next.commands));
});

}  // namespace
}  // namespace tillon::bench
