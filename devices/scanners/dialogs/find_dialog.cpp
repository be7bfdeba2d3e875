#include "devices/scanners/dialogs/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "devices/scanners/core/port_search.h"
#include "devices/scanners/core/vocabulary.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::scanners {
namespace {

class FindDialog : public QDialog {
 public:
  FindDialog(const Variant& driver, QWidget* parent) : QDialog(parent), driver_(driver) {
    setWindowTitle(u"Поиск оборудования"_s);
    auto* layout = new QGridLayout(this);
    rows_ = new QTreeWidget;
    rows_->setObjectName(u"lvPorts"_s);
    rows_->setHeaderLabels({u"Порт"_s, u"Данные"_s});
    rows_->header()->resizeSection(0, 200);
    rows_->header()->resizeSection(1, 335);
    rows_->setRootIsDecorated(false);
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
    auto_layout->addWidget(new QLabel(u"Время Delta:"_s), 4, 0);
    auto_layout->addWidget(delta_, 4, 1);
    auto_layout->addWidget(new QLabel(u"(мс)"_s), 4, 2);
    auto_layout->addWidget(new QLabel(u"Время DU"_s), 5, 0);
    auto_layout->addWidget(du_, 5, 1);
    auto_layout->addWidget(new QLabel(u"(мс)"_s), 5, 2);
    layout->addWidget(automatic, 2, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons, 3, 0, 1, 2);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(auto_time_, &QCheckBox::toggled, this, [this] { SetCtrlsEnabled(); });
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
    for (const int port : ports_.OpenPorts()) {
      auto* row = new QTreeWidgetItem(rows_, {u"COM" + QString::number(port), QString()});
      row->setData(0, Qt::UserRole, port);
      row->setCheckState(0, Qt::Checked);
    }
  }

  ~FindDialog() override {
    ports_.OnData = nullptr;
    ports_.ClosePorts();
  }

  FindResult Result() const {
    FindResult result{.stop_flag_text = stop_flag_->text(), .start_flag_text = start_flag_->text()};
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

  void PortData(int port, const QString& text) {
    for (int index = 0; index < rows_->topLevelItemCount(); ++index) {
      QTreeWidgetItem* row = rows_->topLevelItem(index);
      if (row->data(0, Qt::UserRole).toInt() != port) continue;
      row->setText(1, row->text(1) + PortDataText(text).replace(u"#"_s, u"#$"_s));
      buffer_ += text;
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

  void PortChecked(QTreeWidgetItem*) {
    // Ports are held open for the whole search; an unchecked row only stops showing data.
  }

  void UpdateFlags() {
    if (data_->text().isEmpty()) {
      start_flag_->clear();
      stop_flag_->clear();
      buffer_.clear();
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
  }

  void SetCtrlsEnabled() {
    delta_->setEnabled(auto_time_->isChecked());
    du_->setEnabled(auto_time_->isChecked());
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
  TPortList ports_;
  QTreeWidget* rows_;
  QLineEdit *data_, *start_flag_, *stop_flag_, *delta_, *du_;
  QComboBox *baud_, *data_bits_, *parity_;
  QCheckBox* auto_time_;
  QString buffer_;
};

}  // namespace

std::optional<FindResult> RunFindDialog(const Variant& driver, int) {
  QWidget* parent = ui::DialogParent();
  // The search opens the ports that the devices hold, so every device is off meanwhile.
  const int current = driver.Get(u"CurrentDeviceIndex").ToInt();
  std::vector<bool> enabled;
  const int count = driver.Get(u"DeviceCount").ToInt();
  for (int index = 0; index < count; ++index) {
    driver.Set(u"CurrentDeviceIndex", index);
    enabled.push_back(driver.Get(u"DeviceEnabled").ToBool());
    driver.Set(u"DeviceEnabled", false);
  }
  driver.Set(u"CurrentDeviceIndex", current);
  std::optional<FindResult> result;
  {
    FindDialog dialog(driver, parent);
    if (dialog.exec() == QDialog::Accepted) {
      const TParamsRec params = dialog.Params();
      driver.Set(u"BaudRate", params.BaudRate);
      driver.Set(u"DataBits", params.DataBits);
      driver.Set(u"Parity", params.Parity);
      result = dialog.Result();
    }
  }
  for (int index = 0; index < count; ++index) {
    driver.Set(u"CurrentDeviceIndex", index);
    driver.Set(u"DeviceEnabled", static_cast<bool>(enabled[static_cast<size_t>(index)]));
  }
  driver.Set(u"CurrentDeviceIndex", current);
  return result;
}

}  // namespace tillon::scanners
