/*
 * Builds and runs the settings dialog of a barcode scanner driver in two builds, one for each
 * driver. SettingsPage creates the controls in Build, joins the driver in GetDriver, and from then
 * on writes a change straight into the driver through named properties, while UpdateControls
 * carries the driver's state back to the controls. Both directions share driver_, link_ and the
 * widget lists that decide what is shown and what is locked. PropertyFrame wraps the page with its
 * buttons and turns them into calls to Apply and Cancel. RunPropertyPage owns the frame for one
 * modal run; destroying it puts back what the page changed for its own use.
 */
#include "devices/scanners/dialogs/settings_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "devices/scanners/core/vocabulary.h"
#include "devices/scanners/dialogs/option_dialogs.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::scanners {
namespace {

constexpr QStringView kPageCaption = u"Сканер штрихкода";

// One row of a fixed list. The value is stored as the item's data, and the page writes and looks
// up that data, so rows may be reordered or recaptioned freely, but a value must stay what the
// driver expects.
struct Item {
  QStringView caption;
  int value;
};
// These values are the driver's Model codes, and UpdateControls sorts them into families. It also
// knows the codes 7, 8, 21 and 22, which have no row here: for such a model the list shows no
// selection, though the right controls still appear.
constexpr Item kFirstModels[] = {{u"Сканер штрих-кода RS-232", 0},
                                 {u"Считыватель магнитных карт RS-232", 1},
                                 {u"Ресторанная клавиатура (OT-201)", 5},
                                 {u"Cчитыватель магнитных карт USB NCR", 6},
                                 {u"Сканер TCP/IP Корвел-600", 9},
                                 {u"Сканер штрих-кода клавиатурный", 31},
                                 {u"Cчитыватель магнитных карт клавиатурный", 32}};
constexpr Item kSecondModels[] = {{u"Сканер штрихкода RS-232", 0}, {u"Сканер штрихкода клавиатурный", 31}};
// Two of these values are tested or written as plain numbers further down: 7 opens the marker's
// text edit and its button, and 8 is what FindDevice writes when no start marker was found.
// Renumbering them here means changing those places too.
constexpr Item kMarkers[] = {{u"CR (0DH)", 0},     {u"LF (0AH)", 1},  {u"CR/LF (0D0AH)", 2},
                             {u"Space (20H)", 3},  {u"Tab (09H)", 4}, {u"Esc (1BH)", 5},
                             {u"Ctrl-C (03H)", 6}, {u"Указанный", 7}, {u"Отсутствует", 8}};
// The value is a code, not the count of bits: choosing "1 бит" writes StopBits 0 and "2 бита"
// writes 2. A driver value of 1 matches no row and leaves the list without a selection.
constexpr Item kStopBits[] = {{u"1 бит", 0}, {u"2 бита", 2}};

QComboBox* List(const QString& name) {
  auto* list = new QComboBox;
  list->setObjectName(name);
  return list;
}
void AddItems(QComboBox* list, std::span<const Item> items) {
  for (const Item& item : items) list->addItem(item.caption.toString(), item.value);
}
void AddItems(QComboBox* list, std::span<const CodeItem> items) {
  for (const CodeItem& item : items) list->addItem(item.caption.toString(), item.code);
}
// The item of that value, or none.
void Select(QComboBox* list, int value) {
  // findData gives -1 for a value that is not in the list, and setCurrentIndex(-1) then clears the
  // selection instead of leaving the previous, misleading one. The blocker keeps a refresh from
  // the driver from looking like a change of the index.
  const QSignalBlocker blocker(list);
  list->setCurrentIndex(list->findData(value));
}

// The page edits the live driver rather than a copy of its settings: a handler writes its property
// at once, and Apply or Cancel later tells the link what to make of it. Handlers run inside Run,
// which shows a failure and then the driver's result code.
class SettingsPage : public QWidget {
 public:
  // The order matters. The log scope comes first so that it covers the rest, and Build must
  // precede GetDriver, whose event handlers capture result_. A failure to join is kept in
  // attached_, which the frame checks before it shows anything.
  SettingsPage(const Variant& driver, PageLink& link, PageBuild build)
      : driver_(driver), link_(link), second_(build == PageBuild::kSecond) {
    setObjectName(u"TfmPage"_s);
    if (second_) {
      // The device search's ports write into the driver's log while the page is open.
      core_log_ = std::make_unique<TCoreLogScope>(
          [&link](const QString& text, TCoreLine line) { link.PageLog(text, line); });
    }
    Build();
    attached_ = GetDriver();
  }

  ~SettingsPage() override {
    if (!attached_) return;
    // What the page changed to hear every event goes back as it was; so do the log settings.
    try {
      // These two are restored only if UpdatePropertyPage ran, since only then do the saved values
      // come from the driver. Nothing may escape a destructor, so a failed write is dropped, and
      // PageDone after the block still tells the link that the page is gone.
      if (updated_) {
        driver_.Set(u"AutoDisable", auto_disable_);
        driver_.Set(u"DataEventEnabled", data_event_enabled_);
      }
      SaveLogSettings();
    } catch (const std::exception&) {
    }
    link_.PageDone();
  }

  // The designed 387 by 392, or what the controls shown need where that is more.
  QSize sizeHint() const override { return minimumSizeHint().expandedTo(QSize(387, 392)); }

  // Whether the page reached its driver and joined it; a page that did not changes nothing.
  bool Attached() const { return attached_; }

  QString Caption() const { return u"Сканер штрихкода. v." + link_.DriverVersion(); }

  // May be called repeatedly: the frame calls it once, the device list and the search call it
  // again. The updated_ flag makes the first call alone save the event settings. If AutoDisable
  // was true, that call saves true and writes false; saving again would pick up the page's own
  // false, and the destructor would put back the wrong value.
  void UpdatePropertyPage() {
    if (!updated_) {
      updated_ = true;
      auto_disable_ = driver_.Get(u"AutoDisable").ToBool();
      data_event_enabled_ = driver_.Get(u"DataEventEnabled").ToBool();
      driver_.Set(u"AutoDisable", false);
      driver_.Set(u"DataEventEnabled", true);
    }
    UpdateControls();
  }

