// Kazpay as the cashier configuration meets it: through the payment manager, against two terminal
// stands, with its dialogs played as a cashier would.
#include <nlohmann/json.hpp>

#include "platform/automation/class_registry.h"
#include "platform/core/code_page.h"
#include "platform/io/http.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

// Posts `value` as JSON to the stand's control address and gives back its JSON answer. An answer
// other than 200 raises, so a test cannot go on with a stand in the wrong mode.
Json Steer(const PythonPeer& terminal, const QString& command, const Json& value = Json::object()) {
  const HttpResponse response = SendHttp({.method = "POST",
                                          .url = terminal.Url(u"/stand/" + command),
                                          .body = QByteArray::fromStdString(value.dump())});
  if (response.status != 200) throw Error(u"The stand refused " + command);
  return Json::parse(response.body.toStdString());
}

// GoogleTest builds this fixture anew for each test, so every test starts with freshly started
// stands and rewritten ini files. The stands are members and are therefore up before the
// constructor body asks first_ for its address.
class KazpayThroughManager : public testing::Test {
 protected:
  // A till folder: the manager's ini files and a copy of the module, whose own files go beside it.
  KazpayThroughManager() {
    const QString till = Till();
    MakeFolders(till);
    ReplaceFile(till + u"/Kazpay.so"_s, ReadFile(BuildPath("lib/Kazpay.so")));
    ReplaceFile(till + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Kaspi\r\nDll=" + till + u"/Kazpay.so\r\n"));
    ReplaceFile(till + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
    ReplaceFile(
        till + u"/Tendora_Settings.ini"_s,
        ToAnsi(u"[LOG]\r\nenabled=1\r\nlevel=9\r\nmethodcall=1\r\nfilename=" + till + u"/tendora.log\r\n"));
    // The module starts with a single address, that of first_. The first two tests rely on this;
    // the routing test replaces it through the settings dialog.
    ReplaceFile(ModuleDataPath(till, u"Kaspi.ini"), ToAnsi(u"[HTTP]\r\nURL=" + first_.Url() + u"\r\n"));
  }

  static QString Till() { return TestPath("till"); }

  Variant OpenManager() {
    Variant pos(CreateObject(u"Tendora.Trovin"));
    EXPECT_EQ(pos.Call(u"Init", Till()).ToInt(), 1);
    pos.Set(u"PayType", 1);
    return pos;
  }

  // Amounts are in hundredths, and a negative one is a refund: 120000 reaches the stand as
  // amount=1200. `kkm` is the register number that the routing test uses to choose a terminal.
  static int32_t Pay(Variant& pos, int32_t amount, int32_t kkm = 1) {
    pos.Set(u"Amount", amount);
    pos.Set(u"KKMNumber", kkm);
    return pos.Call(u"Pay").ToInt();
  }

  PythonPeer first_{u"stands/kaspi/kaspi_terminal.py"_s};
  PythonPeer second_{u"stands/kaspi/kaspi_terminal.py"_s};
};

TEST_F(KazpayThroughManager, CardAndQrPaymentsAndTheirRefunds) {
  Variant pos = OpenManager();
  ASSERT_EQ(Pay(pos, 250000), 1) << pos.Get(u"LastErrorMsg").ToText().toStdString();
  const QString card_rrn = pos.Get(u"RRN").ToText();
  EXPECT_EQ(pos.Get(u"AuthCode").ToText(), u"A1B2C3");
  EXPECT_TRUE(pos.Get(u"StringForPrint").ToText().contains(u"ПИН ВВЕДЕН"));

  Steer(first_, u"mode"_s, {{"method", "qr"}});
  pos.Set(u"AuthCode", u""_s);
  ASSERT_EQ(Pay(pos, 70000), 1) << pos.Get(u"LastErrorMsg").ToText().toStdString();
  const QString qr_rrn = pos.Get(u"RRN").ToText();
  EXPECT_TRUE(pos.Get(u"StringForPrint").ToText().contains(u"№ заказа:"));

  // The refunds carry what the payments answered: the card's authorisation code, and none for QR.
  pos.Set(u"RRN", qr_rrn);
  pos.Set(u"AuthCode", u""_s);
  // The QR payment is refunded in full (700 of 700), the card payment below only in part (1000 of
  // 2500), so both cases are covered.
  ASSERT_EQ(Pay(pos, -70000), 1) << pos.Get(u"LastErrorMsg").ToText().toStdString();
  Steer(first_, u"mode"_s, {{"method", "card"}});
  pos.Set(u"RRN", card_rrn);
  pos.Set(u"AuthCode", u"A1B2C3"_s);
  ASSERT_EQ(Pay(pos, -100000), 1) << pos.Get(u"LastErrorMsg").ToText().toStdString();

  const Json transactions = Steer(first_, u"state"_s)["transactions"];
  // Two payments and two refunds make four transactions. The refunded sums are looked up under the
  // payments' own RRNs, which shows that each refund reached the payment it named: -100000 gives
  // 1000 and -70000 gives 700.
  EXPECT_EQ(transactions.size(), 4);
  EXPECT_EQ(transactions[card_rrn.toStdString()]["refunded"], 1000);
  EXPECT_EQ(transactions[qr_rrn.toStdString()]["refunded"], 700);
  EXPECT_EQ(pos.Call(u"Done").ToInt(), 1);
}

TEST_F(KazpayThroughManager, TerminalDropsWhilePolledAndRetryCompletesThePaymentOnce) {
  Variant pos = OpenManager();
  Steer(first_, u"mode"_s, {{"waits", 2}, {"drop", 1}});
  // The answers are queued before Pay because the call does not come back until the error dialog
  // has been dealt with.
  ui::DialogDriver user;
  user.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Ошибка.");
    EXPECT_TRUE(dialog.Text(u"lblErrorMessage").contains(u"Нет связи с терминалом."));
    ui::Screenshot(dialog.Widget(), u"kazpay_retry");
    dialog.Press(u"Повторить");
  });
  ASSERT_EQ(Pay(pos, 120000), 1) << pos.Get(u"LastErrorMsg").ToText().toStdString();
  const Json state = Steer(first_, u"state"_s);
  // The retry must pick up the payment already begun. A second payment request would charge the
  // customer twice, so both the transactions and the payment requests are counted.
  EXPECT_EQ(state["transactions"].size(), 1);
  EXPECT_EQ(
      std::count(state["requests"].begin(), state["requests"].end(), "/payment/?amount=1200&owncheque=true"),
      1);
  EXPECT_EQ(pos.Call(u"Done").ToInt(), 1);
}

