/*
 * Runs the driver's main property window: it picks a logical device, edits its connection and
 * opens the driver's other dialogs. UpdatePropertyPage reads the device list and then calls
 * UpdatePage, which fills the controls from the driver; DoUpdateObject goes the other way, copies
 * the connection values into the LD properties and saves them. Buttons run through Handle, which
 * disables them during the work and shows errors. The connection pages share one panel, and
 * pages_.PageIndex tells which of them takes part in loading and storing. ShowPropertyFrame puts
 * the page into a dialog with OK, cancel and apply.
 */
#include "driver/dialogs/property_page.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/logger.h"
#include "driver/common/module_files.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/connection_pages.h"
#include "driver/dialogs/network_search.h"
#include "driver/dialogs/serial_search.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {

namespace fk = fiskora;

namespace {

// The connection types offered, in the list's order.
const std::vector<std::pair<QStringView, int>> kConnectionTypes = {
    {u"Локально", 0}, {u"TCP (сервер ККТ)", 1}, {u"DCOM (сервер ККТ)", 2}, {u"PPP", 7}, {u"TCP сокет", 6}};

QLineEdit* PasswordEdit(QStringView name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name.toString());
  // Passwords are never shown as typed.
  edit->setEchoMode(QLineEdit::Password);
  // Ten digits are enough for the largest 32-bit number, 2147483647.
  edit->setMaxLength(10);
  // The pattern also accepts an empty box, so that case is left to FieldInteger when the value is
  // stored.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edit));
  return edit;
}

}  // namespace

