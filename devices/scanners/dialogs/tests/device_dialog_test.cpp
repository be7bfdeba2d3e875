#include <QListWidget>

#include "devices/scanners/core/dialogs.h"
#include "devices/scanners/core/scaner.h"
#include "platform/automation/member_table.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::scanners {
namespace {

// The members of the driver's automation interface that the dialog uses, over a core, with the
// result of each call in ResultCode as the driver sets it.
class Driver : public Automated<Driver> {
 public:
  static const MemberTable<Driver>& Members() {
    using Row = Member<Driver>;
    static const MemberTable<Driver> table{
        Row::ReadOnly(1, u"ResultCode", u"ResultCode", &Driver::result_code_),
        Row::ReadOnly(2, u"ResultDescription", u"ResultDescription", &Driver::result_text_),
        Row::Property(
            3, u"CurrentDeviceIndex", u"CurrentDeviceIndex",
            [](Driver& self) { return self.core_.CurrentDeviceIndex(); },
            [](Driver& self, int index) { self.Guarded([&] { self.core_.SetCurrentDeviceIndex(index); }); }),
        Row::Property(
            4, u"CurrentDeviceNumber", u"CurrentDeviceNumber",
            [](Driver& self) { return self.core_.CurrentDeviceNumber(); },
            [](Driver& self, int number) {
              self.Guarded([&] { self.core_.SetCurrentDeviceNumber(number); });
            }),
        Row::Property(
            5, u"CurrentDeviceName", u"CurrentDeviceName",
            [](Driver& self) { return self.core_.CurrentDeviceName(); },
            [](Driver& self, const QString& name) {
              self.Guarded([&] { self.core_.SetCurrentDeviceName(name); });
            }),
        Row::ReadOnly(6, u"DeviceCount", u"DeviceCount",
                      [](Driver& self) { return self.core_.DeviceCount(); }),
        Row::Method(7, u"AddDevice", u"AddDevice",
                    [](Driver& self) { self.Guarded([&] { self.core_.AddDevice(); }); }),
        Row::Method(8, u"DeleteDevice", u"DeleteDevice",
                    [](Driver& self) { self.Guarded([&] { self.core_.DeleteDevice(); }); }),
    };
    return table;
  }

  TScaner& Core() { return core_; }

 private:
  void Guarded(const std::function<void()>& action) {
    result_code_ = 0;
    result_text_ = u"Ошибок нет"_s;
    try {
      action();
    } catch (const EDriverError& error) {
      result_code_ = error.ErrorCode();
      result_text_ = error.Message();
    }
  }

  TScaner core_;
  int result_code_ = 0;
  QString result_text_ = u"Ошибок нет"_s;
};

QStringList Items(ui::Window& form) {
  QStringList items;
  auto& list = form.Find<QListWidget>(u"lbDevices");
  for (int row = 0; row < list.count(); ++row) items << list.item(row)->text();
  return items;
}

TEST(ScannerDeviceDialog, AddsRenamesSelectsAndRefusesToDeleteTheLast) {
  const auto driver = std::make_shared<Driver>();
  ui::DialogDriver user;
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"Драйвер сканера");
    EXPECT_THAT(Items(form), testing::ElementsAre(u"№  1 Без названия"));
    form.Press(u"Удалить");  // the only device: the driver's refusal is shown, the list stays
    EXPECT_THAT(Items(form), testing::ElementsAre(u"№  1 Без названия"));
    form.Press(u"Добавить");
    form.Type(u"edtDeviceName", u"Касса 2");
    EXPECT_THAT(Items(form), testing::ElementsAre(u"№  1 Без названия", u"№  2 Касса 2"));
    form.Screenshot(u"scanner-device-list");
    form.Press(u"Закрыть");
  });
  user.ExpectMessage(u"Невозможно удалить устройство");
  EXPECT_TRUE(ShowDeviceDialog(Variant(driver)));
  EXPECT_EQ(driver->Core().DeviceCount(), 2);
  EXPECT_EQ(driver->Core().CurrentDeviceNumber(), 2);
  EXPECT_EQ(driver->Core().CurrentDeviceName(), u"Касса 2");

  // A click alone makes that device the driver's current one, and counts as a change.
  user.Expect([](ui::Window& form) {
    auto& list = form.Find<QListWidget>(u"lbDevices");
    list.setCurrentRow(0);
    Q_EMIT list.itemClicked(list.item(0));
    EXPECT_EQ(form.Text(u"edtDeviceName"), u"Без названия");
    form.Press(u"Закрыть");
  });
  EXPECT_TRUE(ShowDeviceDialog(Variant(driver)));
  EXPECT_EQ(driver->Core().CurrentDeviceNumber(), 1);
}

TEST(ScannerDeviceDialog, TheAboutBoxShowsItsLinesAndTheLogFolder) {
  ui::DialogDriver user;
  user.Expect([](ui::Window& form) {
    EXPECT_EQ(form.Title(), u"О драйвере");
    EXPECT_THAT(form.Widget().findChild<QListWidget*>()->item(1)->text(), u"Логгирование:  /tmp/ScanerDrv");
    form.Screenshot(u"scanner-about");
    form.Press(u"OK");
  });
  ShowAboutBox(u"Сканер штрих-кода"_s, {u"Версия драйвера: 9.0.0.0"_s}, u"/tmp/ScanerDrv"_s);
}

}  // namespace
}  // namespace tillon::scanners
