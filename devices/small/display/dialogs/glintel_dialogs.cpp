// The customer display's settings window, its "additional settings" window and its name window.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>

#include "devices/small/display/command_text.h"
#include "devices/small/display/result_codes.h"
#include "devices/small/display/settings_form.h"
#include "platform/core/error.h"
#include "platform/core/export.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"
#include "platform/ui/name_list.h"

namespace tillon::glintel {
namespace {

const QStringList kModels = {u"Datecs"_s, u"Firich\\CD5220"_s, u"DSP800"_s, u"NCR 5972-1"_s,
                             u"WINCOR"_s, u"NCR 5974"_s,       u"Epson"_s};
const QStringList kConversions = {u"<Отсутствует>"_s,
                                  u"CP866 DOS"_s,
                                  u"Katakana (NCR5974)"_s,
                                  u"PC850 (Datecs)"_s,
                                  u"Japanese (Posiflex PD2200)"_s,
                                  u"CP Tysso"_s,
                                  u"CP855 CYR"_s,
                                  u"ISO/IEC 8859-5"_s};

QComboBox* Combo(const QStringList& items, QStringView name) {
  auto* combo = new QComboBox;
  combo->addItems(items);
  combo->setObjectName(name.toString());
  return combo;
}

QSpinBox* Spin(int lowest, int highest, QStringView name) {
  auto* spin = new QSpinBox;
  spin->setRange(lowest, highest);
  spin->setObjectName(name.toString());
  return spin;
}

// A number outside the field's range (a device made anew holds 0) shows the field's default, so
// that applying the window unedited stores a display that can show something.
void ShowNumber(QSpinBox& spin, int value, int fallback) {
  spin.setValue(value >= spin.minimum() && value <= spin.maximum() ? value : fallback);
}

// Runs `work`; a failure is shown with its reason, and the caller stays where it is.
bool Shown(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::exception& error) {
    ui::ShowError(u"Ошибка", ErrorText(error));
    return false;
  }
}

QPushButton* Button(QStringView text) { return new QPushButton(text.toString()); }

// "#$HH" groups to characters; nothing when one is malformed.
std::optional<QString> HexToText(const QString& text) {
  const std::optional<QByteArray> bytes = DecodeCommandText(text);
  if (!bytes) return std::nullopt;
  QString characters;
  for (const char byte : *bytes) characters += QChar(static_cast<uint8_t>(byte));
  return characters;
}

QString TextToHex(const QString& text) {
  QByteArray bytes;
  for (const QChar character : text) bytes += static_cast<char>(character.unicode() & 0xff);
  return EncodeCommandText(bytes);
}

// "Ввод имени  устройства": the edited name after "Ok", nothing after "Отменить".
std::optional<QString> AskName(QWidget* owner, const QString& name,
                               const QString& prompt = u"Введите имя  устройства :"_s) {
  QDialog dialog(owner);
  dialog.setWindowTitle(u"Ввод имени  устройства"_s);
  auto* edit = new QLineEdit(name);
  edit->setObjectName(u"name"_s);
  auto* ok = Button(u"Ok");
  auto* cancel = Button(u"Отменить");
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(prompt));
  layout->addWidget(edit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text();
}

class Additional : public QDialog {
 public:
  explicit Additional(QWidget* owner) : QDialog(owner) {
    setWindowTitle(u"Дополнительно"_s);
    kt_set_ = new QCheckBox(u"Использование дисплея Корвел-Д"_s);
    kt_protocol_ = new QCheckBox(u"Команду установки протокола обмена"_s);
    kt_screen_ = new QCheckBox(u"Команду установки используемого размера экрана"_s);
    code_table_ = new QCheckBox(u"Команду установки кодовой страницы с кириллицей. "_s);
    command_ = new QLineEdit;
    command_->setObjectName(u"Строку"_s);
    command_->setToolTip(u"Формат ввода байта данных\r\n HEX: #$HH. Например #$1B#$20 "_s);
    to_text_ = Button(u"HEX->Текст");
    to_hex_ = Button(u"Текст->HEX");
    auto* close = Button(u"Закрыть");
    auto* on_enable = new QGroupBox(u"При включении передавать в дисплей :"_s);
    auto* group = new QFormLayout(on_enable);
    group->addRow(code_table_);
    group->addRow(u"Строку"_s, command_);
    auto* conversions = new QHBoxLayout;
    conversions->addWidget(to_text_);
    conversions->addWidget(to_hex_);
    group->addRow(conversions);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kt_set_);
    layout->addWidget(kt_protocol_);
    layout->addWidget(kt_screen_);
    layout->addWidget(on_enable);
    layout->addWidget(close);
    connect(kt_set_, &QCheckBox::toggled, this, [this](bool on) {
      kt_protocol_->setEnabled(on);
      kt_screen_->setEnabled(on);
    });
    connect(to_text_, &QPushButton::clicked, this, [this] {
      const std::optional<QString> text = HexToText(command_->text());
      if (!text) {
        ui::ShowError(u"Ошибка",
                      u"Некорректное значение в поле \"Строку\":\r\nФормат ввода байта данных HEX: #$HH.");
        return;
      }
      command_->setText(*text);
      SetHexMode(false);
    });
    connect(to_hex_, &QPushButton::clicked, this, [this] {
      command_->setText(TextToHex(command_->text()));
      SetHexMode(true);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
  }

  void Load(const DisplayValues& values) {
    kt_set_->setChecked(values.kt_set);
    kt_protocol_->setChecked(values.kt_protocol);
    kt_screen_->setChecked(values.kt_screen_size);
    kt_protocol_->setEnabled(values.kt_set);
    kt_screen_->setEnabled(values.kt_set);
    code_table_->setChecked(values.send_code_table);
    command_->setText(values.start_command);
  }

  void Store(DisplayValues& values) const {
    values.kt_set = kt_set_->isChecked();
    values.kt_protocol = kt_protocol_->isChecked();
    values.kt_screen_size = kt_screen_->isChecked();
    values.send_code_table = code_table_->isChecked();
    values.start_command = command_->text();
  }

  int Run() {
    SetHexMode(true);
    const int result = exec();
    if (!hex_mode_) {
      command_->setText(TextToHex(command_->text()));
      SetHexMode(true);
    }
    return result;
  }

  bool KtSet() const { return kt_set_->isChecked(); }

 private:
  void SetHexMode(bool hex) {
    hex_mode_ = hex;
    to_text_->setEnabled(hex);
    to_hex_->setEnabled(!hex);
  }

  QCheckBox *kt_set_, *kt_protocol_, *kt_screen_, *code_table_;
  QLineEdit* command_;
  QPushButton *to_text_, *to_hex_;
  bool hex_mode_ = true;
};

class SettingsWindow : public QDialog {
 public:
  explicit SettingsWindow(DisplaySettingsModel& model) : model_(model) {
    setWindowTitle(u"Дисплей покупателя. "_s + model.Version());
    ui::CentreOnScreen(*this);
    devices_ = new ui::NameList;
    devices_->setObjectName(u"Текущее логическое устройство"_s);
    add_ = Button(u"Добавить");
    delete_ = Button(u"Удалить");
    rename_ = Button(u"Изменить имя");
    auto* device_group = new QGroupBox(u"Текущее логическое устройство"_s);
    auto* device_row = new QHBoxLayout(device_group);
    device_row->addWidget(devices_, 1);
    device_row->addWidget(add_);
    device_row->addWidget(delete_);
    device_row->addWidget(rename_);

    model_list_ = Combo(kModels, u"Модель (Протокол)");
    conversion_ = Combo(kConversions, u"Перекодировка");
    x_size_ = Spin(1, 255, u"Длина строки");
    y_size_ = Spin(1, 255, u"Количество строк");
    auto* form = new QFormLayout;
    form->addRow(u"Модель (Протокол)"_s, model_list_);
    form->addRow(u"Перекодировка"_s, conversion_);
    form->addRow(u"Длина строки"_s, x_size_);
    form->addRow(u"Количество строк"_s, y_size_);

    QStringList ports;
    for (int port = 1; port <= 16; ++port) ports << u"COM"_s + QString::number(port);
    port_ = Combo(ports, u"Номер порта");
    speed_ = Combo({u"110"_s, u"300"_s, u"600"_s, u"1200"_s, u"2400"_s, u"4800"_s, u"9600"_s, u"14400"_s,
                    u"19200"_s, u"38400"_s, u"56000"_s, u"57600"_s, u"115200"_s},
                   u"Скорость");
    stop_bits_ = Combo({u"1"_s, u"1,5"_s, u"2"_s}, u"Число стоп-бит");
    parity_ = Combo({u"NONE"_s, u"ODD"_s, u"EVEN"_s, u"MARK"_s, u"SPACE"_s}, u"Чётность");
    data_bits_ = Combo({u"5"_s, u"6"_s, u"7"_s, u"8"_s}, u"Число бит данных");
    set_speed_ = Button(u"Установить скорость:");
    display_speed_ =
        Combo({u"2400"_s, u"4800"_s, u"9600"_s, u"14400"_s, u"19200"_s, u"38400"_s, u"57600"_s, u"115200"_s},
              u"display_speed");
    is_answer_ = new QCheckBox(u"В протоколе устройства предусмотрен ответ"_s);
    auto* com_page = new QWidget;
    auto* com = new QFormLayout(com_page);
    com->addRow(u"Номер порта"_s, port_);
    com->addRow(u"Скорость"_s, speed_);
    com->addRow(u"Число стоп-бит"_s, stop_bits_);
    com->addRow(u"Чётность"_s, parity_);
    com->addRow(u"Число бит данных"_s, data_bits_);
    com->addRow(set_speed_, display_speed_);
    com->addRow(is_answer_);

    hid_list_ = Combo({}, u"Доступные устройства HID:   ");
    hid_send_len_ = new QCheckBox(u"Указывать длину в пакете данных"_s);
    auto* hid_page = new QWidget;
    auto* hid = new QFormLayout(hid_page);
    hid->addRow(u"Доступные устройства HID:   "_s, hid_list_);
    hid->addRow(hid_send_len_);

    android_ip_ = new QLineEdit;
    android_by_ip_ = new QCheckBox(u"Подключение по IP"_s);
    auto* android_page = new QWidget;
    auto* android = new QFormLayout(android_page);
    android->addRow(u"IP адрес:"_s, android_ip_);
    android->addRow(android_by_ip_);

    pages_ = new QStackedWidget;
    pages_->addWidget(com_page);
    pages_->addWidget(hid_page);
    pages_->addWidget(android_page);
    auto* page_buttons = new QHBoxLayout;
    page_group_ = new QButtonGroup(this);
    int page = 0;
    for (const char16_t* title : {u"COM порт", u"HID", u"Аndroid"}) {
      auto* button = Button(title);
      button->setFlat(true);
      button->setCheckable(true);
      page_group_->addButton(button, page++);
      page_buttons->addWidget(button);
    }
    connect(page_group_, &QButtonGroup::idClicked, pages_, &QStackedWidget::setCurrentIndex);

    enabled_ = new QCheckBox(u"Включение дисплея"_s);
    auto* test = Button(u"Тест");
    auto* apply = Button(u"Применить");
    auto* ok = Button(u"OK");
    auto* close = Button(u"Закрыть");
    auto* more = Button(u"Дополнительно");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {test, apply, ok, close, more}) buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(device_group);
    layout->addLayout(form);
    layout->addLayout(page_buttons);
    layout->addWidget(pages_);
    layout->addWidget(enabled_);
    layout->addLayout(buttons);

