// The page "Relavon": the proxy service's settings file written and the service's unit restarted by
// the page's own button, a port that is no number refused before anything is touched, the unit's
// state shown, a restart that waits for a slow stop no longer than 10 s, a refused start shown as
// the error it is, and a service folder that the account may not write said to be so. Hidden on
// the page: the proxy's address and port written into the register's table of its operator's
// server, and the register let go after the writes.
#include <unistd.h>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/tests/own_driver_module.h"
#include "driver/link/ppp_link.h"
#include "platform/core/scope_guard.h"
#include "platform/io/process.h"
#include "platform/io/services.h"
#include "platform/io/system.h"
#include "platform/testing/service_manager_stand.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class ProxyServicePage : public testing::Test {
 protected:
  ProxyServicePage() { driver_.Set(fk::ParamsPageIndex, 17); }

  void Install(StandUnit unit = {}) {
    MakeFolders(folder_ + u"relavon"_s);  // the service's folder beside the driver
    unit.name = u"relavon.service"_s;
    unit.exec_start = {u"/bin/sleep"_s, u"600"_s};
    manager_.Add(unit);
  }

  ServiceManagerStand manager_;
  const QString folder_ = UseOwnDriverModule();
  const QString file_ = folder_ + u"relavon/relavon.ini"_s;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

TEST_F(ProxyServicePage, ApplyWritesTheFileAndRestartsTheService) {
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба не установлена\n");
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    EXPECT_EQ(dialog.Text(u"Порт:"), u"1080");
    EXPECT_FALSE(dialog.IsChecked(u"Вести лог"));
    EXPECT_EQ(dialog.Text(u"edtLogFile"), u"Log.txt");
    dialog.Screenshot(u"driver_settings_proxy_service_not_installed");
    dialog.Type(u"Порт:", u"");
    dialog.Press(u"Применить изменения");  // refused: the box comes next
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnRestart").isEnabled());
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_FALSE(FileExists(file_));

  Install();
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Press(u"Запустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба запущена");
    EXPECT_FALSE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Type(u"Порт:", u"1090");
    dialog.Tick(u"Вести лог");
    dialog.Screenshot(u"driver_settings_proxy_service");
    dialog.Press(u"Применить изменения");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба запущена");
    dialog.Press(u"Отмена");  // the file is written already
  });
  user_.ExpectMessage(u"Изменения применены.");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  TServerParamsRec stored;
  stored.Read(file_);
  EXPECT_EQ(stored.Port, 1090);
  EXPECT_TRUE(stored.Log);
  EXPECT_FALSE(stored.LogEx);
  EXPECT_TRUE(ServiceRunning(u"relavon"_s));
  EXPECT_EQ(manager_.UnitFileState(u"relavon.service"_s), u"enabled");
  std::vector<QString> asked;
  for (const auto& request : manager_.Requests()) {
    if (request.member == u"StartUnit" || request.member == u"StopUnit") asked.push_back(request.member);
  }
  EXPECT_EQ(asked, (std::vector<QString>{u"StartUnit"_s, u"StopUnit"_s, u"StartUnit"_s}));

  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Остановить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(manager_.ActiveState(u"relavon.service"_s), u"inactive");
}

TEST_F(ProxyServicePage, ARestartGivesASlowStopTenSecondsAndStartsTheServiceAllTheSame) {
  Install({.stop_time = 12s});
  ASSERT_TRUE(ServiceStart(u"relavon"_s));
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Применить изменения");
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Изменения применены.");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  const auto requests = manager_.Requests();
  const auto stop =
      std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.member == u"StopUnit"; });
  ASSERT_NE(stop, requests.end());
  const auto start =
      std::find_if(stop, requests.end(), [](const auto& r) { return r.member == u"StartUnit"; });
  ASSERT_NE(start, requests.end());
  // Asked while the unit was still stopping, once the 10 s had passed. The page counts them from
  // before its stop request, which reaches the manager a few milliseconds later, after the page
  // has looked the unit up.
  EXPECT_EQ(start->active_state, u"deactivating");
  EXPECT_GE(start->at - stop->at, 9900ms);
  EXPECT_LT(start->at - stop->at, 11s);
  EXPECT_TRUE(ServiceRunning(u"relavon"_s));
}

TEST_F(ProxyServicePage, ARefusedStartIsAnErrorAndAPausedServiceLeavesTheButtons) {
  Install({.refused = true});
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Запустить службу");
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"org.freedesktop.DBus.Error.AccessDenied");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_EQ(manager_.ActiveState(u"relavon.service"_s), u"inactive");

  Install();
  ASSERT_TRUE(ServiceStart(u"relavon"_s));
  manager_.Freeze(u"relavon.service"_s);
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"lblState"), u"Служба установлена\nСлужба остановлена");
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStartService").isEnabled());
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnStopService").isEnabled());
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