  // If PageSaveParams throws, modified_ stays true and the exception goes on to the frame, which
  // then neither closes nor disables its Apply button.
  void Apply() {
    link_.PageSaveParams();
    modified_ = false;
  }
  // Closed without applying: what changed stays in the running core, not in the registry.
  void Cancel() {
    if (attached_) ui::ShowingErrors([&] { link_.PageCancelled(); });
  }
  bool Modified() const { return modified_; }
  std::function<void(bool)> OnModified;

 protected:
  // Each show reads the log settings again and refreshes the markers; the first driver's page, on
  // its first show for a client other than 1C, also brings its frame to the middle of the screen.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (!attached_ || event->spontaneous()) return;  // not when the display gives it back
    try {
      // shows_ grows only after the log settings have been read, so a first show that fails there
      // leaves the next one to centre the frame again.
      if (!second_ && shows_ == 0 && driver_.Get(u"ClientType").ToInt() != 1) CentreFrame();
      ReadLogSettings();
      if (!second_) ++shows_;
      ShowMarkers();
      clear_->setText({});
    } catch (const std::exception& error) {
      // Told once the frame is up, not from inside its showing.
      QMetaObject::invokeMethod(
          this,
          [text = Format(u"Ошибка драйвера сканера(2):\r\n%s", ErrorText(error))] {
            ui::ShowError(QApplication::applicationName(), text);
          },
          Qt::QueuedConnection);
    }
  }

 private:
  void CentreFrame() {
    QWidget* frame = window();
    const QScreen* screen = frame->screen();
    if (!screen) return;
    frame->adjustSize();  // the frame's size at its showing, which comes after the page's
    // frameGeometry includes the window's borders and title, and move places that same outer
    // corner, so the two agree. In an available area of 1920 by 1040 at the origin, a frame of 400
    // by 600 goes to (760, 220).
    QRect place = frame->frameGeometry();
    place.moveCenter(screen->availableGeometry().center());
    frame->move(place.topLeft());
  }

  // Registers a control for EnableControls. All of them go into all_ and follow
  // PropertyPageEnabled; with tag left true the control also goes into tagged_ and is locked while
  // the device is on. Pass false for what must stay usable with a running device, such as the
  // device switch itself.
  template <class W>
  W* Named(W* widget, const QString& name, bool tag = true) {
    widget->setObjectName(name);
    if (tag) tagged_ << widget;
    all_ << widget;
    return widget;
  }
  // Labels go into tagged_ but not into all_, so SetAllEnabled leaves them alone and
  // EnableControls needs its second loop to reach them.
  QLabel* Label(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    tagged_ << label;
    return label;
  }

