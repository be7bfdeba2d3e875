// A 1C interface of the driver as 1C drives it, by its Russian member names through tillhost, under
// the name "kkt", against the register stand on TCP.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/testing/till_host.h"
#include "platform/io/process.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {

// A fault of the register stand during a receipt: `error` answered at run `skip` (from 0) of
// `command`, instead of running it or, `after_work`, after running it; and what 1C is then told.
struct ReceiptFault {
  const char* where;
  uint16_t command;
  int skip;
  uint8_t error;
  bool after_work;
  bool told;  // true exactly when the receipt is in the drive
};

class DriverOnStand : public ::testing::Test {
 public:
  using Json = TillHost::Json;

 protected:
  // Attaches the interface `prog_id` and points it at the stand, with the administrator's password.
  void Attach(const char* prog_id) { Attach(host_, prog_id); }
  void Attach(TillHost& host, const char* prog_id) {
    host.Attach(prog_id, "kkt");
    for (const auto& [name, value] : std::vector<std::pair<std::string, Json>>{{"ConnectionType", 6},
                                                                               {"IPAddress", "127.0.0.1"},
                                                                               {"TCPPort", stand_.ServeTcp()},
                                                                               {"Timeout", 2000},
                                                                               {"AdminPassword", 30}}) {
      ASSERT_EQ(host.Call("kkt", "УстановитьПараметр", {name, value}), true) << name;
    }
  }
  void Param(const std::string& name, const Json& value) {
    ASSERT_EQ(host_.Call("kkt", "УстановитьПараметр", {name, value}), true);
  }
  // The call's answer and its by-reference arguments as the member left them.
  std::pair<Json, Json> Call(const std::string& member, const std::vector<Json>& args) {
    const Json answer = host_.Send({{"call", member}, {"on", "kkt"}, {"args", args}});
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    return {answer.value("value", Json()), answer.value("args", Json::array())};
  }
  std::string LastError() {
    const auto [code, args] = Call("ПолучитьОшибку", {""});
    return code.dump() + " " + args[0].get<std::string>();
  }
  // Connects and returns the device's identifier.
  std::string Open() {
    const auto [done, args] = Call("Подключить", {""});
    EXPECT_EQ(done, true) << LastError();
    return args[0].get<std::string>();
  }
  template <class Action>
  auto On(Action&& action) {
    return stand_.With([&](stand::FiscalRegister& device, stand::RegisterWire&) { return action(device); });
  }

  // Makes the receipt with `sell` (1C's call: its answer and by-reference arguments) while `fault`
  // is armed on the stand: 1C is told `fault.told`, the drive holds one receipt more exactly when it
  // is told true, and no receipt is left open. Returns the call's arguments.
  Json SellUnder(const ReceiptFault& fault, const std::function<std::pair<Json, Json>()>& sell);
  // The numbers of the non-fiscal documents that the stand printed, in order.
  std::vector<int> PrintedNumbers() {
    return On([](stand::FiscalRegister& register_) {
      std::vector<int> numbers;
      const QString title = u"Нефискальный документ №"_s;
      for (const QString& line : register_.Tape()) {
        if (line.startsWith(title)) numbers.push_back(line.mid(title.size()).toInt());
      }
      return numbers;
    });
  }
  // The number of the next non-fiscal document that the driver stored for the one register.
  static std::optional<int32_t> StoredNumber() {
    const auto counters = ReadRegistry(RegistryRoot::kCurrentUser, u"\\SOFTWARE\\KorvelT\\Fiskora\\Params1C");
    if (!counters || counters->ValueNames().size() != 1) return std::nullopt;
    return counters->Integer(counters->ValueNames().front());
  }

  // A cash-in of 10.50 on `device` goes through and adds to the register's cash.
  void ExpectACashIn(const std::string& device, const char* cashier);

  stand::RegisterStand stand_;
  TillHost host_;
};

// xmllint must take the document.
inline void ExpectWellFormed(const std::string& xml) {
  ChildProcess lint(u"xmllint"_s, {u"--noout"_s, u"-"_s});
  lint.Write(QByteArray::fromStdString(xml));
  lint.CloseInput();
  const QByteArray errors = lint.ReadAllErrors();
  EXPECT_EQ(lint.Wait(), 0) << errors.toStdString() << xml;
}

// The receipts in the fiscal drive.
inline int Receipts(const stand::FiscalRegister& device) {
  return static_cast<int>(std::count_if(device.DriveDocuments().begin(), device.DriveDocuments().end(),
                                        [](const auto& document) { return document.type == 3; }));
}

inline DriverOnStand::Json DriverOnStand::SellUnder(const ReceiptFault& fault,
                                                    const std::function<std::pair<Json, Json>()>& sell) {
  const int before = On([](stand::FiscalRegister& register_) { return Receipts(register_); });
  On([&](stand::FiscalRegister& register_) {
    if (fault.after_work) {
      register_.FailAfter(fault.command, fault.error, fault.skip);
    } else {
      register_.FailNext(fault.command, fault.error, fault.skip);
    }
    return 0;
  });
  const auto [done, out] = sell();
  EXPECT_EQ(done, fault.told) << LastError();
  const auto [receipts, open] = On([](stand::FiscalRegister& register_) {
    return std::pair{Receipts(register_), register_.ReceiptOpen()};
  });
  EXPECT_EQ(receipts - before, fault.told ? 1 : 0);
  EXPECT_FALSE(open);
  return out;
}

inline void DriverOnStand::ExpectACashIn(const std::string& device, const char* cashier) {
  const int64_t cash = On([](stand::FiscalRegister& register_) { return register_.Cash(); });
  EXPECT_EQ(Call("НапечататьЧекВнесенияВыемки", {device, cashier, 10.5}).first, true) << LastError();
  EXPECT_EQ(On([](stand::FiscalRegister& register_) { return register_.Cash(); }) - cash, 1050);
}

}  // namespace tillon
