// The cashier module driven through tillhost on a shop file, as the registration form's tests see
// it: the module as "till", the object manager as "manager", the registration form as "form" and its
// check lines as "lines".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/testing/till_host.h"

namespace tillon {

// Sets the check fields of the register object `kkm` as the configuration does when it starts a
// check, its payment kinds being the rows object `pay_rows`.
inline void StartCheckFields(TillHost& host, const std::string& kkm, const std::string& pay_rows) {
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, TillHost::Json>>{{"номерчека", 0},
                                                           {"штрихкодчека", ""},
                                                           {"чекзакрыт", false},
                                                           {"текстдлябанковскойкарты", ""},
                                                           {"текстсообщениядк", ""},
                                                           {"сумма", 0},
                                                           {"суммаскидки", 0},
                                                           {"суммапредоплаты", 0},
                                                           {"суммаклиента", 0},
                                                           {"печпредстроки", 0},
                                                           {"видыоплаты", {{"object", pay_rows}}}})
    host.Set(kkm, name, value);
}

class TillForm : public ::testing::Test {
 protected:
  using Json = TillHost::Json;

  // Starts a host on the shop file `shop`, in place of the one before, if any.
  void Start(const QString& shop) {
    host_ = std::make_unique<TillHost>(QStringList{QStringLiteral("--shop"), shop});
    host_->Attach("AddIn.Tallix", "till");
    host_->Send({{"on", "1c"}, {"get", "МенеджерОбъектов"}, {"as", "manager"}});
    host_->Send({{"on", "manager"},
                 {"call", "получитьобщийобъект"},
                 {"args", {"Регистрация.Форма"}},
                 {"as", "form"}});
    host_->Send({{"on", "form"}, {"get", "составчека"}, {"as", "lines"}});
  }

  // The value of a method of the module that the test expects to go through.
  Json Till(const std::string& method, const std::vector<Json>& args) {
    return host_->Expect("till", method, args).value("value", Json());
  }
  // A column of the check's line `index`, from 0.
  Json Line(int index, const std::string& column) {
    host_->Send({{"on", "lines"}, {"call", "Получить"}, {"args", {index}}, {"as", "line"}});
    return host_->Get("line", column);
  }
  int LineCount() { return host_->Call("lines", "Количество").get<int>(); }
  Json Form(const std::string& field) { return host_->Get("form", field); }

  std::unique_ptr<TillHost> host_;
};

}  // namespace tillon
