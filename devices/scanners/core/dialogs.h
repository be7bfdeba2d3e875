// The core's windows, which live in the ScannerDialogs module so that a till without a display
// never loads widgets: the device list and the about box. The device list works on the driver
// only through its automation members, so it sees exactly what a client sees. Only the calling
// thread may use them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "devices/scanners/core/core_log.h"
#include "devices/scanners/core/key_texts.h"
#include "platform/core/text.h"

#include "platform/automation/variant.h"

namespace tillon::scanners {

// What the device search found, in the texts that the settings page takes over; "-1" is none.
struct FindResult {
  QString keyboard_name, time_dc = u"-1"_s, time_du = u"-1"_s, time_delta = u"-1"_s, stop_flag_text,
                         start_flag_text;
};

// The page's side, which the object calls on the delivery thread with each scanned event as
// text: the second driver's page text hook first, as "port : data", then the page's own events,
// as "port: data".
struct PageEvents {
  std::function<void(const QString&)> text_hook;
  std::function<void(const QString&)> data_event;
};

// The object's side of its settings page: the page opens with PageInit, handing its side,
// applies with PageSaveParams, tells PageCancelled when closed without applying, and closes with
// PageDone.
class PageLink {
 public:
  virtual ~PageLink() = default;
  virtual void PageInit(PageEvents events) = 0;
  virtual void PageDone() = 0;
  virtual void PageSaveParams() = 0;
  // The page was closed without applying what it changed since it opened or was last applied:
  // the changes stay in the running core, and the registry keeps the values it had.
  virtual void PageCancelled() = 0;
  // The file version of the driver's own module, which the page's caption and About box show.
  virtual QString DriverVersion() = 0;
  // The unique ids of the keyboards present, after the devices' keyboards were looked up again.
  virtual QStringList Keyboards() = 0;
  // The device search's keyboards: from StartKeySearch until StopKeySearch every key of every
  // keyboard goes to `on_key`, with the unique id of its keyboard (empty for one the system did not
  // name), on the thread of the process's windows, and then on to the application; the devices see
  // none of them. Answers the unique ids of the keyboards present, "All Keyboards" left out.
  virtual QStringList StartKeySearch(std::function<void(const TKeyRecord&, const QString&)> on_key) = 0;
  virtual void StopKeySearch() = 0;
  // A line of the page, and of the core's parts that its dialogs run, into the driver's log: the
  // second driver's only, which its page and device search write.
  virtual void PageLog(const QString& /*text*/, TCoreLine /*line*/) {}
};

// Which driver's page: the first's every model with its timings, reader and log dialogs, or the
// second's two models with the delta time on the page and the driver log dialog.
enum class PageBuild { kFirst, kSecond };

// The second driver's name: its log's banners give it in capitals, its page's About box as it is.
inline constexpr QStringView kSecondDriverName = u"Strobel";

class ScannerDialogs {
 public:
  virtual ~ScannerDialogs() = default;

  // Adds, deletes, selects and renames the logical devices through `driver`'s ResultCode,
  // ResultDescription, CurrentDeviceIndex, CurrentDeviceNumber, CurrentDeviceName, DeviceCount,
  // AddDevice and DeleteDevice. True when anything was changed, a click on a device included.
  virtual bool ShowDeviceDialog(const Variant& driver) = 0;
  // "Поиск оборудования": the logical devices are switched off while COM1 to COM32 are watched
  // with the current device's line settings, and every keyboard through `keyboards` when it is
  // given; on OK the chosen line settings go to the current device and the flags read off the
  // data come back, with the keyboard that typed and the key times measured on it. The devices'
  // states are restored in every case. Nothing when cancelled.
  virtual std::optional<FindResult> ShowFindDialog(const Variant& driver, int model, PageLink* keyboards) = 0;
  // "О драйвере": the title, the lines, then "Логгирование:  " and the keyboard hook's log folder,
  // beside the driver's picture and what the installation says of its supplier (docs/settings.md).
  virtual void ShowAboutBox(const QString& title, const QStringList& lines) = 0;
  // "Сканер штрихкода" in its frame (OK, Отмена, Применить) over `driver`'s automation members.
  // Every change acts at once on the driver; applying saves through `link`. True when applied.
  virtual bool ShowPropertyPage(const Variant& driver, PageLink& link, PageBuild build) = 0;
};

// The same through the module, loaded on first use. Raise ui::NoDisplayError without a display.
bool ShowDeviceDialog(const Variant& driver);
std::optional<FindResult> ShowFindDialog(const Variant& driver, int model, PageLink* keyboards = nullptr);
void ShowAboutBox(const QString& title, const QStringList& lines);
bool ShowPropertyPage(const Variant& driver, PageLink& link, PageBuild build);

}  // namespace tillon::scanners