TfmPropertyPage::TfmPropertyPage(const DialogContext& context)
    : context_(context),
      d_(context.driver),
      pages_(context),
      devices_(new QComboBox),
      admin_password_(PasswordEdit(u"edtSysAdminPassword")),
      connection_(new QComboBox),
      protocol_(new QComboBox),
      panel_(new QWidget),
      password_(PasswordEdit(u"edtPassword")),
      result_(new QLineEdit),
      find_(new QPushButton(u"Поиск оборудования..."_s)),
      exchange_button_(new QPushButton(u"Параметры обмена..."_s)) {
  setObjectName(u"TfmPropertyPage"_s);
  setWindowTitle(u"Fiskora v"_s + context.version + ModuleWidthText());
  devices_->setObjectName(u"cbDevices"_s);
  connection_->setObjectName(u"cbConnectionType"_s);
  // The type code travels as the entry's data, because it differs from the position: PPP is entry
  // 3 but type 7.
  for (const auto& [caption, code] : kConnectionTypes) connection_->addItem(caption.toString(), code);
  protocol_->setObjectName(u"cbProtocol"_s);
  // Here the position is the value itself: UpdatePage and DoUpdateObject use the index as
  // ProtocolType, so the order must stay.
  protocol_->addItems({u"Стандартный"_s, u"Протокол ККТ 2.0"_s});
  result_->setObjectName(u"edtResult"_s);
  result_->setReadOnly(true);
  // Only the password marks the page modified for its frame.
  connect(password_, &QLineEdit::textEdited, this, [this] {
    // textEdited is emitted for typing and not for setText, so filling the box from the driver
    // does not mark the page as modified.
    if (on_modified_) on_modified_();
  });
  auto* stack = new QStackedLayout(panel_);
  for (TParamPage* page : MakeConnectionPages()) {
    // The page now stands in two structures: pages_ finds it by tag, and the stack makes it a
    // child of the panel. The destructor has to undo the first.
    page->SetOwner(&pages_);
    stack->addWidget(page);
  }

  auto* devices_button = new QToolButton;
  devices_button->setObjectName(u"btnDevices"_s);
  devices_button->setText(u"..."_s);
  connect(devices_button, &QToolButton::clicked, this, [this] {
    Handle(
        [this] {
          ShowDevicesDlg(context_);
          d_.Call(fk::SetActiveLD);
          UpdatePropertyPage();
        },
        false);
  });
  // `activated` comes from the user's choice only, so the setCurrentIndex in UpdateDevices does
  // not start this handler.
  connect(devices_, &QComboBox::activated, this, [this](int index) {
    Handle([this, index] {
      // Stores the fields while LDIndex still names the device being left; after the next line
      // they would go to the new one.
      UpdateObject();
      d_.Set(fk::LDIndex, index);
      d_.Call(fk::EnumLD);
      d_.Call(fk::SetActiveLD);
      d_.Call(fk::SaveParams);
      UpdatePage();
    });
  });
  connect(connection_, &QComboBox::activated, this, [this] {
    Handle([this] {
      // The page being left writes its values to the driver before the one for the new type reads
      // from it, so properties shown on both carry over. The new type itself reaches the driver
      // with the next DoUpdateObject.
      if (TParamPage* page = GetPage()) page->UpdateObject();
      ShowPage(SelectedType());
      if (TParamPage* page = GetPage()) page->UpdatePage();
      EnableOrDisableSearch();
    });
  });

  auto* group = new QGroupBox(u"Логические устройства"_s);
  auto* device_line = new QHBoxLayout;
  device_line->addWidget(devices_, 1);
  device_line->addWidget(devices_button);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addLayout(device_line);
  auto* bevel = new QFrame;
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  group_layout->addWidget(bevel);
  auto* fields = new QFormLayout;
  fields->addRow(u"Пароль сист. администратора:"_s, admin_password_);
  fields->addRow(u"Подключение:"_s, connection_);
  fields->addRow(u"Протокол обмена:"_s, protocol_);
  group_layout->addLayout(fields);
  group_layout->addWidget(panel_, 1);

  const auto button = [this](QPushButton* pressed, std::function<void()> work) {
    connect(pressed, &QPushButton::clicked, this, [this, work] { Handle(work); });
    return pressed;
  };
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(button(new QPushButton(u"Проверка связи"_s), [this] { ConnectClick(); }));
  buttons->addWidget(button(exchange_button_, [this] { ExchangeParamsClick(); }));
  buttons->addWidget(button(find_, [this] {
    // The search must start from the values on screen, so they are stored first. Afterwards
    // everything is read again, to show what the search changed.
    DoUpdateObject();
    if (SelectedType() == 6) {
      ShowFindDlgTCP(context_);
    } else {
      ShowFindDlg(context_, SelectedType());
    }
    UpdatePropertyPage();
  }));
  buttons->addWidget(button(new QPushButton(u"Сервис..."_s), [this] {
    DoUpdateObject();
    // Built at the first click and kept, so later clicks reuse the window and only refresh it.
    if (!service_) service_ = std::make_unique<TfmService>(context_, window());
    service_->UpdatePage();
    service_->exec();
    // UpdatePage ends by storing, so the values the service window left in the driver are saved
    // before SetActiveLD and the full reload.
    UpdatePage();
    d_.Call(fk::SetActiveLD);
    UpdatePropertyPage();
  }));
  buttons->addWidget(button(new QPushButton(u"Таблицы..."_s), [this] { TablesClick(); }));
  buttons->addWidget(button(new QPushButton(u"Дополнит. параметры..."_s), [this] { ExtendedClick(); }));
  buttons->addWidget(button(new QPushButton(u"О драйвере..."_s), [this] { AboutClick(); }));
  buttons->addStretch();

  auto* top = new QHBoxLayout;
  top->addWidget(group, 1);
  top->addLayout(buttons);
  auto* bottom = new QFormLayout;
  bottom->addRow(u"Пароль:"_s, password_);
  bottom->addRow(u"Код ошибки:"_s, result_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  // Last among the widgets' set-up, since it works on the texts that exist by now.
  TranslateTexts(*this, context.translate);
  logger_.Debug(u"Create");
}

void TfmPropertyPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) logger_.Debug(u"FormShow");
}