    additional_ = new Additional(this);

    connect(devices_, &QComboBox::activated, this, [this](int index) {
      model_.Select(index);
      Fill();
    });
    connect(add_, &QPushButton::clicked, this, [this] { Add(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(rename_, &QPushButton::clicked, this, [this] {
      if (const std::optional<QString> name = AskName(this, model_.Name())) model_.Rename(*name);
      Fill();
    });
    connect(android_by_ip_, &QCheckBox::toggled, this, [this](bool on) { PaintAddress(on); });
    // A save that fails is said, and the window stays open with the edit.
    connect(test, &QPushButton::clicked, this, [this] {
      Shown([this] {
        Apply();
        model_.Test();
      });
    });
    connect(apply, &QPushButton::clicked, this, [this] {
      Shown([this] {
        Apply();
        model_.Save();
      });
    });
    connect(ok, &QPushButton::clicked, this, [this] {
      if (Shown([this] {
            Apply();
            model_.Save();
          })) {
        accept();
      }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(more, &QPushButton::clicked, this, [this] {
      additional_->Run();
      ShowSpeedControls(additional_->KtSet());
    });
    connect(set_speed_, &QPushButton::clicked, this, [this] {
      Shown([this] { model_.SetDisplaySpeed(display_speed_->currentIndex() + 1); });
      Fill();
    });

    model_.Reload();
    const int speed = model_.Current().speed;
    display_speed_->setCurrentIndex(speed >= 5 && speed <= 10 ? speed - 5
                                    : speed == 12             ? 6
                                    : speed == 13             ? 7
                                                              : 2);
    Fill();
  }

 private:
  void ShowSpeedControls(bool shown) {
    set_speed_->setVisible(shown);
    display_speed_->setVisible(shown);
  }

  void PaintAddress(bool on) {
    android_ip_->setEnabled(on);
    QPalette palette = android_ip_->palette();
    palette.setColor(QPalette::Base,
                     on ? QColor(Qt::white) : palette.color(QPalette::Inactive, QPalette::Mid));
    android_ip_->setPalette(palette);
  }

  void Fill() {
    devices_->SetNames(model_.Devices(), model_.CurrentIndex());
    const bool unlocked = model_.DevicesUnlocked();
    for (QWidget* widget : std::initializer_list<QWidget*>{devices_, add_, delete_, rename_}) {
      widget->setEnabled(unlocked);
    }
    const DisplayValues v = model_.Current();
    model_list_->setCurrentIndex(v.model);
    conversion_->setCurrentIndex(v.conversion);
    ShowNumber(*x_size_, v.x_size, 20);
    ShowNumber(*y_size_, v.y_size, 2);
    port_->setCurrentIndex(v.port - 1);
    speed_->setCurrentIndex(v.speed - 1);
    stop_bits_->setCurrentIndex(v.stop_bits - 1);
    parity_->setCurrentIndex(v.parity - 1);
    data_bits_->setCurrentIndex(v.data_bits - 1);
    is_answer_->setChecked(v.is_answer > 0);
    enabled_->setChecked(v.enabled);
    additional_->Load(v);
    hid_send_len_->setChecked(v.hid_send_len);
    hid_list_->clear();
    hid_list_->addItems(model_.HidDevices());
    hid_list_->setCurrentIndex(hid_list_->findText(v.hid_name));
    page_group_->button(v.connection)->setChecked(true);
    pages_->setCurrentIndex(v.connection);
    android_ip_->setText(v.android_ip);
    android_by_ip_->setChecked(v.android_by_ip);
    PaintAddress(v.android_by_ip);
    ShowSpeedControls(v.kt_set);
  }

  void Apply() {
    DisplayValues v = model_.Current();
    v.model = model_list_->currentIndex();
    v.x_size = x_size_->value();
    v.y_size = y_size_->value();
    v.conversion = conversion_->currentIndex();
    additional_->Store(v);
    v.is_answer = is_answer_->isChecked() ? 1 : 0;
    v.port = port_->currentIndex() + 1;
    v.speed = speed_->currentIndex() + 1;
    v.stop_bits = stop_bits_->currentIndex() + 1;
    v.parity = parity_->currentIndex() + 1;
    v.data_bits = data_bits_->currentIndex() + 1;
    v.connection = pages_->currentIndex();
    v.hid_send_len = hid_send_len_->isChecked();
    v.hid_name = hid_list_->currentIndex() < 0 ? QString() : hid_list_->currentText();
    v.android_ip = android_ip_->text();
    v.android_by_ip = android_by_ip_->isChecked();
    v.enabled = enabled_->isChecked();
    model_.Apply(v);
  }

  void Add() {
    const std::optional<QString> name = AskName(this, u"Без названия"_s, u"Введите имя устройства"_s);
    if (name && model_.AddDevice(*name) != kOk) ui::ShowError(u"Ошибка", u"Невозможно добавить устройство");
    Fill();
  }

  void Delete() {
    if (ui::AskYesNo(u"Предупреждение", u"Удалить текущее логическое устройство ") &&
        model_.DeleteDevice() != kOk) {
      ui::ShowError(u"Ошибка", u"Невозможно удалить устройство");
    }
    Fill();
  }

  DisplaySettingsModel& model_;
  ui::NameList* devices_;
  QComboBox *model_list_, *conversion_, *port_, *speed_, *stop_bits_, *parity_, *data_bits_, *display_speed_,
      *hid_list_;
  QPushButton *add_, *delete_, *rename_, *set_speed_;
  QSpinBox *x_size_, *y_size_;
  QCheckBox *is_answer_, *hid_send_len_, *android_by_ip_, *enabled_;
  QLineEdit* android_ip_;
  QStackedWidget* pages_;
  QButtonGroup* page_group_;
  Additional* additional_;
};

class WidgetDialogs : public GlintelDialogs {
 public:
  void ShowSettings(DisplaySettingsModel& model) override {
    ui::RequireDisplay();
    SettingsWindow window(model);
    window.exec();
  }
};

}  // namespace
}  // namespace tillon::glintel

TILLON_EXPORT tillon::glintel::GlintelDialogs* GetGlintelDialogs() {
  static tillon::glintel::WidgetDialogs dialogs;
  return &dialogs;
}
