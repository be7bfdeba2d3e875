// The property page against the register stand on a pseudo terminal: the connection edited and
// tested, the exchange dialog's refusals, the logical devices, and what a new process reads.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "driver/automation/fiskora49_members.h"
#include "host/testing/till_host.h"
#include "platform/core/format.h"
#include "platform/io/udp.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/register/register_stand.h"

namespace tillon::driver {
namespace {

namespace fk = fiskora;

class PropertyPage : public testing::Test {
 protected:
  PropertyPage() {
    stand_.ServePty(7);
    driver_.Set(fk::Password, 30);
  }

  stand::RegisterStand stand_;
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

TEST_F(PropertyPage, TestsTheConnectionItShowsAndStoresItForTheNextProcess) {
  user_.Expect([](ui::Window& frame) {
    EXPECT_TRUE(frame.Title().startsWith(u"Fiskora v")) << frame.Title().toStdString();
    static_assert(sizeof(void*) == 8, "the tests run a 64-bit build");
    EXPECT_TRUE(frame.Title().endsWith(u" (64-bit)")) << frame.Title().toStdString();
    EXPECT_EQ(frame.Find<QLineEdit>(u"edtPassword").echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame.Find<QLineEdit>(u"edtSysAdminPassword").echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame.Text(u"Подключение:"), u"Локально");
    frame.Choose(u"Подключение:", u"PPP");
    EXPECT_FALSE(frame.Find<QWidget>(u"Поиск оборудования...").isEnabled());
    frame.Choose(u"Подключение:", u"Локально");
    frame.Choose(u"COM порт:", u"COM 7");
    frame.Type(u"Таймаут:", u"2000");
    EXPECT_EQ(frame.Text(u"COM порт:"), u"COM 7");
    frame.Press(u"Проверка связи");
    EXPECT_THAT(frame.Text(u"Код ошибки:").toStdString(), testing::EndsWith(" № 12345678"));
    frame.Screenshot(u"driver_property_page");
    frame.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0) << driver_.Get(fk::ResultCodeDescription).toStdString();
  EXPECT_EQ(driver_.Get(fk::ComNumber), 7);

  TillHost next;
  next.New("Addin.Fiskora", "d");
  EXPECT_EQ(next.Get("d", "ComNumber"), 7);
  EXPECT_EQ(next.Get("d", "Timeout"), 2000);
  EXPECT_EQ(next.Call("d", "Connect"), 0);
}

TEST_F(PropertyPage, ATypeNotOfferedLoadsAsLocalAndAPortWithNoRegisterGivesItsError) {
  driver_.Set(fk::ConnectionType, 5);
  driver_.Set(fk::ComNumber, 9);
  driver_.Set(fk::Timeout, 100);
  user_.Expect([&](ui::Window& frame) {
    EXPECT_EQ(frame.Text(u"Подключение:"), u"Локально");
    EXPECT_EQ(driver_.Get(fk::ConnectionType), 0);  // loading the page stored it
    frame.Press(u"Проверка связи");
    EXPECT_THAT(frame.Text(u"Код ошибки:").toStdString(), testing::MatchesRegex("-[0-9]+: .+"));
    EXPECT_TRUE(frame.Find<QWidget>(u"Проверка связи").isEnabled());
    frame.Press(u"Отмена");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  TillHost next;
  next.New("Addin.Fiskora", "d");
  EXPECT_EQ(next.Get("d", "ConnectionType"), 0);
}

TEST_F(PropertyPage, WritesItsLinesIntoTheDriversLog) {
  const QString log = TestPath(u"driver.log"_s);
  driver_.Set(fk::ComLogFile, log);
  driver_.Set(fk::LogOn, true);
  user_.Expect([](ui::Window& frame) { frame.Press(u"Отмена"); });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  driver_.Set(fk::LogOn, false);
  const std::string lines = ReadFile(log).toStdString();
  EXPECT_THAT(lines, testing::HasSubstr("TfmPropertyPage Create"));
  EXPECT_THAT(lines, testing::HasSubstr("TfmPropertyPage FormShow"));
}

TEST_F(PropertyPage, ALetterInThePasswordIsRefusedAndTheFrameStaysOpen) {
  user_.Expect([](ui::Window& frame) {
    auto& apply = frame.Find<QWidget>(u"Применить");
    EXPECT_FALSE(apply.isEnabled());  // nothing to apply yet
    frame.Type(u"Таймаут:", u"2000");
    EXPECT_FALSE(apply.isEnabled());                              // only the password marks the page modified
    frame.Find<QLineEdit>(u"edtPassword").setValidator(nullptr);  // as a paste would
    frame.Type(u"Пароль:", u"12a");
    frame.Press(u"Применить");
    EXPECT_TRUE(apply.isEnabled());
    frame.Type(u"Пароль:", u"31");
    frame.Press(u"Применить");
    EXPECT_FALSE(apply.isEnabled());
    frame.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Неверное значение поля 'Пароль'.");
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::Password), 31);
}

TEST_F(PropertyPage, AnEmptiedNumberIsRefusedNamingItsFieldAndTheFrameStaysOpen) {
  const int32_t timeout = driver_.Get(fk::Timeout);
  user_.Expect([](ui::Window& frame) {
    frame.Type(u"Таймаут:", u"");
    frame.Press(u"OK");  // refused: the box comes next
    EXPECT_EQ(frame.Widget().focusWidget(), &frame.Find<QWidget>(u"edtTimeout"));
    frame.Press(u"Отмена");
  });
  user_.ExpectMessage(u"Неверное значение поля 'Таймаут'.\r\n\"\" не является целым числом.");
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::Timeout), timeout);
}

TEST_F(PropertyPage, TheExchangeDialogRefusesAShortTimeOutAndGivesTheTimeOutBack) {
  driver_.Set(fk::ComNumber, 7);
  user_.Expect([](ui::Window& frame) {
    frame.Press(u"Параметры обмена...");
    frame.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Установка параметров обмена");
    dialog.Choose(u"Интерфейс:", u"RS-232");
    dialog.Type(u"Таймаут:", u"999");
    dialog.Press(u"Проверка связи");  // refused: the box comes next
    dialog.Type(u"Таймаут:", u"1000");
    dialog.Press(u"Проверка связи");
    EXPECT_THAT(dialog.Text(u"edtResult").toStdString(), testing::EndsWith(" № 12345678"));
    dialog.Choose(u"Интерфейс:", u"TCP");
    EXPECT_TRUE(dialog.Find<QWidget>(u"edtTCPPort").isEnabled());
    EXPECT_FALSE(dialog.Find<QWidget>(u"edtTimeout").isEnabled());
    // A single border: the dialog keeps its designed size, every line whole in it.
    const QWidget& window = dialog.Widget();
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.size(), QSize(449, 215));
    EXPECT_LE(window.minimumSizeHint().width(), 449);
    EXPECT_EQ(dialog.CutTexts(), QStringList());
    dialog.Screenshot(u"driver_exchange_params");
    dialog.Press(u"Закрыть");
  });
  user_.ExpectMessage(u"Некорректное значение таймаута (<1000)");
  const int32_t timeout = driver_.Get(fk::Timeout);
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::Timeout), timeout);
}

TEST_F(PropertyPage, LogicalDevicesAreAddedWithTheFreeNumberAndRenamedAsTyped) {
  user_.Expect([](ui::Window& frame) {
    frame.Press(u"btnDevices");
    EXPECT_TRUE(frame.Find<QComboBox>(u"cbDevices").isEnabled());
    frame.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Логические устройства");
    auto& list = dialog.Find<QListWidget>(u"lbDevices");
    const int before = list.count();
    dialog.Press(u"Добавить");
    ASSERT_EQ(list.count(), before + 1);
    list.setCurrentRow(before);
    dialog.Type(u"edtDeviceName", u"Касса");
    EXPECT_TRUE(list.item(before)->text().endsWith(u" Касса"));
    dialog.Screenshot(u"driver_logical_devices");
    dialog.Press(u"Закрыть");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
}

TEST_F(PropertyPage, TheSettingsDialogOpensFromThePage) {
  user_.Expect([](ui::Window& frame) {
    frame.Press(u"Дополнит. параметры...");
    frame.Press(u"О драйвере...");
    frame.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Дополнительные параметры");
    dialog.Press(u"Отмена");
  });
  user_.Expect([](ui::Window& about) {
    EXPECT_EQ(about.Title(), u"О программе");
    auto& versions = about.Find<QListWidget>(u"lbVersions");
    EXPECT_TRUE(versions.item(0)->text().startsWith(u"Версия драйвера: "));
    EXPECT_TRUE(versions.item(0)->text().endsWith(u" (64-bit)")) << versions.item(0)->text().toStdString();
    EXPECT_EQ(versions.item(1)->text(), u"Версия сервера: недоступна");  // no server: a local link
    about.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// A register on TCP announces itself with socat; the row picked is the link that the page tests.
TEST_F(PropertyPage, AnAnnouncedRegisterIsPickedAndAnswersTheConnectionTest) {
  const uint16_t tcp_port = stand_.ServeTcp();
  const uint16_t search_port = UdpSocket().Port();
  qputenv("TILLON_FISKORA_SEARCH_PORT", QByteArray::number(search_port));
  user_.Expect([](ui::Window& frame) {
    frame.Choose(u"Подключение:", u"TCP сокет");
    frame.Press(u"Поиск оборудования...");
    EXPECT_EQ(frame.Text(u"Адрес:"), u"127.0.0.1");
    frame.Press(u"Проверка связи");
    EXPECT_THAT(frame.Text(u"Код ошибки:").toStdString(), testing::EndsWith(" № 12345678"));
    frame.Press(u"OK");
  });
  user_.Expect([&](ui::Window& search) {
    EXPECT_EQ(search.Title(), u"Поиск оборудования (TCP)");
    EXPECT_FALSE(search.Find<QWidget>(u"ОК").isEnabled());
    const std::string command = "printf 'SN:12345678;IP:127.0.0.1;port:" + std::to_string(tcp_port) +
                                "' | socat - UDP-SENDTO:127.0.0.1:" + std::to_string(search_port);
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto& list = search.Find<QTreeWidget>(u"lvDevices");
    const Deadline deadline = Deadline::After(Milliseconds(10000));
    while (list.topLevelItemCount() == 0 && !deadline.Passed())
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(list.topLevelItemCount(), 1);
    list.setCurrentItem(list.topLevelItem(0));
    EXPECT_EQ(search.Widget().size(), QSize(465, 227));
    search.Screenshot(u"driver_network_search");
    search.Press(u"ОК");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  qunsetenv("TILLON_FISKORA_SEARCH_PORT");
  EXPECT_EQ(driver_.Get(fk::TCPPort), tcp_port);
  EXPECT_EQ(driver_.Get(fk::ConnectionType), 6);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// The register waits on a pseudo terminal that the driver does not know yet; the search finds it.
TEST_F(PropertyPage, ASerialSearchFindsTheRegisterAndItAnswersTheConnectionTest) {
  driver_.Set(fk::ComNumber, 1);
  user_.Expect([](ui::Window& frame) {
    frame.Press(u"Поиск оборудования...");
    EXPECT_EQ(frame.Text(u"COM порт:"), u"COM 7");
    frame.Press(u"Проверка связи");
    EXPECT_THAT(frame.Text(u"Код ошибки:").toStdString(), testing::EndsWith(" № 12345678"));
    frame.Press(u"OK");
  });
  user_.Expect([](ui::Window& search) {
    ASSERT_EQ(search.Title(), u"Поиск оборудования") << search.Message().toStdString();
    search.Press(u"Начать");
    auto& ok = search.Find<QWidget>(u"OK");
    const Deadline deadline = Deadline::After(Milliseconds(20000));
    while (!ok.isEnabled() && !deadline.Passed()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(ok.isEnabled());
    auto& list = search.Find<QTreeWidget>(u"lvPorts");
    EXPECT_EQ(list.currentItem()->text(0), u"COM7");
    search.Press(u"OK");
  });
  ASSERT_EQ(driver_.Call(fk::ShowProperties), 0);
  EXPECT_EQ(driver_.Get(fk::ComNumber), 7);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// The register hears only 4800 baud: the new speed is written over a link at the speed in use,
// and a refusal puts the speed in use back in the list.
TEST(ExchangeDialog, NewParametersAreWrittenOverTheLinkInUse) {
  stand::RegisterStand stand({.line_speed = 4800});
  stand.ServePty(7);
  ui::DialogDriver user;
  IFiskora49 driver = Fiskora_create();
  driver.Set(fk::Password, 30);
  driver.Set(fk::ComNumber, 7);
  driver.Set(fk::BaudRate, 1);
  driver.Set(fk::Timeout, 3000);
  user.Expect([](ui::Window& frame) {
    frame.Press(u"Параметры обмена...");
    frame.Press(u"Отмена");
  });
  user.Expect([&stand](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"Скорость:"), u"4800");
    EXPECT_EQ(dialog.Text(u"Интерфейс:"), u"RS-232");
    stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) { device.FailNext(0x14, 0x33); });
    dialog.Choose(u"Скорость:", u"19200");
    dialog.Type(u"Таймаут:", u"2000");
    dialog.Press(u"Установить параметры обмена");
    EXPECT_TRUE(dialog.Text(u"edtResult").startsWith(u"Результат: Ошибка (51, "))
        << dialog.Text(u"edtResult").toStdString();
    EXPECT_EQ(dialog.Text(u"Скорость:"), u"4800") << "the speed in use";

    dialog.Choose(u"Скорость:", u"19200");
    dialog.Press(u"Установить параметры обмена");
    EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Успешно");
    const auto [speed, timeout] = stand.With(
        [](stand::FiscalRegister& device, stand::RegisterWire&) { return device.ExchangeParams(); });
    EXPECT_EQ(speed, 3);
    EXPECT_EQ(timeout, 162) << "2000 ms, in steps of 150 above 150";
    dialog.Press(u"Закрыть");
  });
  ASSERT_EQ(driver.Call(fk::ShowProperties), 0);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

// Each interface of the register keeps its own exchange parameters. A TCP port above 65535, which
// the port's one-byte code cannot carry, or a time-out above what its byte holds, is refused before
// anything is sent, and the port is not kept; one whose code names another port is written only
// when the user, told which, agrees, and the dialog keeps the port the register holds; one it
// can carry is written to the TCP interface alone and read back from it, and the serial line's
// speed stays readable. A speed code that the driver has no speed for is refused when it is read,
// and the driver keeps its own.
TEST(ExchangeDialog, EachInterfaceKeepsItsOwnParametersAndAPortAbove65535IsRefused) {
  stand::RegisterStand stand;
  stand.ServePty(7);
  ui::DialogDriver user;
  IFiskora49 driver = Fiskora_create();
  driver.Set(fk::Password, 30);
  driver.Set(fk::ComNumber, 7);
  driver.Set(fk::Timeout, 3000);
  const int32_t tcp_port = driver.Get(fk::TCPPort);
  const auto params = [&stand](int port) {
    return stand.With(
        [port](stand::FiscalRegister& device, stand::RegisterWire&) { return device.ExchangeParams(port); });
  };
  const std::pair<int, int> serial = params(0), tcp = params(128);
  user.Expect([](ui::Window& frame) {
    frame.Press(u"Параметры обмена...");
    frame.Press(u"Проверка связи");
    EXPECT_THAT(frame.Text(u"Код ошибки:").toStdString(), testing::EndsWith(" № 12345678"));
    frame.Press(u"Отмена");
  });
  user.Expect([&](ui::Window& dialog) {
    dialog.Choose(u"Интерфейс:", u"TCP");
    for (const QString& port : {u"70000"_s, u"99999999"_s}) {
      dialog.Type(u"edtTCPPort", port);
      dialog.Press(u"Установить параметры обмена");
      EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Ошибка (-9, Неверное значение свойства TCPPort.)");
      EXPECT_EQ(params(128), tcp);
      EXPECT_EQ(driver.Get(fk::TCPPort), tcp_port) << "not kept";
    }
    // A port that the code cannot carry is written only once the user has been told which port
    // the register will hold in its place.
    const QString before = dialog.Text(u"edtResult");
    dialog.Type(u"edtTCPPort", u"8000");
    dialog.Press(u"Установить параметры обмена");  // declined
    EXPECT_EQ(params(128), tcp);
    EXPECT_EQ(dialog.Text(u"edtResult"), before);
    dialog.Type(u"edtTCPPort", u"7778");
    dialog.Press(u"Установить параметры обмена");  // accepted
    EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Успешно");
    EXPECT_EQ(params(128), std::pair(0x12, 0));
    EXPECT_EQ(dialog.Text(u"edtTCPPort"), u"4146");
    EXPECT_EQ(driver.Get(fk::TCPPort), 4146);
    dialog.Type(u"edtTCPPort", u"4144");  // code 0x10, carried as it is: nothing is asked
    dialog.Press(u"Установить параметры обмена");
    EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Успешно");
    EXPECT_EQ(params(128), std::pair(0x10, 0));
    EXPECT_EQ(params(0), serial);
    dialog.Type(u"edtTCPPort", u"0");
    dialog.Press(u"Прочитать параметры обмена");
    EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Успешно");
    EXPECT_EQ(dialog.Text(u"edtTCPPort"), u"4144");
    dialog.Choose(u"Интерфейс:", u"RS-232");
    dialog.Press(u"Прочитать параметры обмена");
    EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Успешно");
    EXPECT_EQ(dialog.Text(u"Скорость:"), u"115200");
    dialog.Type(u"Таймаут:", u"200000");  // its byte would say 64 ms
    dialog.Press(u"Установить параметры обмена");
    EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Ошибка (-9, Неверное значение свойства Timeout.)");
    EXPECT_EQ(params(0), serial);
    // A speed code beyond the list, sent by another program, is refused by the register, and the
    // next read shows the speed it kept (the driver's own refusal of such a code is the engine's).
    EXPECT_EQ(stand.With([](stand::FiscalRegister& device, stand::RegisterWire&) {
      return device.Execute(QByteArray::fromHex("141e000000001096"));
    }),
              QByteArray::fromHex("1433"));
    dialog.Choose(u"Скорость:", u"4800");
    dialog.Press(u"Прочитать параметры обмена");
    EXPECT_EQ(dialog.Text(u"edtResult"), u"Результат: Успешно");
    EXPECT_EQ(dialog.Text(u"Скорость:"), u"115200");
    dialog.Press(u"Закрыть");
  });
  struct Question {
    int typed, held;
    const char16_t* answer;
  };
  for (const Question question : {Question{8000, 4144, u"Нет"}, {7778, 4146, u"Да"}}) {
    user.Expect([question](ui::Window& box) {
      EXPECT_EQ(box.Message(),
                Format(u"ККТ хранит порт TCP кодом из одного байта и не может хранить порт %d: "
                       u"после записи ККТ будет хранить порт %d.\r\nУстановить параметры обмена?",
                       question.typed, question.held));
      if (question.typed == 8000) box.Screenshot(u"driver_exchange_tcp_port_question");
      box.Press(question.answer);
    });
  }
  ASSERT_EQ(driver.Call(fk::ShowProperties), 0) << driver.Get(fk::ResultCodeDescription).toStdString();
  EXPECT_EQ(driver.Get(fk::TCPPort), 4144);
  // The property itself keeps the code's reading of whatever a program sets.
  driver.Set(fk::TCPPort, 7778);
  EXPECT_EQ(driver.Get(fk::TCPPort), 7778);
}

}  // namespace
}  // namespace tillon::driver
