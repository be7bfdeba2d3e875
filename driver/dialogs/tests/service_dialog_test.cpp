// The service dialog from the property page, against the register stand: a picture loaded and
// printed arrives dot for dot; SD-card files of a wrong size, or whose block the register refuses,
// are not reported as written.
#include <QImage>
#include <QListWidget>

#include "driver/automation/fiskora49_members.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class ServiceDialog : public testing::Test {
 protected:
  ServiceDialog() {
    stand_.ServePty(7);
    driver_.Set(fk::ComNumber, 7);
    driver_.Set(fk::Password, 30);
  }

  // The frame opens the service dialog, whose page `page` runs `work`.
  void OnServicePage(int page, ui::DialogDriver::Step work) {
    user_.Expect([](ui::Window& frame) {
      frame.Press(u"Сервис...");
      frame.Press(u"Отмена");
    });
    user_.Expect([page, work](ui::Window& service) {
      EXPECT_EQ(service.Title(), u"Сервис");
      service.Find<QListWidget>(u"lbPages").setCurrentRow(page);
      work(service);
      service.Press(u"Закрыть");
    });
  }

  stand::RegisterStand stand_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

TEST_F(ServiceDialog, APictureArrivesDotForDot) {
  QImage picture(100, 3, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 3; ++y) {
      if ((x * 7 + y * 3) % 5 < 2) picture.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  const QString file = TestPath(u"logo.bmp"_s);
  ASSERT_TRUE(picture.save(file, "BMP"));
  OnServicePage(1, [](ui::Window& service) {
    service.Press(u"Открыть файл");
    service.Press(u"Записать в ФР");
    service.Press(u"Пробная печать");
    service.Screenshot(u"driver_service_picture");
  });
  user_.ExpectChooser(file);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  const std::vector<QByteArray> rows =
      stand_.With([](stand::FiscalRegister& device, stand::RegisterWire&) { return device.PictureRows(); });
  // Lines are loaded as 0 to n - 1 and the test print asks for 1 to n, as the register numbers them:
  // it shows lines 1 and 2 of the picture, then the line 3 that was never loaded.
  ASSERT_EQ(rows.size(), 3u);
  for (int y = 1; y < 3; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool dot = (static_cast<uint8_t>(rows[y - 1][x / 8]) >> (x % 8)) & 1;
      ASSERT_EQ(dot, (x * 7 + y * 3) % 5 < 2) << x << "," << y;
    }
  }
  EXPECT_EQ(rows[2], QByteArray(40, '\0'));
}

TEST_F(ServiceDialog, AnSdCardFileIsRefusedByItsSizeOrItsFirstRefusedBlock) {
  const QString small = TestPath(u"small.bin"_s), loader = TestPath(u"loader.bin"_s);
  ReplaceFile(small, QByteArray(28672, 'x'));
  ReplaceFile(loader, QByteArray(28672, 'y'));
  OnServicePage(3, [](ui::Window& service) {
    service.Press(u"Загрузить файл прошивки на SD-карту...");
    EXPECT_FALSE(service.Find<QWidget>(u"lblDone").isVisible());
    service.Press(u"Загрузить файл загрузчика на SD-карту...");
    EXPECT_FALSE(service.Find<QWidget>(u"lblDone").isVisible());
    EXPECT_EQ(service.Text(u"lblProgress"), u"Загрузка: 0%");
    service.Screenshot(u"driver_service_sd_card");
  });
  user_.ExpectChooser(small);
  user_.ExpectMessage(u"Invalid file size");
  user_.ExpectChooser(loader);
  user_.ExpectMessage(u"(");  // the register's answer to the first block
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(stand_.With(
                [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.RunCount(0xFF4E); }),
            1);
}

TEST_F(ServiceDialog, TheStateOfTheRegisterIsShownAfterSettingItsClock) {
  OnServicePage(0, [](ui::Window& service) {
    service.Type(u"Пароль:", u"30");
    service.Press(u"03. Установить текущие дату и время");
    EXPECT_TRUE(service.Text(u"edtResult").endsWith(u" ")) << service.Text(u"edtResult").toStdString();
    EXPECT_TRUE(service.Text(u"memState").startsWith(u"Состояние ККТ:\nРежим:\n  "))
        << service.Text(u"memState").toStdString();
    service.Screenshot(u"driver_service_initialize");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::ParamsPageIndex), 0);
}

}  // namespace
}  // namespace tillon::driver
