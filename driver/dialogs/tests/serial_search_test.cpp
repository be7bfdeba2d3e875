// The serial device search from the property page: registers and a silent line on pseudo terminals
// linked as COM ports, every port searched at once, the port picked becoming the connection.
#include <QApplication>
#include <QTreeWidget>

#include "driver/automation/fiskora49_members.h"
#include "host/testing/till_host.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

// Each try of a silent speed waits out the search time-out, which the property page saves for the
// search's own driver objects.
class SerialSearch : public testing::Test {
 protected:
  SerialSearch() {
    // The installation's key, under which the page saves the administrator's password.
    qputenv("TILLON_FISKORA_PASSWORD_KEY", "3b9e0c7a51d24f86a0e9c3b7d51f28a4");
    fast_.ServePty(3);
    slow_.ServePty(5);
    silent_.LinkAsCom(8);
    driver_.Set(fk::SearchTimeout, 30);
    driver_.Set(fk::ComNumber, 1);
    driver_.Set(fk::BaudRate, 2);
    driver_.Set(fk::SysAdminPassword, 99);
  }

  // The frame opens the search, which runs `search`, and closes after it.
  void Search(ui::DialogDriver::Step search) {
    user_.Expect([](ui::Window& frame) {
      frame.Press(u"Поиск оборудования...");
      frame.Press(u"Отмена");
    });
    user_.Expect(std::move(search));
  }

  ~SerialSearch() override { qunsetenv("TILLON_FISKORA_PASSWORD_KEY"); }

  stand::RegisterStand fast_{{.line_speed = 115200}};  // the first speed tried
  stand::RegisterStand slow_{{.line_speed = 4800}};    // the second
  PseudoTerminal silent_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

QTreeWidget& Ports(ui::Window& search) { return search.Find<QTreeWidget>(u"lvPorts"); }

QTreeWidgetItem* Row(ui::Window& search, QStringView port) {
  QTreeWidget& list = Ports(search);
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    if (list.topLevelItem(i)->text(0) == port) return list.topLevelItem(i);
  }
  return nullptr;
}

