// The stand's authorisation library. Its configuration file, read at every InitAuthLibIso, holds
// "key=value" lines:
//
//   terminal=0000000001   the only terminal id the host knows ("089" for any other)
//   decline=051           the response code of every purchase, refund and reversal
//   startup=000, close=000  the response codes of the start-up exchange and of the day close
//   init=0, send=0, receive=0  what InitAuthLibIso, SendReqIso and the last WaitResponseIso return
//                         ("init=raise": InitAuthLibIso raises)
//   polls=2               how often WaitResponseIso says "not yet" before it answers
//   silent=1              it never answers
//   pin=1                 the customer entered a PIN (entry mode "021", else "022")
//   label=VISA            the card label in element 63
//   card=...              the card held to the device, for requests without track 2
//   omit=38,11            answer elements left out, by table index
//
// The state (every request, the open batch, the closed days) is JSON in the file named by the key
// "state", else in the configuration file's path with ".state" added.
#include <QFile>
#include <array>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/export.h"
#include "platform/storage/files.h"

namespace {

using Json = nlohmann::ordered_json;

struct Config {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key, const std::string& fallback = {}) const {
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
  }
  int Number(const std::string& key, int fallback) const {
    const std::string text = Get(key);
    return text.empty() ? fallback : std::atoi(text.c_str());
  }
};

// What one loaded copy of the library holds between its calls.
struct Library {
  bool initialised = false;
  std::string config_path, state_path;
  Config config;
  bool pending = false;
  int polls_left = 0;
  std::array<std::string, 128> answer;
  std::array<bool, 128> present{};
};

Library& State() {
  static Library library;
  return library;
}

Config ReadConfig(const std::string& path) {
  Config config;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return config;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QByteArray line = raw.trimmed();
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) config.values[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
  }
  return config;
}

Json LoadWorld(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray text = file.readAll();
    if (!text.isEmpty()) return Json::parse(text.toStdString());
  }
  return Json{{"requests", Json::array()},
              {"batch", Json::array()},
              {"closed_days", Json::array()},
              {"next_number", 1},
              {"inits", 0},
              {"deinits", 0}};
}

// Replaced whole: the host keeps its state when the till that called it is killed.
void SaveWorld(const std::string& path, const Json& world) {
  try {
    tillon::ReplaceFile(QString::fromStdString(path), QByteArray::fromStdString(world.dump(1)));
  } catch (const std::exception&) {
  }
}