  // Creates the controls first and connects them after, because several handlers use more than one
  // control. Controls that only one build has stay null in the other, so code shared by both must
  // test them. In the layouts, row counts the page's grid and g the grid inside the group box.
  void Build() {
    auto* layout = new QGridLayout(this);
    layout->setVerticalSpacing(3);
    int row = 0;
    devices_ = Named(List(u"cbDevices"_s), u"cbDevices"_s, false);
    auto* device_list = Named(new QToolButton, u"btnDevices"_s, false);
    device_list->setText(u"±"_s);
    device_list->setToolTip(u"Редактировать список устройств"_s);
    devices_button_ = device_list;
    layout->addWidget(devices_, row, 0, 1, 3);
    layout->addWidget(device_list, row++, 3);
    enabled_ = Named(new QCheckBox(u"Устройство включено"_s), u"chbDeviceEnabled"_s, false);
    layout->addWidget(enabled_, row++, 0, 1, 4);

    auto* group = Named(new QGroupBox(u"Текущее устройство:"_s), u"GroupBox1"_s, false);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(3);
    int g = 0;
    model_ = Named(List(u"cbModel"_s), u"cbModel"_s);
    if (second_) {
      AddItems(model_, kSecondModels);
    } else {
      AddItems(model_, kFirstModels);
    }
    grid->addWidget(Label(u"Модель:"_s, model_), g, 0);
    grid->addWidget(model_, g++, 1, 1, 3);
    // Builds one marker row and fills the three member pointers through its reference parameters.
    // The side goes into the object names: "Start" gives cbStartFlag, edtStartFlagText and
    // btnStartFlag.
    const auto marker_row = [&](const QString& side, const QString& caption, QComboBox*& kind,
                                QLineEdit*& text, QPushButton*& more) {
      kind = Named(List(u"cb" + side + u"Flag"), u"cb" + side + u"Flag");
      AddItems(kind, kMarkers);
      text = Named(new QLineEdit, u"edt" + side + u"FlagText");
      FitMarkerEdit(*text);
      // Runs for typed text and for setText alike, but not under a signal blocker, which is why
      // ShowMarkers fits the edits itself.
      connect(text, &QLineEdit::textChanged, text, [text] { FitMarkerEdit(*text); });
      more = Named(new QPushButton(u"..."_s), u"btn" + side + u"Flag");
      more->setFixedWidth(24);
      grid->addWidget(Label(caption, kind), g, 0);
      grid->addWidget(kind, g, 1);
      grid->addWidget(text, g, 2);
      grid->addWidget(more, g++, 3);
    };
    marker_row(u"Start"_s, u"Старт-флаг:"_s, start_kind_, start_text_, start_more_);
    marker_row(u"Stop"_s, u"Стоп-флаг:"_s, stop_kind_, stop_text_, stop_more_);
    min_length_ = Named(new QLineEdit, u"edtMinBarcodeLength"_s);
    grid->addWidget(Label(u"Длина:"_s, min_length_), g, 0);
    grid->addWidget(min_length_, g, 1);
    if (!second_) {
      extra_ = Named(new QPushButton(u"Дополнительно..."_s), u"btnExtraProp"_s);
      grid->addWidget(extra_, g, 2, 1, 2);
    }
    ++g;
    if (second_) {
      // Untagged, so the time can be changed while the device is on. delta_ exists in the second
      // build only.
      delta_ = Named(new QLineEdit, u"edtTimeDelta"_s, false);
      auto* label = new QLabel(u"Время (Delta), мс;\n 0-не исп."_s);
      label->setObjectName(u"lblTimeDelta"_s);
      label->setBuddy(delta_);
      // The caption has two lines; without a minimum height the tight grid could squeeze the
      // second one.
      label->setMinimumHeight(label->sizeHint().height());
      grid->addWidget(label, g, 0);
      grid->addWidget(delta_, g++, 1);
    }
    port_ = Named(List(u"cbPortNumber"_s), u"cbPortNumber"_s);
    for (int number = 1; number <= 256; ++number) port_->addItem(PortItemCaption(number), number);
    baud_ = Named(List(u"cbBaudRate"_s), u"cbBaudRate"_s);
    // The two arrays run in parallel: the speed at k is what the user reads, the code at k is what
    // the driver gets, so they must keep the same length and order.
    for (size_t k = 0; k < kBaudRates.size(); ++k)
      baud_->addItem(QString::number(kBaudRates[k]), kBaudRateCodes[k]);
    parity_ = Named(List(u"cbParity"_s), u"cbParity"_s);
    AddItems(parity_, kParityItems);
    data_bits_ = Named(List(u"cbDataBits"_s), u"cbDataBits"_s);
    AddItems(data_bits_, kDataBitsItems);
    stop_bits_ = Named(List(u"cbStopBits"_s), u"cbStopBits"_s);
    AddItems(stop_bits_, kStopBits);
    const std::pair<QString, QComboBox*> serial[] = {{u"Порт:"_s, port_},
                                                     {u"Скорость:"_s, baud_},
                                                     {u"Четность:"_s, parity_},
                                                     {u"Бит в байте:"_s, data_bits_},
                                                     {u"Стоп битов:"_s, stop_bits_}};
    for (const auto& [caption, list] : serial) {
      QLabel* label = Label(caption, list);
      grid->addWidget(label, g, 0);
      grid->addWidget(list, g++, 1, 1, 3);
      // The label joins the list in serial_, so the whole row vanishes together when the model is
      // not a serial one. reader_, tcp_ and kernel_ work the same way; in the second build the
      // first two stay empty and their loops do nothing.
      serial_ << label << list;
    }
    dtr_ = Named(new QCheckBox(u"DTR"_s), u"chbDTREnabled"_s);
    rts_ = Named(new QCheckBox(u"RTS"_s), u"chbRTSEnabled"_s);
    utf8_ = Named(new QCheckBox(u"Конвертация из UTF8"_s), u"chkConvertUTF8"_s, false);
    grid->addWidget(dtr_, g, 0);
    grid->addWidget(rts_, g++, 1);
    grid->addWidget(utf8_, g++, 0, 1, 4);
    serial_ << dtr_ << rts_ << utf8_;
    if (!second_) {
      parse_tracks_ = Named(new QCheckBox(u"Разделять на дорожки"_s), u"cbxParseTracks"_s);
      parse_more_ = Named(new QPushButton(u"..."_s), u"btnParseTracks"_s);
      parse_more_->setFixedWidth(24);
      grid->addWidget(parse_tracks_, g, 0, 1, 3);
      grid->addWidget(parse_more_, g++, 3);
      reader_ << parse_tracks_ << parse_more_;
      ip_ = Named(new QLineEdit, u"edIPAddress"_s);
      test_ = Named(new QPushButton(u">"_s), u"btnTestConnection"_s);
      test_->setFixedWidth(24);
      QLabel* ip_label = Label(u"IP"_s, ip_);
      ip_label->setObjectName(u"lbIPAddress"_s);
      grid->addWidget(ip_label, g, 0);
      grid->addWidget(ip_, g, 1, 1, 2);
      grid->addWidget(test_, g++, 3);
      tcp_ << ip_label << ip_ << test_;
    }
    keyboard_ = Named(List(u"cmbKernelDevice"_s), u"cmbKernelDevice"_s);
    QLabel* keyboard_label = Label(u"Устройство:"_s, keyboard_);
    keyboard_label->setObjectName(u"lbDevceUniqieId"_s);
    refresh_ = Named(new QPushButton(u"Обновить список"_s), u"btnRefreshKernelDevice"_s);
    grid->addWidget(keyboard_label, g, 0);
    grid->addWidget(keyboard_, g++, 1, 1, 3);
    grid->addWidget(refresh_, g, 1, 1, 2);
    kernel_ << keyboard_label << keyboard_ << refresh_;
    if (!second_) {
      exclusive_ = Named(new QCheckBox(u"Монопольный доступ"_s), u"cbxExclusiveAccess"_s);
      grid->addWidget(exclusive_, g, 3);
      kernel_ << exclusive_;
    }
    // The row is closed only here because in the first build exclusive_ shares it with the refresh
    // button.
    ++g;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(group, row++, 0, 1, 4);

    check_active_ = Named(new QCheckBox(u"Отслеживать активность"_s), u"chbCheckActive"_s, false);
    layout->addWidget(check_active_, row++, 0, 1, 4);
    if (!second_) {
      old_version_ = Named(new QCheckBox(u"Совместимость со старой версией"_s), u"chbOldVersion"_s, false);
      layout->addWidget(old_version_, row++, 0, 1, 4);
    }
    rdp_ = Named(new QCheckBox(u"Контроль номера COM порта по ID оборудования "_s), u"chkRdp"_s, false);
    layout->addWidget(rdp_, row++, 0, 1, 4);
    result_ = Named(new QLineEdit, u"edtResult"_s, false);
    result_->setReadOnly(true);
    auto* result_label = new QLabel(u"Результат:"_s);
    result_label->setObjectName(u"Label7"_s);
    result_label->setBuddy(result_);
    tagged_ << result_label;  // a static text, locked with the device's settings as all of them
    clear_ = Named(new QToolButton, u"btnClear"_s, false);
    clear_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    layout->addWidget(result_label, row, 0);
    layout->addWidget(result_, row, 1, 1, 2);
    layout->addWidget(clear_, row++, 3);
    auto* find = Named(new QPushButton(u"Поиск..."_s), u"btnFindDevice"_s, false);
    auto* about = Named(new QPushButton(u"О программе..."_s), u"btnAbout"_s, false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(find);
    auto* log = Named(new QPushButton(u"Лог драйвера"_s), u"btnLogDrvSetting"_s, false);
    bottom->addWidget(log);
    if (second_) {
      connect(log, &QPushButton::clicked, this, [this] { Run([&] { LogDialog(); }); });
    } else {
      // The first driver's page keeps its two log buttons hidden: its log settings are the
      // device's own and go back as they were read when the page ends.
      auto* device_log = Named(new QPushButton(u"Настройки лога ЛУ"_s), u"btnLogParams"_s, false);
      bottom->addWidget(device_log);
      for (QPushButton* hidden : {log, device_log}) hidden->hide();
    }
    bottom->addStretch();
    bottom->addWidget(about);
    layout->addLayout(bottom, row++, 0, 1, 4);
    layout->setRowStretch(row, 1);

    // activated comes only from the user's choice, not from setCurrentIndex, so refreshing the
    // page does not land here. The row can be used as the device index because UpdateControls adds
    // the devices in order from 0. Choosing a device to look at is not a change, hence no Modify.
    connect(devices_, &QComboBox::activated, this, [this](int index) {
      Run([&] {
        driver_.Set(u"CurrentDeviceIndex", index);
        UpdateControls();
      });
    });
    // A new model may belong to another family, so the whole page is refreshed to show that
    // family's rows and hide the rest.
    connect(model_, &QComboBox::activated, this, [this] {
      Run([&] {
        driver_.Set(u"Model", model_->currentData().toInt());
        UpdateControls();
        Modify();
      });
    });
    // The property names are views of string literals, which live as long as the program, so the
    // handlers may keep the views after this array is gone.
    const std::pair<QComboBox*, QStringView> plain[] = {{port_, u"PortNumber"},
                                                        {baud_, u"BaudRate"},
                                                        {parity_, u"Parity"},
                                                        {data_bits_, u"DataBits"},
                                                        {stop_bits_, u"StopBits"}};
    for (const auto& [list, property] : plain) {
      connect(list, &QComboBox::activated, this, [this, list, property] {
        Run([&] {
          driver_.Set(property, list->currentData().toInt());
          ShowResult();
          Modify();
        });
      });
    }
    for (auto [kind, property] :
         {std::pair{start_kind_, u"StartFlag"_s}, std::pair{stop_kind_, u"StopFlag"_s}}) {
      connect(kind, &QComboBox::activated, this, [this, kind, property] {
        Run([&] {
          driver_.Set(property, kind->currentData().toInt());
          // Opens or closes the text edit beside the list: it is enabled only for kind 7, the
          // marker given as text.
          ShowMarkers();
          ShowResult();
          Modify();
        });
      });
    }
    for (auto [edit, property, start] : {std::tuple{start_text_, u"StartFlagText"_s, true},
                                         std::tuple{stop_text_, u"StopFlagText"_s, false}}) {
      // textChanged rather than textEdited, on purpose: EditMarker and FindDevice put their
      // markers in with setText and rely on this handler to write them to the driver. A refresh
      // that must not write back has to block the edit's signals, as ShowMarkers does.
      connect(edit, &QLineEdit::textChanged, this, [this, property](const QString& text) {
        Run([&] {
          driver_.Set(property, text);
          ShowResult();
          Modify();
        });
      });
      connect(edit, &QLineEdit::editingFinished, this,
              [this, edit, start] { Run([&] { LeaveMarker(edit, start); }); });
    }
    connect(start_more_, &QPushButton::clicked, this, [this] { Run([&] { EditMarker(start_text_, 1); }); });
    connect(stop_more_, &QPushButton::clicked, this, [this] { Run([&] { EditMarker(stop_text_, 2); }); });
    // delta_ is null in the first build and is skipped. Nine digits at most keep the number within
    // a 32-bit int: 999999999 is below 2147483647.
    for (auto [edit, property] :
         {std::pair{min_length_, u"MinBarcodeLength"_s}, std::pair{delta_, u"TimeDelta"_s}}) {
      if (!edit) continue;
      // A number of the device's, in digits only: an edit left empty shows the value in force again.
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,9}"_s), edit));
      // textEdited fires for typing only. An empty edit gives no number, so the driver keeps its
      // last value while the user retypes.
      connect(edit, &QLineEdit::textEdited, this, [this, property](const QString& text) {
        Run([&] {
          if (const auto value = TypedInteger(text)) {
            driver_.Set(property, *value);
            Modify();
          }
        });
      });
      // This signal is withheld while the validator finds the text unacceptable. The pattern
      // therefore admits zero digits: otherwise an emptied edit would never get here to show the
      // driver's value again.
      connect(edit, &QLineEdit::editingFinished, this, [this, edit, property] {
        if (TypedInteger(edit->text())) return;
        ui::ShowingErrors([&] { edit->setText(QString::number(driver_.Get(property).ToInt())); });
      });
    }
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) { Run([&] { SwitchDevice(on); }); });
    const std::pair<QCheckBox*, QStringView> boxes[] = {
        {check_active_, u"CheckActive"}, {rdp_, u"ComAutoRecovery"}, {utf8_, u"ConvertFromUtf8"}};
    for (const auto& [box, property] : boxes) {
      connect(box, &QCheckBox::clicked, this, [this, box, property](bool on) {
        Run([&] {
          driver_.Set(property, on);
          ShowResult();
          Modify();
        });
      });
    }
    for (const auto& [box, property] : {std::pair{dtr_, u"DTREnabled"_s}, std::pair{rts_, u"RTSEnabled"_s}}) {
      connect(box, &QCheckBox::clicked, this, [this, property](bool on) {
        Run([&] {
          // These two are integers in the driver, so the box is written as 1 or 0, and
          // UpdateControls reads any value but 0 as ticked.
          driver_.Set(property, on ? 1 : 0);
          ShowResult();
          Modify();
        });
      });
    }
    if (!second_) {
      connect(old_version_, &QCheckBox::clicked, this, [this](bool on) {
        Run([&] {
          driver_.Set(u"OldVersion", on);
          ShowResult();
        });
      });
      connect(exclusive_, &QCheckBox::clicked, this, [this](bool on) {
        Run([&] {
          driver_.Set(u"ExclusiveAccess", on);
          ShowResult();
          Modify();
          // The driver may end up with a value other than the one asked for, so the box is set
          // again from what it holds.
          const QSignalBlocker blocker(exclusive_);
          exclusive_->setChecked(driver_.Get(u"ExclusiveAccess").ToBool());
        });
      });
      connect(parse_tracks_, &QCheckBox::clicked, this, [this](bool on) {
        Run([&] {
          driver_.Set(u"ParseTracks", on);
          ShowResult();
          Modify();
          parse_more_->setEnabled(on);
        });
      });
      connect(ip_, &QLineEdit::textEdited, this, [this](const QString& text) {
        Run([&] {
          driver_.Set(u"IPAddress", text);
          Modify();
        });
      });
      connect(test_, &QPushButton::clicked, this, [this] {
        Run([&] {
          // Everything is disabled while the connection is tried, so no other change can be
          // started from the page meanwhile; EnableControls then works out each state afresh
          // instead of enabling all.
          SetAllEnabled(false);
          driver_.Call(u"TestConnection");
          ShowResult();
          EnableControls();
        });
      });
      connect(extra_, &QPushButton::clicked, this, [this] { Run([&] { ExtraOptions(); }); });
      connect(parse_more_, &QPushButton::clicked, this, [this] {
        Run([&] {
          if (EditReaderOptions(driver_, this)) Modify();
        });
      });
    }
    connect(keyboard_, &QComboBox::activated, this, [this] {
      Run([&] {
        driver_.Set(u"DeviceUniqueId", keyboard_->currentData().toString());
        ShowResult();
        keyboard_->setToolTip(keyboard_->currentText());
        Modify();
      });
    });
    connect(refresh_, &QPushButton::clicked, this, [this] {
      // Outside Run because it reports its own errors. Refilling drops the selection, so
      // ShowKeyboard must follow to bring back the stored keyboard.
      RefreshKeyboards();
      Run([&] { ShowKeyboard(); });
    });
    connect(device_list, &QToolButton::clicked, this, [this] {
      Run([&] {
        // The dialog works on the same driver, and the list of devices may have changed, so the
        // page is read again from the start.
        if (ShowDeviceDialog(driver_)) {
          UpdatePropertyPage();
          Modify();
        }
      });
    });
    connect(find, &QPushButton::clicked, this, [this] { Run([&] { FindDevice(); }); });
    connect(about, &QPushButton::clicked, this, [this] {
      Run([&] {
        ShowAboutBox(second_ ? kSecondDriverName.toString() : u"Сканер штрихкода"_s,
                     {u"Версия драйвера: " + link_.DriverVersion()});
      });
    });
    connect(clear_, &QToolButton::clicked, this, [this] { result_->clear(); });
  }

  // Does nothing for the first driver, so shared code can call it without asking which build it is
  // in.
  void Log(const QString& text, TCoreLine line = TCoreLine::kNormal) {
    if (second_) link_.PageLog(text, line);
  }

  // Reaches the driver and hands it the page's side, whose events show in edtResult. False, with
  // the reason logged and shown, when the page has no driver to work on.
  bool GetDriver() {
    if (!driver_.IsObject()) {
      Log(Format(u"TfmPage.GetDriver IStrobel varType(OleObject) : %d ", static_cast<int>(driver_.Type())));
      return false;
    }
    try {
      if (second_) {
        Log(u"TfmPage.GetDriver FDriver = nil start "_s);
        // Reading Version is the one step here that touches the driver: if it does not answer, the
        // exception leads to the catch below. The other lines log fixed numbers, not measured
        // ones.
        Log(Format(u"TfmPage.GetDriver FDriver = nil : %s ", driver_.Get(u"Version").ToText()));
        Log(Format(u"TfmPage.GetDriver Page: %X   Succeeded=%d", 0, -1));
        Log(Format(u"TfmPage.GetPageEvents PageEvents: %d", 1));
      }
      // Each scanned event, on the delivery thread, reaches the page on its own. The handlers
      // may still run while the page goes: they hold the link, which outlives it, not the page.
      const auto log = [link = &link_, second = second_](const QString& text) {
        if (second) link->PageLog(text, TCoreLine::kNormal);
      };
      const auto show = [log, result = QPointer<QLineEdit>(result_)](const QString& text) {
        log(Format(u"TfmPage.OnDataEvent : %s", text));
        // The widget may be touched on the interface thread only, so the text is queued to the
        // application object. The pointer is tested there, on the thread that destroys the page,
        // so the edit cannot vanish between the test and setText.
        QMetaObject::invokeMethod(
            qApp,
            [result, text] {
              if (result) result->setText(text);
            },
            Qt::QueuedConnection);
      };
      link_.PageInit({.text_hook = show, .data_event = [log, show](const QString& text) {
                        log(Format(u"TPageEvents.PageDataEvent: %d", 1));
                        show(text);
                      }});
      return true;
    } catch (const std::exception& error) {
      // For the first driver the exception leaves the constructor, so no page comes into being and
      // the caller of RunPropertyPage gets the error. The second reports it here and leaves
      // attached_ false.
      if (!second_) throw;
      Log(Format(u"TfmPage.GetDriver Exception: %s", ErrorText(error)));
      ui::ShowError(QApplication::applicationName() + u": Драйвер сканера ", ErrorText(error));
      return false;
    }
  }

  // Wraps a handler's work: an exception is shown to the user, and then the result line is
  // refreshed, since the action broke off before it could do so itself.
  void Run(const std::function<void()>& action) {
    if (!ui::ShowingErrors(action)) ShowResult();
  }
  // OnModified can be empty, as the frame sets it only after the page is constructed.
  void Modify() {
    modified_ = true;
    if (OnModified) OnModified(true);
  }
  void ShowResult() {
    result_->setText(
        Format(u"(%d) %s", driver_.Get(u"ResultCode").ToInt(), driver_.Get(u"ResultDescription").ToText()));
  }

  // Empties and refills the list, which loses the selection; both callers run ShowKeyboard
  // afterwards. Errors end here, so UpdateControls goes on to refresh the rest of the page.
  void RefreshKeyboards() {
    const QSignalBlocker blocker(keyboard_);
    keyboard_->clear();
    try {
      const QStringList present = link_.Keyboards();
      for (const QString& id : present) keyboard_->addItem(id, id);
      Log(Format(u"TfmPage.RefreshKernelDeviceList Count: %d", static_cast<int>(present.size())),
          TCoreLine::kDetailed);
    } catch (const std::exception& error) {
      if (second_) {  // the second driver only logs it
        Log(Format(u"TfmPage.RefreshKernelDeviceList Exception: %s", ErrorText(error)));
        return;
      }
      ui::ShowError(QApplication::applicationName(),
                    Format(u"Ошибка драйвера сканера(4):\r\n%s", ErrorText(error)));
    }
  }

  // Reads the driver's whole state into the controls without causing writes: it either blocks
  // signals or uses calls, such as setChecked, that do not emit the signals the handlers listen
  // to. Modify is therefore not reached from here.
  void UpdateControls() {
    try {
      RefreshKeyboards();
      ShowResult();
      {
        const QSignalBlocker blocker(devices_);
        devices_->clear();
        const Variant current = driver_.Get(u"CurrentDeviceIndex");
        const int count = driver_.Get(u"DeviceCount").ToInt();
        for (int index = 0; index < count; ++index) {
          // The number and name can be read only for the current device, so each one is made
          // current in turn and the original index is put back after the loop. Numbers up to 9 get
          // a space to line up with longer ones: 3 gives "№ 3", 12 gives "№12".
          driver_.Set(u"CurrentDeviceIndex", index);
          const int number = driver_.Get(u"CurrentDeviceNumber").ToInt();
          devices_->addItem(Format(number > 9 ? u"№%d %s" : u"№ %d %s", number,
                                   driver_.Get(u"CurrentDeviceName").ToText()));
        }
        driver_.Set(u"CurrentDeviceIndex", current);
        devices_->setCurrentIndex(current.ToInt());
        // With fewer than two devices there is nothing to choose. EnableControls applies this
        // flag.
        devices_enabled_ = count >= 2;
      }
      const int model = driver_.Get(u"Model").ToInt();
      // The families overlap. Model 32 is a keyboard device, a card reader and in the kernel group
      // at once, so it shows the tracks box and the keyboard list but no port rows. Model 5 is in
      // none and keeps just the common controls. A new model code has to be added to each line
      // that fits it.
      is_serial_ = model < 2;
      is_key_dev_ = model == 7 || model == 8 || model == 21 || model == 22 || model == 31 || model == 32;
      is_reader_ = model == 1 || model == 6 || model == 8 || model == 22 || model == 32;
      is_tcp_ = model == 9;
      is_kernel_ = model == 21 || model == 22 || model == 31 || model == 32;
      for (QWidget* widget : serial_) widget->setVisible(is_serial_);
      for (QWidget* widget : reader_) widget->setVisible(is_reader_);
      for (QWidget* widget : tcp_) widget->setVisible(is_tcp_);
      for (QWidget* widget : kernel_) widget->setVisible(is_kernel_);
      check_active_->setChecked(driver_.Get(u"CheckActive").ToBool());
      if (old_version_) old_version_->setChecked(driver_.Get(u"OldVersion").ToBool());
      rdp_->setChecked(driver_.Get(u"ComAutoRecovery").ToBool());
      enabled_->setChecked(driver_.Get(u"DeviceEnabled").ToBool());
      Select(model_, model);
      Select(parity_, driver_.Get(u"Parity").ToInt());
      Select(baud_, driver_.Get(u"BaudRate").ToInt());
      Select(data_bits_, driver_.Get(u"DataBits").ToInt());
      Select(stop_bits_, driver_.Get(u"StopBits").ToInt());
      Select(port_, driver_.Get(u"PortNumber").ToInt());
      Select(stop_kind_, driver_.Get(u"StopFlag").ToInt());
      Select(start_kind_, driver_.Get(u"StartFlag").ToInt());
      dtr_->setChecked(driver_.Get(u"DTREnabled").ToInt() != 0);
      rts_->setChecked(driver_.Get(u"RTSEnabled").ToInt() != 0);
      {
        const QSignalBlocker blocker(min_length_);
        min_length_->setText(QString::number(driver_.Get(u"MinBarcodeLength").ToInt()));
      }
      if (delta_) {
        const QSignalBlocker blocker(delta_);
        delta_->setText(QString::number(driver_.Get(u"TimeDelta").ToInt()));
      }
      // Kept on the button itself as a dynamic property, which EnableControls reads; it must be
      // set before that call.
      devices_button_->setProperty("locked", driver_.Get(u"LockDevices").ToInt() == 1);
      ShowMarkers();
      // Comes after the lists are selected, because the marker edits are enabled by the kind the
      // lists show, not by asking the driver again.
      EnableControls();
      if (!second_) {
        const QSignalBlocker blocker(ip_);
        ip_->setText(driver_.Get(u"IPAddress").ToText());
        parse_tracks_->setChecked(driver_.Get(u"ParseTracks").ToBool());
        // The reader's options open while the box is ticked, and it is ticked only now.
        parse_more_->setEnabled(parse_tracks_->isEnabled() && parse_tracks_->isChecked());
        exclusive_->setChecked(driver_.Get(u"ExclusiveAccess").ToBool());
      }
      utf8_->setChecked(driver_.Get(u"ConvertFromUtf8").ToBool());
      ShowKeyboard();
      ReadLogSettings();
      // Refreshing the markers and the keyboard runs with the device list in place.
      ShowResult();
    } catch (const std::exception& error) {
      ui::ShowError(QApplication::applicationName(),
                    Format(u"Ошибка драйвера сканера(1):\r\n%s", ErrorText(error)));
    }
  }

  // Selects the stored keyboard. With K1 stored and only K2 and K3 present, K1 is added as the
  // third item, selected, and the list is struck out. RefreshKeyboards must run first: on a second
  // call without it, the added K1 would be found and pass for a present keyboard.
  void ShowKeyboard() {
    const QString id = driver_.Get(u"DeviceUniqueId").ToText();
    const int at = keyboard_->findData(id);
    QFont font = keyboard_->font();
    font.setStrikeOut(at < 0 && !id.isEmpty());
    keyboard_->setFont(font);
    const QSignalBlocker blocker(keyboard_);
    if (at >= 0) {
      keyboard_->setCurrentIndex(at);
    } else if (!id.isEmpty()) {
      keyboard_->addItem(id, id);  // the stored keyboard, not present
      keyboard_->setCurrentIndex(keyboard_->count() - 1);
    }
  }

  // Loads both marker texts from the driver. The signals are blocked because textChanged would
  // write the text back and mark the page as modified.
  void ShowMarkers() {
    const QSignalBlocker start_blocker(start_text_), stop_blocker(stop_text_);
    start_text_->setText(driver_.Get(u"StartFlagText").ToText());
    stop_text_->setText(driver_.Get(u"StopFlagText").ToText());
    FitMarkerEdit(*start_text_);
    FitMarkerEdit(*stop_text_);
    // Both kind lists are tagged and so are enabled together; the start list answers for the two.
    const bool lists = start_kind_->isEnabled();
    const bool start = lists && driver_.Get(u"StartFlag").ToInt() == 7;
    const bool stop = lists && driver_.Get(u"StopFlag").ToInt() == 7;
    for (QWidget* widget : std::initializer_list<QWidget*>{start_text_, start_more_})
      widget->setEnabled(start);
    for (QWidget* widget : std::initializer_list<QWidget*>{stop_text_, stop_more_}) widget->setEnabled(stop);
  }

  void SetAllEnabled(bool on) {
    for (QWidget* widget : all_) widget->setEnabled(on);
  }

  // Each control by PropertyPageEnabled, and a device setting only while the device is off.
  void EnableControls() {
    const bool page = driver_.Get(u"PropertyPageEnabled").ToBool();
    const bool off = !driver_.Get(u"DeviceEnabled").ToBool();
    // With the page enabled and the device on, untagged controls such as the search button stay
    // usable while the model and port lists are locked. With PropertyPageEnabled false everything
    // registered is locked. The lines after the loops narrow single controls further, so they must
    // stay behind them.
    for (QWidget* widget : all_) widget->setEnabled(page && (!tagged_.contains(widget) || off));
    for (QWidget* widget : tagged_) widget->setEnabled(page && off);
    devices_->setEnabled(page && devices_enabled_);
    devices_button_->setEnabled(page && !devices_button_->property("locked").toBool());
    if (parse_more_ && parse_tracks_) parse_more_->setEnabled(page && off && parse_tracks_->isChecked());
    ShowMarkersEnabledOnly();
  }
  // The same rule as in ShowMarkers, but by the kinds shown in the lists and without touching the
  // texts, so that FindDevice can call it before it fills in the markers.
  void ShowMarkersEnabledOnly() {
    const bool lists = start_kind_->isEnabled();
    start_text_->setEnabled(lists && start_kind_->currentData().toInt() == 7);
    start_more_->setEnabled(start_text_->isEnabled());
    stop_text_->setEnabled(lists && stop_kind_->currentData().toInt() == 7);
    stop_more_->setEnabled(stop_text_->isEnabled());
  }

  // Locks the page while the driver switches, then sets the box from the driver's answer, not from
  // the click: a device that could not be enabled shows as off. EnableControls comes last because
  // the device settings are locked or opened by the new state.
  void SwitchDevice(bool on) {
    SetAllEnabled(false);
    driver_.Set(u"DeviceEnabled", on);
    ShowResult();
    {
      const QSignalBlocker blocker(enabled_);
      enabled_->setChecked(driver_.Get(u"DeviceEnabled").ToBool());
    }
    Modify();
    EnableControls();
  }

  // The text has already reached the driver through textChanged, so a marker that converts to no
  // bytes brings only a warning and stays in the edit. An empty text is not an error, but without
  // a stop marker a device that is on gets switched off; an empty start marker has no such effect.
  void LeaveMarker(QLineEdit* edit, bool start) {
    const QString text = edit->text();
    if (!text.isEmpty() && FlagTextToBin(text).isEmpty()) {
      ui::ShowMessage(
          u"Ошибка",
          start ? u"Некорректно указано значение старт-флага" : u"Некорректно указано значение стоп-флага",
          ui::Icon::kWarning);
    }
    if (!start && text.isEmpty() && driver_.Get(u"DeviceEnabled").ToBool()) SwitchDevice(false);
  }

  void EditMarker(QLineEdit* edit, int kind) {
    // No answer means the dialog was cancelled and the text stays. Otherwise setText fires
    // textChanged, whose handler writes the driver and marks the change.
    if (const std::optional<QString> marker = AskMarker(kind, edit->text(), this)) edit->setText(*marker);
  }

  void ExtraOptions() {
    if (EditKeyTimings(driver_, is_key_dev_, this)) Modify();
  }

  // Takes over what the search found, in three steps: refresh the page, since the search worked on
  // the same driver; write the kinds, texts and times; then refresh again to show what the driver
  // made of them.
  void FindDevice() {
    const std::optional<FindResult> found = ShowFindDialog(driver_, model_->currentIndex(), &link_);
    if (!found) return;
    if (!found->keyboard_name.isEmpty()) driver_.Set(u"DeviceUniqueId", found->keyboard_name);
    UpdatePropertyPage();
    const bool start = !found->start_flag_text.isEmpty();
    // A found start marker is written as kind 7, text, and a missing one as 8, none. The stop
    // marker is written as text in either case.
    driver_.Set(u"StartFlag", start ? 7 : 8);
    driver_.Set(u"StopFlag", 7);
    Select(start_kind_, start ? 7 : 8);
    Select(stop_kind_, 7);
    ShowMarkersEnabledOnly();
    // These two lines also write the driver, through textChanged. A text equal to the one shown
    // emits nothing, but then the driver already has it, as the refresh above has just read the
    // edits from there.
    start_text_->setText(found->start_flag_text);
    stop_text_->setText(found->stop_flag_text);
    const std::optional<int> delta = TypedInteger(found->time_delta);
    if (second_) {
      // The measured gap between keys is widened fivefold, to no less than a second.
      if (delta && *delta >= 0) driver_.Set(u"TimeDelta", std::max(*delta * 5, 1000));
    } else {
      if (delta && *delta >= 0) driver_.Set(u"TimeDelta", *delta);
      if (const auto du = TypedInteger(found->time_du); du && *du >= 0) driver_.Set(u"TimeDU", *du);
      if (const auto dc = TypedInteger(found->time_dc); dc && *dc >= 0) driver_.Set(u"ValidTime", *dc);
    }
    Modify();
    UpdateControls();
  }

  // The drivers name the same settings differently, and only the second has a count of days. The
  // folder field holds LogDrvDir for the second driver and LogFileName for the first, so
  // SaveLogSettings must map it back the same way.
  void ReadLogSettings() {
    if (second_) {
      log_.enabled = driver_.Get(u"LogDrvEnable").ToBool();
      log_.detailed = driver_.Get(u"LogDrvDetailed").ToBool();
      log_.keyboard = driver_.Get(u"LogKbrdEnable").ToBool();
      log_.methods = driver_.Get(u"LogMethProp").ToBool();
      log_.folder = driver_.Get(u"LogDrvDir").ToText();
      log_.days = driver_.Get(u"LogDayCount").ToInt();
    } else {
      log_.enabled = driver_.Get(u"LogEnabled").ToBool();
      log_.methods = driver_.Get(u"LogMethods").ToBool();
      log_.keyboard = driver_.Get(u"LogKeybEvents").ToBool();
      log_.detailed = driver_.Get(u"LogDetailed").ToBool();
      log_.folder = driver_.Get(u"LogFileName").ToText();
    }
    // Set last: if the first read fails, it stays false and SaveLogSettings does not overwrite the
    // driver's log settings with the defaults of log_.
    log_read_ = true;
  }

  void SaveLogSettings() {
    if (!log_read_) return;
    if (second_) {
      driver_.Set(u"LogDrvEnable", log_.enabled);
      driver_.Set(u"LogDrvDetailed", log_.detailed);
      driver_.Set(u"LogKbrdEnable", log_.keyboard);
      driver_.Set(u"LogDrvDir", log_.folder);
      driver_.Set(u"LogMethProp", log_.methods);
      driver_.Set(u"LogDayCount", log_.days);
    } else {
      driver_.Set(u"LogEnabled", log_.enabled);
      driver_.Set(u"LogMethods", log_.methods);
      driver_.Set(u"LogKeybEvents", log_.keyboard);
      driver_.Set(u"LogDetailed", log_.detailed);
      driver_.Set(u"LogFileName", log_.folder);
    }
  }

  // Changes log_ alone and does not write the driver; writing it out is the job of
  // SaveLogSettings, which the destructor runs.
  void LogDialog() {
    const std::optional<LogSettings> settings = AskLogSettings(log_, this);
    if (!settings) return;
    log_ = *settings;
    Modify();
  }

  Variant driver_;
  // Held by reference, so the caller's link has to outlive the page and the event handlers that
  // keep its address.
  PageLink& link_;
  const bool second_;
  std::unique_ptr<TCoreLogScope> core_log_;
  bool attached_ = false;
  int shows_ = 0;  // the first driver's page counts its shows
  bool updated_ = false, modified_ = false, log_read_ = false;
  // auto_disable_ and data_event_enabled_ hold the driver's values from before the page changed
  // them; devices_enabled_ tells whether there is more than one device to choose from.
  bool auto_disable_ = false, data_event_enabled_ = true, devices_enabled_ = false;
  bool is_serial_ = false, is_key_dev_ = false, is_reader_ = false, is_tcp_ = false, is_kernel_ = false;
  LogSettings log_;
  // Plain pointers for looping; the widgets belong to their Qt parents. A control may stand in
  // several lists, as port_ does in all_, tagged_ and serial_.
  QList<QWidget*> all_, tagged_, serial_, reader_, tcp_, kernel_;
  QComboBox *devices_, *model_, *start_kind_, *stop_kind_, *port_, *baud_, *parity_, *data_bits_, *stop_bits_,
      *keyboard_;
  // In this and the next two declarations, the pointers that start as nullptr are those that one
  // build leaves out. The others are set by Build in either case.
  QLineEdit *start_text_, *stop_text_, *min_length_, *result_, *delta_ = nullptr, *ip_ = nullptr;
  QPushButton *start_more_, *stop_more_, *extra_ = nullptr, *parse_more_ = nullptr, *test_ = nullptr,
                                         *refresh_;
  QCheckBox *enabled_, *dtr_, *rts_, *utf8_, *check_active_, *rdp_,
      *old_version_ = nullptr, *parse_tracks_ = nullptr, *exclusive_ = nullptr;
  QToolButton *devices_button_, *clear_;
};

