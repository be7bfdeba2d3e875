// The connection side of the property page: the logical devices dialog by keyboard, and the PPP page
// over the PPP service's settings file.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>

#include "driver/automation/fiskora49_members.h"
#include "driver/link/ppp_link.h"
#include "platform/storage/files.h"
#include "platform/testing/service_manager_stand.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class ConnectionPages : public testing::Test {
 protected:
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

void Focus(QWidget& widget, QEvent::Type type) {
  QFocusEvent event(type, Qt::OtherFocusReason);
  QApplication::sendEvent(&widget, &event);
}

TEST_F(ConnectionPages, ADeviceChosenByTheKeysIsTheOneRenamed) {
  user_.Expect([](ui::Window& frame) {
    frame.Press(u"btnDevices");
    frame.Press(u"Отмена");
  });
  user_.Expect([this](ui::Window& dialog) {
    auto& list = dialog.Find<QListWidget>(u"lbDevices");
    auto& name = dialog.Find<QLineEdit>(u"edtDeviceName");
    dialog.Press(u"Добавить");
    dialog.Press(u"Добавить");
    const int count = list.count();
    ASSERT_GE(count, 2);
    const QString first = list.item(count - 2)->text();

    list.setCurrentRow(count - 2);  // as the arrow keys move it
    EXPECT_TRUE(first.endsWith(name.text())) << name.text().toStdString();
    dialog.Type(u"edtDeviceName", u"Касса 1");
    EXPECT_TRUE(list.item(count - 2)->text().endsWith(u" Касса 1"));
    EXPECT_FALSE(list.item(count - 1)->text().endsWith(u" Касса 1"));

    // A text put there without typing, as a paste into nothing selected would leave it, is taken
    // when the edit is left, and the stored name comes back when it is entered again.
    name.setText(u"Касса 2"_s);
    Focus(name, QEvent::FocusOut);
    EXPECT_TRUE(list.item(count - 2)->text().endsWith(u" Касса 2"));
    EXPECT_EQ(driver_.Get(fk::LDName), u"Касса 2");
    name.setText(u"Черновик"_s);
    Focus(name, QEvent::FocusIn);
    EXPECT_EQ(name.text(), u"Касса 2");
    dialog.Press(u"Закрыть");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
}

// The service's unit, whose program has its settings file beside it.
class PPPConnection : public ConnectionPages {
 protected:
  void Install() {
    const QString program = TestPath(u"dialvex/dialvexsvc"_s);
    MakeFolders(TestPath(u"dialvex"_s));
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, program));
    manager_.Add({.name = u"dialvex.service"_s, .exec_start = {program, u"600"_s}});
  }
  // Opens the page "PPP", which runs `check`, and leaves the frame with `button`.
  void OnPage(std::function<void(ui::Window&)> check, QStringView button = u"OK") {
    user_.Expect([check = std::move(check), button = button.toString()](ui::Window& frame) {
      frame.Choose(u"Подключение:", u"PPP");
      check(frame);
      frame.Press(button);
    });
    ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  }

  ServiceManagerStand manager_;
};

TEST_F(PPPConnection, ThePageSaysWhatIsMissingAndStoresTheFirstPort) {
  driver_.Set(fk::ComNumber, 5);
  OnPage([](ui::Window& frame) {
    EXPECT_EQ(frame.Text(u"lblMessage"), u"Не найдена служба dialvex");
    EXPECT_EQ(frame.Find<QComboBox>(u"COM порт:").count(), 0);
    EXPECT_TRUE(frame.Text(u"lblAddress").isEmpty());
  });
  EXPECT_EQ(driver_.Get(fk::ComNumber), 1);
  EXPECT_EQ(driver_.Get(fk::ConnectionType), 7);

  Install();
  OnPage([](ui::Window& frame) { EXPECT_EQ(frame.Text(u"lblMessage"), u"Файл конфигурации еще не создан"); },
         u"Отмена");
}

TEST_F(PPPConnection, ThePageListsTheServicesPortsWithTheLocalEndOfTheOneChosen) {
  Install();
  TPPPServiceSettings settings;
  settings.AddSafe(3, 7001, 7778, 1080, u"192.168.1.1"_s, u"192.168.1.2"_s, u"8.8.8.8"_s);
  settings.AddSafe(7, 7002, 7778, 1081, u"192.168.1.3"_s, u"192.168.1.4"_s, u"8.8.8.8"_s);
  settings.SaveToFile(TPPPServiceSettings::GetPPPServiceConfigFileName());
  driver_.Set(fk::ComNumber, 5);  // not among them: the first is chosen
  OnPage([](ui::Window& frame) {
    EXPECT_TRUE(frame.Text(u"lblMessage").isEmpty());
    auto& ports = frame.Find<QComboBox>(u"COM порт:");
    ASSERT_EQ(ports.count(), 2);
    EXPECT_EQ(ports.itemText(1), u"COM7");
    EXPECT_EQ(frame.Text(u"COM порт:"), u"COM3");
    EXPECT_EQ(frame.Text(u"lblAddress"), u"127.0.0.1:7001");
    frame.Choose(u"COM порт:", u"COM7");
    EXPECT_EQ(frame.Text(u"lblAddress"), u"127.0.0.1:7002");
    frame.Screenshot(u"driver_property_page_ppp");
  });
  EXPECT_EQ(driver_.Get(fk::ComNumber), 7);
  OnPage([](ui::Window& frame) { EXPECT_EQ(frame.Text(u"COM порт:"), u"COM7"); }, u"Отмена");
}

}  // namespace
}  // namespace tillon::driver