// A service folder that this account may not write, as a tree of root's is to the cashier's: without
// write access for an ordinary account, made immutable for root, whom access bits do not stop.
TEST_F(ProxyServicePage, ASettingsFileTheAccountMayNotWriteIsSaidToBeSo) {
  Install();
  const QString folder = folder_ + u"relavon"_s;
  const bool root = geteuid() == 0;
  const QStringList lock = root ? QStringList{u"chattr"_s, u"+i"_s} : QStringList{u"chmod"_s, u"a-w"_s};
  const QStringList unlock = root ? QStringList{u"chattr"_s, u"-i"_s} : QStringList{u"chmod"_s, u"u+w"_s};
  ASSERT_EQ(RunProcess(lock[0], {lock[1], folder}).exit_code, 0) << "the folder cannot be locked here";
  const ScopeGuard writable([&] { RunProcess(unlock[0], {unlock[1], folder}); });
  user_.Expect([](ui::Window& dialog) {
    dialog.Press(u"Применить изменения");  // refused: the box comes next
    EXPECT_TRUE(dialog.Find<QWidget>(u"btnRestart").isEnabled());
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Настройки службы не сохранены: этой учётной записи не разрешена запись в каталог \"" +
                      folder + u"\"");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
  EXPECT_FALSE(FileExists(file_));
  EXPECT_EQ(manager_.ActiveState(u"relavon.service"_s), u"inactive") << "no restart after a failed save";
}

const QStringList kOwnNetwork = {u"--user"_s, u"--map-root-user"_s, u"--net"_s, u"--mount"_s};

bool OwnNetworksAllowed() {
  return RunProcess(u"unshare"_s, kOwnNetwork + QStringList{u"true"_s}).exit_code == 0;
}

// Runs the test again in a network of its own that `setup`, a shell script run as that network's
// root, lays out. True inside, where the test goes on; outside, that run's result is the test's.
bool InANetworkOfItsOwn(const QString& setup) {
  static constexpr char kInside[] = "TILLON_OWN_NETWORK";
  if (qEnvironmentVariableIsSet(kInside)) return true;
  const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromLatin1(test.test_suite_name()) + u'.' + QString::fromLatin1(test.name());
  const ProcessResult run = RunProcess(
      u"unshare"_s,
      kOwnNetwork + QStringList{u"sh"_s, u"-c"_s, setup + u" && exec \"$@\""_s, u"network"_s, ProgramPath(),
                                u"--gtest_filter="_s + name},
      {}, {.environment = {{QString::fromLatin1(kInside), u"1"_s}}, .error_output = ChildStream::kPiped});
  EXPECT_EQ(run.exit_code, 0) << "the test in a network of its own:\n"
                              << run.output.toStdString() << run.error_output.toStdString();
  return false;
}

// A register on USB that shares its network as Remote NDIS: the system names the adapter's driver
// in its device folder, which a folder of the test's stands in for.
const QString kRegisterOnUsb =
    u"ip link add usb0 type veth peer name peer0 && ip addr add 192.168.7.2/24 dev usb0 && "
    u"mount -t tmpfs tillon-test /sys/class/net && mkdir -p /sys/class/net/usb0/device && "
    u"ln -s /sys/bus/usb/drivers/rndis_host /sys/class/net/usb0/device/driver"_s;

TEST_F(ProxyServicePage, TheAddressOnTheRegistersUsbNetworkIsFoundAsThePageIsMadeAndOnRequest) {
  ASSERT_TRUE(OwnNetworksAllowed())
      << "the adapter list is laid out in a network of the test's own, which this system refuses";
  if (!InANetworkOfItsOwn(kRegisterOnUsb)) return;
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"edtAddress"), u"192.168.7.2");
    dialog.Find<QLineEdit>(u"edtAddress").clear();
    dialog.Find<QPushButton>(u"btn1").click();
    EXPECT_EQ(dialog.Text(u"edtAddress"), u"192.168.7.2");
    dialog.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

// A network of nothing but the loopback, which has no hardware address.
TEST_F(ProxyServicePage, AnAdapterListThatCannotBeReadIsShownAsThePageIsMadeAndLeavesTheAddressEmpty) {
  ASSERT_TRUE(OwnNetworksAllowed())
      << "the adapter list is laid out in a network of the test's own, which this system refuses";
  if (!InANetworkOfItsOwn(u"true"_s)) return;
  user_.ExpectMessage(u"No network adapter on the local computer.");
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"edtAddress"), u"");
    dialog.Find<QPushButton>(u"btn1").click();
    EXPECT_EQ(dialog.Text(u"edtAddress"), u"");
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"No network adapter on the local computer.");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);
}

// The register's table of its operator's server, row 1, on the stand.
class ProxyInTheRegister : public ProxyServicePage {
 protected:
  ProxyInTheRegister() {
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
  }