// Waits, as the user does, until the button can be pressed.
bool Enabled(ui::Window& search, QStringView button) {
  auto& widget = search.Find<QWidget>(button);
  const Deadline deadline = Deadline::After(Milliseconds(20000));
  while (!widget.isEnabled() && !deadline.Passed()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return widget.isEnabled();
}
bool Completed(ui::Window& search) { return Enabled(search, u"Начать"); }

TEST_F(SerialSearch, EveryPortIsSearchedAtOnceAndOkTakesTheRowSelected) {
  Search([this](ui::Window& search) {
    EXPECT_EQ(search.Title(), u"Поиск оборудования");
    ASSERT_EQ(Ports(search).topLevelItem(0)->text(0), u"Все");
    ASSERT_NE(Row(search, u"COM3"), nullptr);
    ASSERT_NE(Row(search, u"COM5"), nullptr);
    ASSERT_NE(Row(search, u"COM8"), nullptr);
    EXPECT_FALSE(search.Find<QWidget>(u"Остановить").isEnabled());
    EXPECT_FALSE(search.Find<QWidget>(u"OK").isEnabled());
    // The exchange with the operator is held off only while the searches start.
    for (const bool suspended : {false, true}) {
      driver_.Set(fk::OFDExchangeSuspended, suspended);
      search.Press(u"Начать");
      EXPECT_TRUE(search.Find<QWidget>(u"Остановить").isEnabled());
      EXPECT_FALSE(search.Find<QWidget>(u"Настройка").isEnabled());
      EXPECT_EQ(driver_.Get(fk::OFDExchangeSuspended), suspended);
      ASSERT_TRUE(Completed(search));
    }
    EXPECT_TRUE(search.Find<QWidget>(u"OK").isEnabled());
    EXPECT_FALSE(search.Find<QWidget>(u"Остановить").isEnabled());
    for (QStringView port : {u"COM3", u"COM5"}) {
      EXPECT_NE(Row(search, port)->text(2), u"не найдено") << port.toString().toStdString();
      EXPECT_FALSE(Row(search, port)->text(2).isEmpty());
    }
    EXPECT_EQ(Row(search, u"COM3")->text(1), u"115200");
    EXPECT_EQ(Row(search, u"COM5")->text(1), u"4800");
    EXPECT_EQ(Row(search, u"COM8")->text(2), u"не найдено");
    EXPECT_EQ(Row(search, u"COM8")->text(1), u"2400") << "every speed was tried";
    search.Screenshot(u"driver_serial_search");

    // A port that found nothing is not taken; the one selected is, whichever found first.
    Ports(search).setCurrentItem(Row(search, u"COM8"));
    search.Press(u"OK");
    ASSERT_TRUE(search.Widget().isVisible());
    Ports(search).setCurrentItem(Row(search, u"COM5"));
    search.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
  EXPECT_EQ(driver_.Get(fk::ComNumber), 5);
  EXPECT_EQ(driver_.Get(fk::BaudRate), 1);
  EXPECT_EQ(driver_.Get(fk::SysAdminPassword), 30) << "the model's own";
}

TEST_F(SerialSearch, AStoppedOrCancelledSearchChangesNothing) {
  Search([](ui::Window& search) {
    Ports(search).topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Row(search, u"COM3")->checkState(0), Qt::Unchecked) << "\"Все\" unticks every port";
    search.Press(u"Начать");
    ASSERT_TRUE(Completed(search));
    EXPECT_FALSE(search.Find<QWidget>(u"OK").isEnabled()) << "no port was searched";
    EXPECT_TRUE(Row(search, u"COM3")->text(2).isEmpty());

    Row(search, u"COM8")->setCheckState(0, Qt::Checked);
    search.Press(u"Начать");
    search.Press(u"Остановить");
    ASSERT_TRUE(Completed(search));
    EXPECT_EQ(Row(search, u"COM8")->text(2), u"не найдено");
    EXPECT_NE(Row(search, u"COM8")->text(1), u"2400") << "stopped before its last speed";

    // "Отмена" while the ports are searched, one of them a register: nothing is taken.
    Row(search, u"COM3")->setCheckState(0, Qt::Checked);
    search.Press(u"Начать");
    search.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::ComNumber), 1);
  EXPECT_EQ(driver_.Get(fk::BaudRate), 2);
  EXPECT_EQ(driver_.Get(fk::SysAdminPassword), 99);
}

TEST_F(SerialSearch, ItsSettingsAreSavedOnOkAndAnAutomaticSearchStartsOnShowing) {
  Search([](ui::Window& search) {
    search.Press(u"Настройка");
    search.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& settings) {
    EXPECT_EQ(settings.Title(), u"Настройки поиска");
    EXPECT_EQ(settings.Text(u"Таймаут поиска, мс:"), u"30");
    settings.Press(u"По умолчанию");
    EXPECT_EQ(settings.Text(u"Таймаут поиска, мс:"), u"200");
    settings.Type(u"Таймаут поиска, мс:", u"4O");
    settings.Press(u"ОК");  // refused: the box comes next
    settings.Type(u"Таймаут поиска, мс:", u"40");
    settings.Tick(u"Запускать поиск сразу");
    settings.Screenshot(u"driver_search_settings");
    settings.Press(u"ОК");
  });
  user_.ExpectMessage(u"4O");
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  TillHost next;
  next.New("Addin.Fiskora", "d");
  EXPECT_EQ(next.Get("d", "SearchTimeout"), 40);
  EXPECT_EQ(next.Get("d", "AutoStartSearch"), true);

  Search([](ui::Window& search) {
    EXPECT_TRUE(Enabled(search, u"OK")) << "searched without a press";
    QTreeWidgetItem* found = Ports(search).currentItem();
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->text(0) == u"COM3" || found->text(0) == u"COM5") << found->text(0).toStdString();
    search.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
}

}  // namespace
}  // namespace tillon::driver
