// The page "Таймауты": a working copy of the driver's command table, whose time-outs are edited
// here and written back, with the command file, on "OK".
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "platform/core/text.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// One row of the driver's command table. Only Timeout is edited on the page; DefTimeout is what
// the defaults button copies into it.
struct TPrinterCommand {
  int32_t Code;
  QString Name;
  int32_t Timeout;
  int32_t DefTimeout;
};

// Editing touches only commands_ and the list that shows it. UpdatePage fills both from the
// driver, and UpdateObject sends the time-outs back, so nothing typed or reset here reaches the
// driver before then.
class TfmTimeouts : public TParamPage {
 public:
  TfmTimeouts() : TParamPage(u"Таймауты") {
    list_->setObjectName(u"lvCommands"_s);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({u"Код"_s, u"По умолчанию"_s, u"Таймаут"_s, u"Имя"_s});
    list_->setColumnWidth(1, 100);
    list_->setColumnWidth(2, 97);
    list_->header()->setStretchLastSection(true);
    edit_->setObjectName(u"edtTimeout"_s);
    edit_->setText(u"1000"_s);
    // Wide enough for any time-out in milliseconds, so that the buttons beside it keep their room.
    edit_->setFixedWidth(edit_->fontMetrics().horizontalAdvance(u"00000000"_s) + 16);
    unknown_->setObjectName(u"rbUnknownModels"_s);
    all_->setObjectName(u"rbAllModels"_s);
    adjust_->setObjectName(u"chbAdjustRITimeout"_s);

    auto* set = new QPushButton(u"Установить"_s);
    auto* set_all = new QPushButton(u"Установить для всех"_s);
    auto* defaults = new QPushButton(u"По умолчанию"_s);
    defaults->setObjectName(u"btnSetDefaults"_s);
    // An exception must not leave a Qt slot, so the handlers that read the typed number run inside
    // ShowingErrors.
    connect(set, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { SetTimeout(); }); });
    connect(set_all, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { SetAll(); }); });
    connect(defaults, &QPushButton::clicked, this, [this] {
      // Changes the working copy alone; the list is then rebuilt to show it.
      for (TPrinterCommand& command : commands_) command.Timeout = command.DefTimeout;
      CommandsToListView();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      // The item is null when the list has no current row. The index then becomes -1 and the edit
      // field keeps its text.
      const int index = item ? list_->indexOfTopLevelItem(item) : -1;
      if (index >= 0 && index < static_cast<int>(commands_.size())) {
        edit_->setText(QString::number(commands_[index].Timeout));
      }
    });

    auto* timeout_label = new QLabel(u"Таймаут, мс.:"_s);
    timeout_label->setBuddy(edit_);
    auto* edit_line = new QHBoxLayout;
    edit_line->addWidget(timeout_label);
    edit_line->addWidget(edit_);
    edit_line->addWidget(set);
    edit_line->addWidget(set_all);
    edit_line->addWidget(defaults);
    auto* models = new QGroupBox;
    auto* models_layout = new QHBoxLayout(models);
    models_layout->addWidget(unknown_);
    models_layout->addWidget(all_);
    auto* list_label = new QLabel(u"Таймауты выполнения команд:"_s);
    list_label->setBuddy(list_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_label);
    layout->addWidget(list_, 1);
    layout->addLayout(edit_line);
    layout->addWidget(models);
    layout->addWidget(adjust_);
  }

  void UpdatePage() override {
    DriverToCommands();
    CommandsToListView();
    const IFiskora49& d = GetDriver();
    adjust_->setChecked(d.Get(fk::AdjustRITimeout));
    const int32_t using_ = d.Get(fk::TimeoutsUsing);
    // A value of neither kind checks neither button.
    unknown_->setAutoExclusive(false);
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is lifted
    // from both buttons while they are set. With the value 2, for example, both end up unchecked
    // even if one was checked before.
    all_->setAutoExclusive(false);
    unknown_->setChecked(using_ == 0);
    all_->setChecked(using_ == 1);
    // Restored so that a click on one button again unchecks the other.
    unknown_->setAutoExclusive(true);
    all_->setAutoExclusive(true);
  }

  void UpdateObject() override {
    CommandsToDriver();
    const IFiskora49& d = GetDriver();
    // The first button alone decides the value: 0 when it is checked, otherwise 1.
    d.Set(fk::TimeoutsUsing, unknown_->isChecked() ? 0 : 1);
    d.Set(fk::AdjustRITimeout, adjust_->isChecked());
    // Comes last, so that the file is written after the rows have been handed to the driver.
    d.Call(fk::SaveCommandParams);  // the driver logs a failed write itself
  }

 private:
  void DriverToCommands() {
    const IFiskora49& d = GetDriver();
    // Emptied first, so that showing the page again replaces the rows instead of adding a second
    // set.
    commands_.clear();
    const int32_t count = d.Get(fk::CommandCount);
    for (int32_t i = 0; i < count; ++i) {
      // The driver exposes one command at a time: the index selects it, GetCommandParams loads it,
      // and only then do the properties read below belong to row i. Reading them earlier would
      // give the previous command's values.
      d.Set(fk::CommandIndex, i);
      DrvCheck(d, d.Call(fk::GetCommandParams));
      commands_.push_back({d.Get(fk::CommandCode), d.Get(fk::CommandName), d.Get(fk::CommandTimeout),
                           d.Get(fk::CommandDefTimeout)});
    }
  }

  void CommandsToDriver() {
    const IFiskora49& d = GetDriver();
    const int32_t count = d.Get(fk::CommandCount);
    // Bounded by both counts, in case the driver's table has changed size since it was read. With
    // 10 commands in the driver and 8 in the copy, rows 0 to 7 are written and the last two are
    // left alone.
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(commands_.size()); ++i) {
      d.Set(fk::CommandIndex, i);
      // Must stand between choosing the index and SetCommandParams, which stores the properties
      // into the chosen command.
      d.Set(fk::CommandTimeout, commands_[i].Timeout);
      DrvCheck(d, d.Call(fk::SetCommandParams));
    }
  }

  // Rebuilds the list from commands_ in the same order, keeping the selected row. SetTimeout and
  // the selection handler use a row's index directly as an index into commands_, so the list must
  // not be sorted or filtered on its own.
  void CommandsToListView() {
    QTreeWidgetItem* current = list_->currentItem();
    // The position is remembered rather than the item, because clear() deletes the items and
    // leaves the old pointer dangling. With no current row the first one is taken.
    int selected = current ? list_->indexOfTopLevelItem(current) : 0;
    list_->clear();
    for (const TPrinterCommand& command : commands_) {
      QString code = QString::number(command.Code, 16).toUpper();
      // At least two hexadecimal digits: 5 is shown as "05", 26 as "1A", and 65281 as "FF01".
      if (code.size() < 2) code.prepend(u'0');
      list_->addTopLevelItem(new QTreeWidgetItem(
          {code, QString::number(command.DefTimeout), QString::number(command.Timeout), command.Name}));
    }
    // A table that has become shorter sends the selection back to the first row. In an empty list
    // topLevelItem(0) is null, and nothing is selected.
    if (selected >= list_->topLevelItemCount()) selected = 0;
    if (QTreeWidgetItem* item = list_->topLevelItem(selected)) {
      // When this changes the current item, the handler set in the constructor puts that command's
      // time-out into the edit field.
      list_->setCurrentItem(item);
      list_->scrollToItem(item);
    }
  }

  // Updates the copy and the one visible cell together, without rebuilding the list, so the
  // selection and scroll position stay as they are.
  void SetTimeout() {
    const int value = FieldInteger(*edit_);
    QTreeWidgetItem* item = list_->currentItem();
    const int index = item ? list_->indexOfTopLevelItem(item) : -1;
    // Without a selected row there is nothing to change.
    if (index < 0 || index >= static_cast<int>(commands_.size())) return;
    commands_[index].Timeout = value;
    // Column 2 is the current time-out; column 1 holds the default and stays as it is.
    item->setText(2, QString::number(value));
  }

  void SetAll() {
    // Read once before the loop, so that if reading the field raises an error no command has been
    // changed yet.
    const int value = FieldInteger(*edit_);
    for (TPrinterCommand& command : commands_) command.Timeout = value;
    CommandsToListView();
  }

  // The position here is the driver's CommandIndex as well as the row in the list; all three must
  // keep the same order.
  std::vector<TPrinterCommand> commands_;
  QTreeWidget* list_ = new QTreeWidget;
  QLineEdit* edit_ = new QLineEdit;
  QRadioButton* unknown_ = new QRadioButton(u"для неизвестных моделей"_s);
  QRadioButton* all_ = new QRadioButton(u"для всех моделей"_s);
  QCheckBox* adjust_ = new QCheckBox(u"Менять значение межбайтового таймаута"_s);
};

}  // namespace

// The context is not needed, as the page reaches the driver through GetDriver. The caller receives
// a newly allocated page.
TParamPage* MakeTimeoutsPage(const DialogContext&) { return new TfmTimeouts; }

}  // namespace tillon::driver::dialogs
