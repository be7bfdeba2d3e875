// A 1C interface of the driver as 1C drives it, by its Russian member names through tillhost, under
// the name "kkt", against the register stand on TCP.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/testing/till_host.h"
#include "platform/io/process.h"
#include "platform/testing/testing.h"
#include "stands/register/register_stand.h"

namespace tillon {

class DriverOnStand : public ::testing::Test {
 public:
  using Json = TillHost::Json;

 protected:
  // Attaches the interface `prog_id` and points it at the stand, with the administrator's password.
  void Attach(const char* prog_id) {
    host_.Attach(prog_id, "kkt");
    Param("ConnectionType", 6);
    Param("IPAddress", "127.0.0.1");
    Param("TCPPort", stand_.ServeTcp());
    Param("Timeout", 2000);
    Param("AdminPassword", 30);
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

}  // namespace tillon
