#include "devices/scanners/dialogs/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "devices/scanners/core/port_search.h"
#include "devices/scanners/core/vocabulary.h"
#include "platform/core/error.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::scanners {
namespace {

// A row's data role: the port's number, or 0 for a keyboard's row, whose caption names it.
constexpr int kPortRole = Qt::UserRole;

class FindDialog : public QDialog {
 public:
  FindDialog(const Variant& driver, PageLink* keyboards, QWidget* parent)
      : QDialog(parent), driver_(driver), keyboards_(keyboards) {
    setWindowTitle(u"Поиск оборудования"_s);
    ui::CentreOnScreen(*this);
    auto* layout = new QGridLayout(this);
    // A dialog's fixed frame, as large as its contents need: on a small screen the window is not
    // squeezed until the hint is cut.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    rows_ = new QTreeWidget;
    rows_->setObjectName(u"lvPorts"_s);
    rows_->setHeaderLabels({u"Порт"_s, u"Данные"_s});
    rows_->header()->resizeSection(0, 200);
    rows_->header()->resizeSection(1, 335);
    rows_->setRootIsDecorated(false);
    rows_->setMinimumHeight(rows_->fontMetrics().height() * 10);  // a few ports and keyboards at once
    layout->addWidget(rows_, 0, 0, 1, 2);
    layout->addWidget(new QLabel(u"Данные:"_s), 1, 0);
    data_ = new QLineEdit;
    data_->setObjectName(u"edtData"_s);
    data_->setReadOnly(true);
    layout->addWidget(data_, 1, 1);

    auto* params = new QGroupBox(u"Параметры"_s);
    auto* params_layout = new QGridLayout(params);
    baud_ = new QComboBox;
    baud_->setObjectName(u"cbBaudRate"_s);
    for (size_t k = 0; k < kBaudRates.size(); ++k)
      baud_->addItem(QString::number(kBaudRates[k]), kBaudRateCodes[k]);
    data_bits_ = new QComboBox;
    data_bits_->setObjectName(u"cbDataBits"_s);
    for (const CodeItem& item : kDataBitsItems) data_bits_->addItem(item.caption.toString(), item.code);
    parity_ = new QComboBox;
    parity_->setObjectName(u"cbParity"_s);
    for (const CodeItem& item : kParityItems) parity_->addItem(item.caption.toString(), item.code);
    params_layout->addWidget(new QLabel(u"Скорость:"_s), 0, 0);
    params_layout->addWidget(baud_, 0, 1);
    params_layout->addWidget(new QLabel(u"Бит в байте:"_s), 1, 0);
    params_layout->addWidget(data_bits_, 1, 1);
    params_layout->addWidget(new QLabel(u"Четность:"_s), 2, 0);
    params_layout->addWidget(parity_, 2, 1);
    auto* clear = new QPushButton(u"Очистить"_s);
    params_layout->addWidget(clear, 3, 1);
    layout->addWidget(params, 2, 0);

    auto* automatic = new QGroupBox(u"Автоматическое определение настроек"_s);
    auto* auto_layout = new QGridLayout(automatic);
    auto* hint = new QLabel(
        u"Для автоматического определения настроек устройства поместите курсор в поле \"Данные\" и считайте "
        u"штрих-код или магнитную карту"_s);
    hint->setWordWrap(true);
    // A wrapped label's height is no part of the window's least size: it is given its own.
    hint->setMinimumWidth(300);
    hint->setMinimumHeight(hint->heightForWidth(300));
    auto_layout->addWidget(hint, 0, 0, 1, 3);
    start_flag_ = new QLineEdit;
    start_flag_->setObjectName(u"edtStartFlagText"_s);
    stop_flag_ = new QLineEdit;
    stop_flag_->setObjectName(u"edtStopFlagText"_s);
    auto_layout->addWidget(new QLabel(u"Старт-флаг:"_s), 1, 0);
    auto_layout->addWidget(start_flag_, 1, 1);
    auto_layout->addWidget(new QLabel(u"Стоп-флаг:"_s), 2, 0);
    auto_layout->addWidget(stop_flag_, 2, 1);
    auto_time_ = new QCheckBox(u"Автонастройка клавиатурного сканера/ридера:"_s);
    auto_layout->addWidget(auto_time_, 3, 0, 1, 3);
    delta_ = new QLineEdit;
    delta_->setObjectName(u"edAutoDelta"_s);
    du_ = new QLineEdit;
    du_->setObjectName(u"edAutoDU"_s);
    time_labels_ = {new QLabel(u"Время Delta:"_s), new QLabel(u"(мс)"_s), new QLabel(u"Время DU"_s),
                    new QLabel(u"(мс)"_s)};
    auto_layout->addWidget(time_labels_[0], 4, 0);
    auto_layout->addWidget(delta_, 4, 1);
    auto_layout->addWidget(time_labels_[1], 4, 2);
    auto_layout->addWidget(time_labels_[2], 5, 0);
    auto_layout->addWidget(du_, 5, 1);
    auto_layout->addWidget(time_labels_[3], 5, 2);
    layout->addWidget(automatic, 2, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons, 3, 0, 1, 2);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(auto_time_, &QCheckBox::toggled, this, [this] {
      SetCtrlsEnabled();
      ShowMeasuredTimes();
    });
    connect(rows_, &QTreeWidget::currentItemChanged, this, [this] { ShowRow(); });
    connect(rows_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { PortChecked(item); });
    connect(data_, &QLineEdit::textChanged, this, [this] { UpdateFlags(); });
    for (QComboBox* box : {baud_, data_bits_, parity_}) {
      connect(box, &QComboBox::currentIndexChanged, this, [this] { ports_.SetParams(Params()); });
    }

    Select(baud_, driver_.Get(u"BaudRate").ToInt());
    Select(data_bits_, driver_.Get(u"DataBits").ToInt());
    Select(parity_, driver_.Get(u"Parity").ToInt());
    start_flag_->setText(driver_.Get(u"StartFlagText").ToText());
    stop_flag_->setText(driver_.Get(u"StopFlagText").ToText());
    delta_->setText(driver_.Get(u"TimeDelta").ToText());
    du_->setText(driver_.Get(u"TimeDU").ToText());
    SetCtrlsEnabled();

    // Received on the ports' threads, shown on this one.
    const QPointer<FindDialog> self = this;
    ports_.OnData = [self](int port, const QString& text) {
      QMetaObject::invokeMethod(
          self.data(),
          [self, port, text] {
            if (self) self->PortData(port, text);
          },
          Qt::QueuedConnection);
    };
    ports_.SetParams(Params());
    const QSignalBlocker blocker(rows_);
    for (const int port : ports_.OpenPorts()) AddRow(u"COM" + QString::number(port), port);
    if (keyboards_) {
      // Every key comes on this thread, but under the driver's key lock: it is shown once that
      // call has returned.
      const QStringList present =
          keyboards_->StartKeySearch([self](const TKeyRecord& key, const QString& name) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, key, name] {
                  if (self) self->KeyboardData(key, name);
                },
                Qt::QueuedConnection);
          });
      for (const QString& keyboard : present) AddRow(keyboard, 0);
    }
    // The user is asked to put the caret in the data field, where what a device types goes.
    data_->installEventFilter(this);
    data_->setFocus();
  }

  ~FindDialog() override {
    if (keyboards_) keyboards_->StopKeySearch();
    ports_.OnData = nullptr;
    ports_.ClosePorts();
  }

  FindResult Result() const {
    FindResult result{.keyboard_name = keyboard_name_,
                      .stop_flag_text = stop_flag_->text(),
                      .start_flag_text = start_flag_->text()};
    if (auto_time_->isChecked()) {
      result.time_delta = delta_->text();
      result.time_du = du_->text();
    }
    return result;
  }

  TParamsRec Params() const {
    return {.Parity = parity_->currentData().toInt(),
            .BaudRate = baud_->currentData().toInt(),
            .DataBits = data_bits_->currentData().toInt()};
  }

 private:
  static void Select(QComboBox* box, int code) {
    const int index = box->findData(code);
    if (index >= 0) box->setCurrentIndex(index);
  }

  void AddRow(const QString& caption, int port) {
    auto* row = new QTreeWidgetItem(rows_, {caption, QString()});
    row->setData(0, kPortRole, port);
    row->setToolTip(0, caption);  // a keyboard's name and id are longer than the column
    row->setCheckState(0, Qt::Checked);
  }

  // Keys the device types into the data field go no further: Enter would close the window and
  // Tab take the caret away.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != data_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
      return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const QString text = key->text();
    const bool control = (!text.isEmpty() && text[0].unicode() < 32) || key->key() == Qt::Key_Return ||
                         key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab ||
                         key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape ||
                         key->key() == Qt::Key_Backspace;
    if (!control) return false;
    event->accept();
    return true;
  }

  void KeyboardData(const TKeyRecord& key, const QString& keyboard) {
    try {
      QTreeWidgetItem* row = nullptr;
      for (int index = 0; index < rows_->topLevelItemCount() && !row; ++index) {
        QTreeWidgetItem* candidate = rows_->topLevelItem(index);
        if (candidate->data(0, kPortRole).toInt() == 0 && candidate->checkState(0) == Qt::Checked &&
            candidate->text(0) == keyboard) {
          row = candidate;
        }
      }
      if (!row) return;
      MeasureKey(key);
      // The modifiers type nothing of the data: Shift before a capital is no flag.
      if (!key.IsDown() || key.vCode == kVkShift || key.vCode == kVkControl || key.vCode == kVkMenu) return;
      keyboard_name_ = keyboard;
      const QString character = KeyRecordChar(key);
      buffer_ += character.size() == 4 && character.startsWith(u"#$") ? FlagTextToBin(character) : character;
      row->setText(1, row->text(1) + character);
      last_row_ = row;
      rows_->setCurrentItem(row);
      ShowRow();
    } catch (const std::exception& error) {
      ui::ShowMessage(u"Ошибка драйвера сканера", ErrorText(error), ui::Icon::kError);
    }
  }

  // The longest gap between two key-downs and the longest hold of a key, each twice as measured;
  // with the automatic setting on they fill the two time fields, rounded up with a margin. A key
  // released within the millisecond of its press, or two pressed within one, is measured too: a
  // fast scanner's keys often come so, and it is its times that are sought.
  void MeasureKey(const TKeyRecord& key) {
    const uint32_t tick = key.Tick();
    const auto raise = [](std::optional<int64_t>& time, uint32_t elapsed) {
      time = std::max<int64_t>(time.value_or(0), 2 * static_cast<int64_t>(elapsed));
    };
    if (key.IsDown()) {
      if (last_down_) raise(delta_time_, tick - *last_down_);
      last_down_ = tick;
      held_.try_emplace(key.vCode, tick);  // an auto-repeat keeps the first press
    } else if (const auto down = held_.find(key.vCode); down != held_.end()) {
      raise(du_time_, tick - down->second);
      held_.erase(down);
    }
    ShowMeasuredTimes();
  }

  // Also when the automatic setting is ticked after the keys came. A time not measured yet leaves
  // its field as it was.
  void ShowMeasuredTimes() {
    if (!auto_time_->isChecked()) return;
    if (delta_time_) delta_->setText(QString::number(GetRealMax(static_cast<int>(*delta_time_))));
    if (du_time_) du_->setText(QString::number(GetRealMax(static_cast<int>(*du_time_))));
  }

  void ClearKeyTiming() {
    last_down_.reset();
    held_.clear();
    delta_time_.reset();
    du_time_.reset();
    keyboard_name_.clear();
  }

  void PortData(int port, const QString& text) {
    for (int index = 0; index < rows_->topLevelItemCount(); ++index) {
      QTreeWidgetItem* row = rows_->topLevelItem(index);
      if (row->data(0, kPortRole).toInt() != port) continue;
      row->setText(1, row->text(1) + PortDataText(text).replace(u"#"_s, u"#$"_s));
      buffer_ += text;
      last_row_ = row;
      rows_->setCurrentItem(row);
      ShowRow();
      return;
    }
  }

  void ShowRow() {
    QTreeWidgetItem* row = rows_->currentItem();
    data_->setText(row ? row->text(1) : QString());
    data_->setCursorPosition(data_->text().size());
  }

  // A port's row opens or closes its port by its check box; a keyboard's only stops showing it.
  void PortChecked(QTreeWidgetItem* row) {
    const int port = row->data(0, kPortRole).toInt();
    if (port > 0) ports_.SetPortOpened(port, row->checkState(0) == Qt::Checked);
  }

  // An emptied data field starts the reading afresh: the flags, what was received and the data of
  // the row that received it last go, so that no row shows data that the flags were not read off.
  void UpdateFlags() {
    const bool had_text = !std::exchange(shown_, data_->text()).isEmpty();
    if (shown_.isEmpty()) {
      if (!had_text) return;
      start_flag_->clear();
      stop_flag_->clear();
      buffer_.clear();
      if (last_row_) last_row_->setText(1, {});
      return;
    }
    const ProposedFlags flags = InferFlags(buffer_);
    start_flag_->setText(flags.start);
    stop_flag_->setText(flags.stop);
  }

  void Clear() {
    for (int index = 0; index < rows_->topLevelItemCount(); ++index)
      rows_->topLevelItem(index)->setText(1, {});
    data_->clear();
    buffer_.clear();
    ClearKeyTiming();
  }

  // The two times and their labels are there to edit only while the automatic setting is on.
  void SetCtrlsEnabled() {
    const bool on = auto_time_->isChecked();
    delta_->setEnabled(on);
    du_->setEnabled(on);
    for (QLabel* label : time_labels_) label->setEnabled(on);
  }

  void Accept() {
    const auto valid = [](const QString& text) { return text.isEmpty() || !FlagTextToBin(text).isEmpty(); };
    if (!valid(start_flag_->text())) {
      ui::ShowMessage(u"Ошибка", u"Некорректно указано значение старт-флага", ui::Icon::kWarning);
      return;
    }
    if (!valid(stop_flag_->text())) {
      ui::ShowMessage(u"Ошибка", u"Некорректно указано значение стоп-флага", ui::Icon::kWarning);
      return;
    }
    ports_.ClosePorts();
    accept();
  }

  Variant driver_;
  PageLink* const keyboards_;
  TPortList ports_;
  QTreeWidget* rows_;
  QLineEdit *data_, *start_flag_, *stop_flag_, *delta_, *du_;
  QComboBox *baud_, *data_bits_, *parity_;
  QCheckBox* auto_time_;
  std::array<QLabel*, 4> time_labels_;
  QString buffer_;
  QString shown_;                        // what the data field showed last
  QTreeWidgetItem* last_row_ = nullptr;  // the row that received data last
  // The keys: the keyboard that typed, and their timing since the search opened or was cleared.
  QString keyboard_name_;
  std::optional<uint32_t> last_down_;
  std::map<int32_t, uint32_t> held_;             // the tick of each key down now, by its virtual key
  std::optional<int64_t> delta_time_, du_time_;  // none until a gap or a hold was measured
};

}  // namespace