  QString Server() { return Cell().Get(fk::ValueOfFieldString); }
  int Port(int field = 2) { return Cell(field).Get(fk::ValueOfFieldInteger); }
  bool Connected() const { return driver_.Get(fk::Connected); }

  // The hidden controls, as the page's own code reaches them: the user cannot.
  static void SetAddress(ui::Window& dialog, const QString& address) {
    dialog.Find<QLineEdit>(u"edtAddress").setText(address);
  }
  static void Write(ui::Window& dialog) { dialog.Find<QPushButton>(u"btn2").click(); }

  // The question of the write, answered with `button`.
  static ui::DialogDriver::Step Answer(QString question, QStringView button) {
    return [question = std::move(question), button = button.toString()](ui::Window& box) {
      EXPECT_EQ(box.Title(), u"Внимание");
      EXPECT_EQ(box.Message(), question);
      EXPECT_EQ(static_cast<QMessageBox&>(box.Widget()).icon(), QMessageBox::Question);
      box.Press(button);
    };
  }

  stand::RegisterStand stand_;

 private:
  const IFiskora49& Cell(int field = 1) {
    driver_.Set(fk::TableNumber, 19);
    driver_.Set(fk::RowNumber, 1);
    driver_.Set(fk::FieldNumber, field);
    EXPECT_EQ(driver_.Call(fk::ReadTable), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
    return driver_;
  }
};

TEST_F(ProxyInTheRegister, TheHiddenWriteTellsTheRegisterTheProxyAfterTheQuestionAndLetsItGo) {
  ASSERT_EQ(driver_.Call(fk::Connect), 0);
  user_.Expect([&](ui::Window& dialog) {
    const QList<QLabel*> labels = dialog.Widget().findChildren<QLabel*>();
    const auto label = std::find_if(labels.begin(), labels.end(),
                                    [](const QLabel* l) { return l->text() == u"Адрес RNDIS-адаптера:"; });
    ASSERT_NE(label, labels.end());
    EXPECT_TRUE((*label)->isHidden());
    for (const char16_t* key : {u"edtAddress", u"Определить адрес", u"Записать в ККТ настройки прокси"}) {
      EXPECT_TRUE(dialog.Find(key).isHidden()) << QString::fromUtf16(key);
    }
    EXPECT_THROW(dialog.Press(u"Записать в ККТ настройки прокси"), Error);  // out of the user's reach
    SetAddress(dialog, u""_s);
    Write(dialog);  // "Адрес адаптера пустой", and no question

    SetAddress(dialog, u"192.168.7.1"_s);
    dialog.Type(u"Порт:", u"1090");
    Write(dialog);  // "Отмена": nothing written, the register still connected
    EXPECT_TRUE(Connected());
    EXPECT_EQ(Server(), u"ofd.test");
    EXPECT_EQ(Port(), 7779);
    Write(dialog);
    dialog.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Адрес адаптера пустой");
  const QString question = u"Записать в ККТ параметры proxy?\r\nIP: 192.168.7.1\r\nPort: 1090"_s;
  user_.Expect(Answer(question, u"Отмена"));
  user_.Expect([&](ui::Window& box) {
    box.Screenshot(u"driver_settings_proxy_service_write_question");
    Answer(question, u"OK")(box);
  });
  user_.ExpectMessage(u"Настройки успешно записаны в ККТ");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  EXPECT_FALSE(Connected());
  EXPECT_EQ(Server(), u"192.168.7.1");
  EXPECT_EQ(Port(), 1090);
  EXPECT_EQ(Port(3), 0);  // the rest of the row as it was
}

TEST_F(ProxyInTheRegister, AFailedWriteIsShownInsteadOfTheSuccessAndTheRegisterIsLetGoAllTheSame) {
  user_.Expect([&](ui::Window& dialog) {
    SetAddress(dialog, u"10.0.0.2"_s);
    dialog.Type(u"Порт:", u"70000");  // more than the field holds
    Write(dialog);
    EXPECT_FALSE(Connected());
    dialog.Type(u"Порт:", u"");
    Write(dialog);  // no number: refused before anything is written
    dialog.Press(u"Отмена");
  });
  user_.Expect(Answer(u"Записать в ККТ параметры proxy?\r\nIP: 10.0.0.2\r\nPort: 70000"_s, u"OK"));
  user_.ExpectMessage(u"Неверное значение поля (70000)");
  user_.Expect(Answer(u"Записать в ККТ параметры proxy?\r\nIP: 10.0.0.2\r\nPort: "_s, u"OK"));
  user_.ExpectMessage(u"не является целым числом");
  ASSERT_EQ(driver_.Call(fk::ShowAdditionalParams), 0);

  EXPECT_EQ(Server(), u"10.0.0.2");  // the address went before the port was refused
  EXPECT_EQ(Port(), 7779);
}

}  // namespace
}  // namespace tillon::driver