TEST_F(KazpayThroughManager, RoutingByRegisterFromTheDialogsSettings) {
  Variant pos = OpenManager();
  ui::DialogDriver user;
  // Queues the answer to one terminal dialog and opens nothing itself. The inner lambda copies kkm
  // and url because it runs later, when the arguments of `add` are gone.
  const auto add = [&](int kkm, const QString& url) {
    user.Expect([kkm, url](ui::Window& input) {
      EXPECT_EQ(input.Title(), u"Свойства терминала");
      input.Type(u"sekkmnum", QString::number(kkm));
      input.Type(u"edtTerminalId", url);
      input.Press(u"OK");
    });
  };
  // Expectations are queued in the order the windows appear: the manager's window, the module's
  // form, the three terminal dialogs and the refusal message. Moving one would hand a window to
  // the wrong handler.
  user.Expect([](ui::Window& manager) {
    manager.Press(u"Редактировать свойства");
    manager.Press(u"OK");
  });
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Kaspi.kz");
    EXPECT_EQ(form.Widget().size(), QSize(405, 274));
    EXPECT_EQ(form.CutTexts(), QStringList());
    ui::Screenshot(form.Widget(), u"kazpay_settings_single");
    form.Tick(u"chkUseMulti");
    // Each press opens a terminal dialog, answered by the next expectation queued through `add`
    // while this handler is still running.
    form.Press(u"Добавить");
    form.Press(u"Добавить");
    form.Press(u"Добавить");
    ui::Screenshot(form.Widget(), u"kazpay_settings_multi");
    form.Press(u"OK");
  });
  add(1, first_.Url());
  add(2, second_.Url());
  // Register 2 already has a terminal, so this third entry must be refused with the message below
  // and stay out of the saved list.
  add(2, u"http://127.0.0.1:9"_s);
  user.ExpectMessage(u"Терминал для указанной ККМ уже назначен.");
  pos.Call(u"Showproperties");
  EXPECT_EQ(pos.Get(u"LastError").ToInt(), 0);
  EXPECT_EQ(FromAnsi(ReadFile(ModuleDataPath(Till(), u"Kaspi.ini")))
                .contains(u"LIST=1=" + first_.Url() + u";2=" + second_.Url() + u"\r\nMULTIMODE=1"),
            true);
  EXPECT_EQ(pos.Call(u"Done").ToInt(), 1);

  // A new manager has to read the routing back from the ini file. Register 2 pays first, and each
  // stand's first request must carry its own sum: 40000 gives 400 on second_, 50000 gives 500 on
  // first_.
  Variant reopened = OpenManager();
  ASSERT_EQ(Pay(reopened, 40000, 2), 1) << reopened.Get(u"LastErrorMsg").ToText().toStdString();
  ASSERT_EQ(Pay(reopened, 50000, 1), 1) << reopened.Get(u"LastErrorMsg").ToText().toStdString();
  EXPECT_EQ(Steer(second_, u"state"_s)["requests"][0], "/payment/?amount=400&owncheque=true");
  EXPECT_EQ(Steer(first_, u"state"_s)["requests"][0], "/payment/?amount=500&owncheque=true");
  EXPECT_EQ(reopened.Call(u"Done").ToInt(), 1);
}

}  // namespace
}  // namespace tillon