std::optional<FindResult> RunFindDialog(const Variant& driver, int, PageLink* keyboards) {
  QWidget* parent = ui::DialogParent();
  // The search opens the ports that the devices hold, so every device is off meanwhile.
  const int current = driver.Get(u"CurrentDeviceIndex").ToInt();
  std::vector<bool> enabled;
  const int count = driver.Get(u"DeviceCount").ToInt();
  // Whatever happens, a search that could not start included, each device switched off is as it
  // was before.
  const auto restore = [&] {
    for (size_t index = 0; index < enabled.size(); ++index) {
      driver.Set(u"CurrentDeviceIndex", static_cast<int>(index));
      driver.Set(u"DeviceEnabled", static_cast<bool>(enabled[index]));
    }
    driver.Set(u"CurrentDeviceIndex", current);
  };
  std::optional<FindResult> result;
  try {
    for (int index = 0; index < count; ++index) {
      driver.Set(u"CurrentDeviceIndex", index);
      enabled.push_back(driver.Get(u"DeviceEnabled").ToBool());
      driver.Set(u"DeviceEnabled", false);
    }
    driver.Set(u"CurrentDeviceIndex", current);
    FindDialog dialog(driver, keyboards, parent);
    if (dialog.exec() == QDialog::Accepted) {
      const TParamsRec params = dialog.Params();
      driver.Set(u"BaudRate", params.BaudRate);
      driver.Set(u"DataBits", params.DataBits);
      driver.Set(u"Parity", params.Parity);
      result = dialog.Result();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return result;
}

}  // namespace tillon::scanners