std::string Digits(int64_t number, size_t width) {
  std::string digits = std::to_string(number);
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

bool AllDigits(const std::string& text, size_t size) {
  return text.size() == size && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string LocalTime() {
  const tillon::DateTimeFields now = tillon::Now().Fields();
  return Digits(now.year % 100, 2) + Digits(now.month, 2) + Digits(now.day, 2) + Digits(now.hour, 2) +
         Digits(now.minute, 2) + Digits(now.second, 2);
}

// The host's judgement of one request; fills the answer's elements.
void Answer(Library& library, const std::array<std::string, 128>& request, Json& world) {
  std::array<std::string, 128>& answer = library.answer;
  answer = {};
  const Config& config = library.config;
  const std::string type = request[0], code = request[2];
  answer[0] = type == "0400" ? "0410" : type == "0200" ? "0210" : "0810";
  answer[2] = code;
  answer[3] = request[3];
  answer[10] = request[10];
  answer[11] = LocalTime();
  answer[40] = request[40];
  Json entry{{"type", type}, {"code", code}, {"stan", request[10]}, {"terminal", request[40]}};
  Json elements = Json::object();
  for (size_t i = 0; i < request.size(); ++i) {
    if (!request[i].empty()) elements[std::to_string(i)] = request[i];
  }
  entry["elements"] = elements;
  const auto respond = [&](const std::string& response) {
    answer[38] = response;
    entry["response"] = response;
    world["requests"].push_back(entry);
  };
  if (request[40] != config.Get("terminal", "0000000001")) return respond("089");
  if (!AllDigits(request[10], 6)) return respond("030");
  if (type == "0800") {
    if (code == "911000") return respond(config.Get("startup", "000"));
    if (code != "912000") return respond("012");
    const std::string response = config.Get("close", "000");
    if (response == "000") {
      Json day{{"purchases", 0}, {"reversals", 0}, {"refunds", 0}, {"operations", world["batch"].size()}};
      for (const Json& operation : world["batch"]) {
        const std::string kind = operation["kind"];
        if (kind == "purchase" && !operation.value("reversed", false))
          day["purchases"] = day["purchases"].get<int64_t>() + operation["amount"].get<int64_t>();
        if (kind == "reversal")
          day["reversals"] = day["reversals"].get<int64_t>() + operation["amount"].get<int64_t>();
        if (kind == "refund")
          day["refunds"] = day["refunds"].get<int64_t>() + operation["amount"].get<int64_t>();
      }
      world["closed_days"].push_back(day);
      world["batch"] = Json::array();
    }
    return respond(response);
  }
  for (const Json& seen : world["batch"]) {
    if (seen["stan"] == request[10]) return respond("094");
  }
  if (!AllDigits(request[3], 12) || request[48] != "810") return respond("030");
  const int64_t amount = std::stoll(request[3]);
  entry["amount"] = amount;
  std::string track = request[34];
  if (track.empty()) track = config.Get("card");
  const std::string pan = track.substr(0, track.find_first_of("=D"));
  const std::string declined = config.Get("decline");

  Json operation{{"stan", request[10]}, {"amount", amount}, {"pan", pan}};
  Json* original = nullptr;
  if (type == "0200" && code == "000000") {
    operation["kind"] = "purchase";
  } else if ((type == "0200" && code == "020000") || (type == "0400" && code == "000000")) {
    operation["kind"] = "reversal";
    for (Json& seen : world["batch"]) {
      if (seen["kind"] == "purchase" && seen["rrn"] == request[36] && !seen.value("reversed", false))
        original = &seen;
    }
    if (!original) return respond("078");
    const int64_t bought = (*original)["amount"];
    if (code == "020000" &&
        (!AllDigits(request[29], 12) || std::stoll(request[29]) != bought || amount >= bought)) {
      return respond("030");
    }
    if (type == "0400" && amount < bought) return respond("030");
    operation["amount"] = type == "0400" ? bought : amount;
    operation["original"] = request[36];
  } else if (type == "0200" && code == "200000") {
    operation["kind"] = "refund";
  } else {
    return respond("012");
  }
  if (pan.empty() && !original) return respond("030");
  if (!declined.empty() && declined != "000") return respond(declined);

  const int64_t number = world["next_number"];
  world["next_number"] = number + 1;
  const std::string rrn = Digits(number, 12), auth = Digits(100000 + number, 6);
  const std::string card = original ? (*original)["pan"].get<std::string>() : pan;
  if (original && code == "020000") {
    (*original)["amount"] = (*original)["amount"].get<int64_t>() - amount;
  } else if (original) {
    (*original)["reversed"] = true;
  }
  operation["rrn"] = rrn;
  operation["auth_code"] = auth;
  world["batch"].push_back(operation);
  entry["rrn"] = rrn;
  answer[1] = card;
  answer[21] = config.Number("pin", 0) ? "021" : "022";
  answer[36] = rrn;
  answer[37] = auth;
  answer[62] = "00470" + config.Get("label", "VISA");
  respond("000");
}

}  // namespace

TILLON_EXPORT int InitAuthLibIso(const char* configuration) {
  Library& library = State();
  if (!configuration || !*configuration) return 4;
  library.config_path = configuration;
  library.config = ReadConfig(library.config_path);
  library.state_path = library.config.Get("state", library.config_path + ".state");
  // A library that fails the hard way: what its real twin would do on a broken configuration.
  if (library.config.Get("init") == "raise") throw std::runtime_error("broken configuration");
  const int result = library.config.Number("init", 0);
  Json world = LoadWorld(library.state_path);
  world["inits"] = world["inits"].get<int>() + 1;
  SaveWorld(library.state_path, world);
  library.initialised = result != 3 && result != 4;
  library.pending = false;
  return result;
}

TILLON_EXPORT int DeInitAuthLibIso() {
  Library& library = State();
  if (!library.initialised) return 1;
  library.initialised = false;
  Json world = LoadWorld(library.state_path);
  world["deinits"] = world["deinits"].get<int>() + 1;
  SaveWorld(library.state_path, world);
  return 0;
}

TILLON_EXPORT int GetExtCodeAuthLibIso() { return 0; }

TILLON_EXPORT int SendReqIso(char** table) {
  Library& library = State();
  if (!library.initialised || library.pending || !table) return 2;
  const int refused = library.config.Number("send", 0);
  if (refused != 0) return refused;
  std::array<std::string, 128> request;
  for (size_t i = 0; i < request.size(); ++i) request[i] = table[i] ? table[i] : "";
  try {
    Json world = LoadWorld(library.state_path);
    Answer(library, request, world);
    SaveWorld(library.state_path, world);
  } catch (const std::exception&) {
    return 2;  // nothing leaves a C library's entry point
  }
  library.present.fill(true);
  std::string omitted = library.config.Get("omit");
  for (size_t at = 0; !omitted.empty();) {
    at = omitted.find(',');
    library.present[std::atoi(omitted.substr(0, at).c_str()) % 128] = false;
    omitted = at == std::string::npos ? std::string() : omitted.substr(at + 1);
  }
  library.pending = true;
  library.polls_left = library.config.Number("polls", 2);
  return 0;
}

TILLON_EXPORT int WaitResponseIso(char*** answer) {
  Library& library = State();
  if (!library.initialised || !library.pending || !answer) return 5;
  if (library.config.Number("silent", 0) || library.polls_left-- > 0) return 7;
  library.pending = false;
  const int status = library.config.Number("receive", 0);
  if (status != 0) return status;
  // The table block is the caller's to free; the texts stay the library's until the next request.
  auto** table = static_cast<char**>(std::calloc(128, sizeof(char*)));  // NOLINT(cppcoreguidelines-no-malloc)
  for (size_t i = 0; i < 128; ++i) {
    if (library.present[i] && !library.answer[i].empty()) table[i] = library.answer[i].data();
  }
  *answer = table;
  return 0;
}
