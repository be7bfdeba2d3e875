// The page "Знак ID": the marking-code scanner's port and status light, its search, its link test,
// and the QR code through which it agrees a key with the register.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// The arguments are fixed as name, type, firmware version and hardware version, so a format passed
// here must take one string and then three numbers in that order. With %.2x a type of 5 reads
// "05", and with %.4x a version of 18 reads "0012".
QString ScannerText(const IFiskora49& d, QStringView format) {
  return Format(format, d.Get(fk::MCScannerDeviceName), d.Get(fk::MCScannerDeviceType),
                d.Get(fk::MCScannerFirmwareVersion), d.Get(fk::MCScannerHardwareVersion));
}

}  // namespace

TParamPage* MakeZnakIDPage(const DialogContext& context) {
  // A copy, since the button handlers capture it and run long after the context reference has
  // gone.
  const IFiskora49 d = context.driver;
  QStringList ports;
  // Index 0 holds COM1, so a port number is always one more than its place in the list.
  for (int port = 1; port <= 255; ++port) ports << u"COM"_s + QString::number(port);
  // The handlers need the page, but the page is built from rows that already contain them. They
  // share this pointer, which is null until the page is made at the end, so none of them may be
  // called while the rows are being put together.
  const auto page = std::make_shared<RowsPage*>(nullptr);
  const auto info = [page](const QString& text) {
    SetControlText(**page, u"edtInfo", text);
    // The driver calls that follow keep this thread busy. Without processing events here,
    // "Поиск..." or "Проверка связи..." would not be painted until the call had ended.
    QApplication::processEvents();
  };
  // Reads the box itself and not the driver's property, so a port just chosen counts before the
  // page is stored. Index 6 gives port 7.
  const auto chosen_port = [page] {
    return (*page)->findChild<QComboBox*>(u"cbScannerComPort"_s)->currentIndex() + 1;
  };
  const ui::Rows rows = {
      ui::CheckRow(u"Автоматически управлять индикацией сканера ЗНАК ID при проверке КМ",
                   BoolProperty(d, fk::MCScannerAutoSendMCStatus))
          .Named(u"chkMCScannerAutoSendMCStatus"),
      ui::ChoiceRow(u"COM порт сканера:", IntProperty(d, fk::MCScannerComNumber), ui::Numbered(ports, 1))
          .Named(u"cbScannerComPort"),
      ButtonRow(u"Найти сканер",
                [d, info, page] {
                  info(u"Поиск..."_s);
                  if (d.Call(fk::MCScannerSearchDevice) != 0) return info(u"Сканер не найден"_s);
                  // A port found is shown in the box, port 7 at index 6; zero or less leaves the
                  // selection alone.
                  if (const int32_t port = d.Get(fk::MCScannerComNumber); port > 0) {
                    SetControlIndex(**page, u"cbScannerComPort", port - 1);
                  }
                  info(ScannerText(d, u"Найден: %s (%.2x); Fw ver: 0x%.4x; Hw ver: 0x%.4x"));
                }),
      ButtonRow(u"Провериь связь со сканером",
                [d, info, chosen_port] {
                  info(u"Проверка связи..."_s);
                  // Set before the status is read, so that the test uses the port on the screen.
                  // The driver keeps this port from here on, even before the page's own values are
                  // stored.
                  d.Set(fk::MCScannerComNumber, chosen_port());
                  if (d.Call(fk::MCScannerReadDeviceStatus) != 0) return info(u"Нет связи"_s);
                  info(ScannerText(d, u"Есть связь: %s (0x%.2x) ; Fw ver: 0x%.4x; Hw ver: 0x%.4x"));
                }),
      ButtonRow(
          u"Распечатать QR код для согласования со сканером",
          [d, page] {
            RowsPage& shown = **page;
            // The page's values go to the driver first, so that the steps below work with the port
            // now shown.
            shown.UpdateObject();
            const int32_t dot_size = FieldInteger(*shown.findChild<QLineEdit*>(u"edtDotSize"_s));
            // Every step runs, a failed one shown; the code is said to be printed only when none failed.
            bool succeeded = true;
            // Shows each result and remembers a failure: once succeeded is false, no later success
            // turns it back. Results 0, 5, 0 still leave it false.
            const auto step = [&](int32_t result) {
              shown.Check(result);
              succeeded = succeeded && result == 0;
            };
            step(d.Call(fk::MCScannerReadKey));
            step(d.Call(fk::MCScannerKeyAgreement));
            // All barcode properties must be set before Print2DBarcode, which takes its input from
            // them. The dot size typed on the page travels in the third parameter.
            d.Set(fk::BarcodeType, 3);
            d.Set(fk::BarcodeStartBlockNumber, 0);
            d.Set(fk::BarcodeParameter1, 0);
            d.Set(fk::BarcodeParameter2, 0);
            d.Set(fk::BarcodeParameter3, dot_size);
            d.Set(fk::BarcodeParameter4, 0);
            d.Set(fk::BarcodeParameter5, 1);
            d.Set(fk::BarcodeAlignment, 1u);
            step(d.Call(fk::Print2DBarcode));
            d.Set(fk::StringQuantity, 14);
            step(d.Call(fk::FeedDocument));
            // The user is told to scan the code only after the key steps, the printing and the
            // feeding have all returned 0.
            if (!succeeded) return;
            ui::ShowInformation(
                u"Информация",
                u"QR код распечатан на ККТ.\r\nОтсканируйте его сканером\r\nдля согласования сканера и ККТ");
          }),
      ui::Row{u"Размер точки QR (3..8):"_s,
              [] {
                auto* edit = new QLineEdit(u"8"_s);
                edit->setMaxLength(1);
                // This mask admits a single digit or a blank.
                edit->setInputMask(u"9"_s);
                // Nothing to load or store: the dot size is no driver property and lives only in
                // this field, from where the print button reads it.
                return ui::Editor{.widget = edit, .load = [] {}, .store = [] {}};
              }}
          .Named(u"edtDotSize"),
      ui::Row{u"Состояние сканера:"_s,
              [] {
                auto* edit = new QLineEdit;
                edit->setReadOnly(true);
                // Filled by the search and link handlers through info, never from a driver
                // property.
                return ui::Editor{.widget = edit, .load = [] {}, .store = [] {}};
              }}
          .Named(u"edtInfo"),
  };
  auto* made = new RowsPage(u"Знак ID", rows);
  *page = made;
  return made;
}

}  // namespace tillon::driver::dialogs