TfmPropertyPage::~TfmPropertyPage() {
  // The pages leave their list before the widgets that hold them go.
  for (int i = pages_.GetCount() - 1; i >= 0; --i) pages_.GetItem(i)->SetOwner(nullptr);
}

// Errors derived from std::exception end here, so the buttons come back after a failure as well.
// With `disable` false the buttons are not touched.
void TfmPropertyPage::Handle(const std::function<void()>& work, bool disable) {
  if (disable) EnableButtons(false);
  try {
    work();
  } catch (const std::exception& error) {
    ShowDriverError(ErrorText(error));
  }
  if (disable) EnableButtons(true);
}

// Without a current entry the data is empty and the result is 0.
int TfmPropertyPage::SelectedType() const { return connection_->currentData().toInt(); }

TParamPage* TfmPropertyPage::GetPage() const {
  // Null while no page is chosen or the type has none, so callers test it before use.
  return pages_.PageIndex >= 0 ? pages_.GetItem(pages_.PageIndex) : nullptr;
}

void TfmPropertyPage::ShowPage(int type) {
  const int index = pages_.PageIndexByTag(type);
  // Also covers a type without a page while none is chosen: both indexes are -1.
  if (index == pages_.PageIndex) return;
  if (index >= 0) {
    // The cast holds because the constructor gives the panel a QStackedLayout and nothing here
    // replaces it.
    static_cast<QStackedLayout*>(panel_->layout())->setCurrentWidget(pages_.GetItem(index));
    connection_->setToolTip(pages_.GetItem(index)->GetInfo().replace(u"\r\n"_s, u"\n"_s));
  }
  pages_.PageIndex = index;
}

void TfmPropertyPage::UpdatePropertyPage() {
  d_.Call(fk::Disconnect);
  d_.Call(fk::GetParamLD);
  UpdateDevices();
  UpdatePage();
}

void TfmPropertyPage::UpdateDevices() {
  devices_->clear();
  d_.Call(fk::GetCountLD);
  // LDIndex also serves as the cursor of the loop below, so the selected index is saved first.
  // With three devices and index 1, the loop leaves it at 2; the index is then set back to 1, and
  // EnumLD is called for it again.
  const int32_t index = d_.Get(fk::LDIndex);
  const int32_t count = d_.Get(fk::LDCount);
  for (int32_t i = 0; i < count; ++i) {
    d_.Set(fk::LDIndex, i);
    d_.Call(fk::EnumLD);
    devices_->addItem(GetDeviceName(d_.Get(fk::LDName), d_.Get(fk::LDNumber)));
  }
  d_.Set(fk::LDIndex, index);
  d_.Call(fk::EnumLD);
  devices_->setCurrentIndex(index);
  // With one device or none there is nothing to choose.
  devices_->setEnabled(count > 1);
}

void TfmPropertyPage::UpdatePage() {
  password_->setText(QString::number(d_.Get(fk::Password)));
  int entry = connection_->findData(d_.Get(fk::ConnectionType));
  // A type that the list does not offer, such as 5, is replaced by 0 in the driver too, so the
  // entry shown, the page and the stored value agree.
  if (entry < 0) {
    d_.Set(fk::ConnectionType, 0);
    entry = 0;
  }
  connection_->setCurrentIndex(entry);
  admin_password_->setText(QString::number(d_.Get(fk::SysAdminPassword)));
  protocol_->setCurrentIndex(d_.Get(fk::ProtocolType));
  ShowPage(d_.Get(fk::ConnectionType));
  if (TParamPage* page = GetPage()) page->UpdatePage();
  // Showing also stores: the values just loaded go into the LD properties and are saved. This has
  // to follow the page's UpdatePage, or the old contents of its controls would be written back.
  DoUpdateObject();
  EnableOrDisableSearch();
}