// The property frame: the page on its tab, and OK, Отмена and Применить.
class PropertyFrame : public QDialog {
 public:
  PropertyFrame(const Variant& driver, PageLink& link, PageBuild build, QWidget* parent) : QDialog(parent) {
    setObjectName(u"PropertyFrame"_s);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    // Created without a parent; addTab and the layout hand it to the frame, which destroys it
    // along with its other children.
    page_ = new SettingsPage(driver, link, build);
    tabs->addTab(page_, kPageCaption.toString());
    setWindowTitle(page_->Caption());
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    apply_ = buttons->addButton(u"Применить"_s, QDialogButtonBox::ApplyRole);
    apply_->setEnabled(false);
    layout->addWidget(buttons);
    // The page reports its changes through this hook, which is how the Apply button wakes up after
    // the first edit.
    page_->OnModified = [this](bool on) { apply_->setEnabled(on); };
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      // The dialog closes only if applying succeeded; after an error it stays open with the
      // settings as they are.
      if (ui::ShowingErrors([&] { ApplyPage(); })) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { ui::ShowingErrors([&] { ApplyPage(); }); });
    // Done before the dialog is shown, so that the rows of other models are already hidden when
    // showEvent measures the frame. A page that did not join has no driver to read.
    if (page_->Attached()) page_->UpdatePropertyPage();
  }

  bool Attached() const { return page_->Attached(); }
  bool Applied() const { return applied_; }

  // "Отмена", Escape and the title bar's close alike.
  void reject() override {
    // Cancel shows its own errors and does not throw them on, so the dialog closes even if the
    // link fails to undo the changes.
    page_->Cancel();
    QDialog::reject();
  }

 protected:
  // As the controls of the device's model need in the fonts shown, the others hidden.
  void showEvent(QShowEvent* event) override {
    if (!event->spontaneous()) adjustSize();
    QDialog::showEvent(event);
  }

 private:
  // The page goes first: if it throws, applied_ is unchanged and the button stays enabled for
  // another try.
  void ApplyPage() {
    page_->Apply();
    applied_ = true;
    apply_->setEnabled(false);
  }

  SettingsPage* page_;
  QPushButton* apply_;
  bool applied_ = false;
};

}  // namespace

// Returns true if the settings were applied at least once, even when the dialog was then closed
// with "Отмена"; false also stands for a page that did not join its driver, in which case nothing
// is shown. The frame is destroyed on the way out, so the driver's event settings are back before
// the caller goes on.
bool RunPropertyPage(const Variant& driver, PageLink& link, PageBuild build) {
  PropertyFrame frame(driver, link, build, ui::DialogParent());
  if (!frame.Attached()) return false;
  frame.exec();
  return frame.Applied();
}

}  // namespace tillon::scanners