void TfmPropertyPage::DoUpdateObject() {
  // Parsed before anything is set, so a bad password leaves the driver as it was.
  const int32_t password = FieldInteger(*password_);
  d_.Set(fk::Password, password);
  if (TParamPage* page = GetPage()) page->UpdateObject();
  // Set again so that the password in the box holds even if the page's UpdateObject changed the
  // property.
  d_.Set(fk::Password, password);
  d_.Set(fk::ConnectionType, SelectedType());
  // A bad administrator password raises here: the connection values are already in the driver, but
  // SetParamLD and SaveParams have not run.
  d_.Set(fk::SysAdminPassword, FieldInteger(*admin_password_));
  d_.Set(fk::ProtocolType, protocol_->currentIndex());
  d_.Set(fk::ModelIndex, 0);
  // From here the LD properties are copied from the driver's current ones, so the page must have
  // written its values before. A new connection setting needs its own line here to be stored with
  // the logical device.
  d_.Set(fk::LDBaudrate, d_.Get(fk::BaudRate));
  d_.Set(fk::LDComNumber, d_.Get(fk::ComNumber));
  d_.Set(fk::LDTimeout, d_.Get(fk::Timeout));
  d_.Set(fk::LDTCPPort, d_.Get(fk::TCPPort));
  d_.Set(fk::LDIPAddress, d_.Get(fk::IPAddress));
  d_.Set(fk::LDComputerName, d_.Get(fk::ComputerName));
  d_.Set(fk::LDUseIPAddress, d_.Get(fk::UseIPAddress));
  d_.Set(fk::LDConnectionType, d_.Get(fk::ConnectionType));
  d_.Set(fk::LDEscapeIP, d_.Get(fk::EscapeIP));
  d_.Set(fk::LDEscapePort, d_.Get(fk::EscapePort));
  d_.Set(fk::LDEscapeTimeout, d_.Get(fk::EscapeTimeout));
  d_.Set(fk::LDSysAdminPassword, d_.Get(fk::SysAdminPassword));
  d_.Set(fk::LDProtocolType, d_.Get(fk::ProtocolType));
  d_.Call(fk::SetParamLD);
  DrvCheck(d_, d_.Call(fk::SaveParams));
}

void TfmPropertyPage::UpdateObject() { DoUpdateObject(); }

void TfmPropertyPage::UpdateResult() { result_->setText(ResultText(d_)); }

void TfmPropertyPage::EnableButtons(bool enabled) {
  buttons_enabled_ = enabled;
  dialogs::EnableButtons(*this, enabled, focused_);
  // Runs last, so the two buttons that depend on the connection type follow that rule and not the
  // general switch.
  EnableOrDisableSearch();
}

// Of the types offered, 0, 1, 2, 6 and 7, the search is withheld for 7 alone. While Handle is at
// work buttons_enabled_ is false, so a change of type cannot enable either button early.
void TfmPropertyPage::EnableOrDisableSearch() {
  const int type = SelectedType();
  find_->setEnabled(buttons_enabled_ && type != 3 && type != 4 && type != 5 && type != 7);
  exchange_button_->setEnabled(buttons_enabled_ && type != 3);
}

void TfmPropertyPage::ConnectClick() {
  DoUpdateObject();
  // Releases the port on each way out, including an exception. It runs after the result line is
  // set, so the text still describes the connection attempt and not the calls made here.
  struct Release {
    const IFiskora49& d;
    ~Release() {
      d.Call(fk::UnlockPort);
      d.Call(fk::Disconnect);
    }
  } release{d_};
  // Stops at the first step that fails, so UpdateResult shows that step's error.
  if (d_.Call(fk::LockPort) != 0 || d_.Call(fk::Connect) != 0 || d_.Call(fk::ReadSerialNumber) != 0) {
    UpdateResult();
    return;
  }
  result_->setText(Format(u"%s № %s", TrimRight(d_.Get(fk::UDescription)), d_.Get(fk::SerialNumber)));
}

void TfmPropertyPage::ExchangeParamsClick() {
  UpdateObject();
  // Read after UpdateObject, so it is the timeout just stored. It is put back after the dialog on
  // both paths, so a timeout left in the property by the dialog does not last; on an error the
  // exception then goes on to Handle.
  const int32_t timeout = d_.Get(fk::Timeout);
  try {
    if (!exchange_) exchange_ = std::make_unique<TfmExchangeParams>(context_, window());
    exchange_->UpdatePage();
    exchange_->exec();
  } catch (...) {
    d_.Set(fk::Timeout, timeout);
    throw;
  }
  d_.Set(fk::Timeout, timeout);
  UpdatePage();
}

void TfmPropertyPage::TablesClick() {
  DoUpdateObject();
  // The tables open only when both the port is locked and the connection made.
  if (d_.Call(fk::LockPort) == 0 && d_.Call(fk::Connect) == 0) d_.Call(fk::ShowTablesDlg);
  // Read before Disconnect and UnlockPort, which are driver calls themselves and could replace the
  // result.
  UpdateResult();
  d_.Call(fk::Disconnect);
  d_.Call(fk::UnlockPort);
}

void TfmPropertyPage::ExtendedClick() {
  // The window and its pages are made once; UpdatePage loads them anew at each click.
  if (!params_) params_ = std::make_unique<TfmParams>(context_, SettingsPages(), window());
  params_->UpdatePage();
  params_->exec();
  d_.Call(fk::SetActiveLD);
  // The dialog may have changed the driver's parameters, so the devices and fields are read again.
  UpdatePropertyPage();
}

void TfmPropertyPage::AboutClick() {
  // The server tells its version only, not its width.
  const QString server = d_.Get(fk::ServerConnected) ? d_.Get(fk::ServerVersion) : u"недоступна"_s;
  ShowAboutBox(context_, kDriverCaption,
               {Format(u"Версия драйвера: %s", context_.version + ModuleWidthText()),
                Format(u"Версия сервера: %s", server)});
}

// Returns true only when OK stored the values. Changes saved with "Применить" stay saved even if
// the window is then cancelled and the result is false.
bool ShowPropertyFrame(const DialogContext& context) {
  QDialog frame(ui::DialogParent());
  frame.setObjectName(u"PropertyFrame"_s);
  auto* page = new TfmPropertyPage(context);
  frame.setWindowTitle(page->windowTitle());
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
  buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
  QPushButton* apply = buttons->addButton(u"Применить"_s, QDialogButtonBox::ApplyRole);
  ok->setDefault(true);
  // Apply is offered once the page has a change to apply, and withdrawn when it is applied.
  apply->setEnabled(false);
  page->OnModified([apply] { apply->setEnabled(true); });
  // Shared by OK and apply. After a failure the error is shown and the apply button keeps its
  // state, so the user can correct the field and try again.
  const auto store = [page, apply] {
    try {
      page->UpdateObject();
      apply->setEnabled(false);
      return true;
    } catch (const std::exception& error) {
      ShowDriverError(ErrorText(error));
      return false;
    }
  };
  // Closes the frame only after a successful store. The button box's `accepted` signal is left
  // unconnected, since it would close the frame regardless.
  QObject::connect(ok, &QPushButton::clicked, &frame, [&frame, store] {
    if (store()) frame.accept();
  });
  QObject::connect(apply, &QPushButton::clicked, &frame, [store] { store(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &frame, &QDialog::reject);
  auto* layout = new QVBoxLayout(&frame);
  layout->addWidget(page, 1);
  layout->addWidget(buttons);
  TranslateTexts(frame, context.translate);
  try {
    // A driver that fails here is reported, and the window still opens, so its settings can be
    // corrected.
    page->UpdatePropertyPage();
  } catch (const std::exception& error) {
    ShowDriverError(ErrorText(error));
  }
  return frame.exec() == QDialog::Accepted;
}

}  // namespace tillon::driver::dialogs
