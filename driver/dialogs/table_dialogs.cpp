/*
 * Lets the user view, edit, reset, import and export the device's tables through modal dialogs
 * that share one table manager. ShowTablesDlg creates the manager, reads the table definitions and
 * opens the list of tables; from there a table is read and opened in an editor, or the
 * import/export window works on the checked tables. The editor's model writes a changed cell
 * through the manager as soon as it is committed, so there is no separate save step. Errors from
 * device and file work are shown where the user started it, and the dialog stays open.
 */
#include "driver/dialogs/table_dialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <map>

#include "driver/common/driver_utils.h"
#include "driver/dialogs/base_form.h"
#include "driver/model/storage_type.h"
#include "platform/core/format.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

// The manager's progress in the progress window.
class WindowProgress : public TableProgress {
 public:
  // The calls go straight to the window, so the manager depends on the TableProgress interface and
  // not on a widget. The stop request is kept by the window as well: the manager learns of it when
  // it asks for StopFlag, not by being interrupted.
  void StartProgress(QStringView caption, int max) override { window_.StartProgress(caption, max); }
  void StepProgress() override { window_.StepProgress(); }
  void StopProgress() override { window_.StopProgress(); }
  bool StopFlag() const override { return window_.StopFlag(); }
  void ClearStopFlag() override { window_.ClearStopFlag(); }

 private:
  TfmProgress window_;
};

// The button is returned without a parent. The caller has to put it into a layout of the dialog,
// which then takes ownership of it; a button left out of the layout would leak.
QPushButton* Button(QStringView name, QStringView caption) {
  auto* button = new QPushButton(caption.toString());
  button->setObjectName(name.toString());
  return button;
}

// One table as the editors show it: in the grid a row per table row and a column per field; in the
// vertical form a row per field with its number, name and value. Only the value cells are edited,
// and an edit is written to the register at once; a refused one is shown, and the cell then shows
// the value the register has in the grid, and the text as typed in the vertical form, to be put
// right there.
class TableModel : public QAbstractTableModel {
 public:
  // The manager and the table are held by reference and have to outlive the model. The orientation
  // is fixed here, since the counts, the headers and the mapping of cells to fields all depend on
  // it.
  TableModel(TTableManager& manager, TPrinterTable& table, bool vertical)
      : manager_(manager), table_(table), vertical_(vertical) {}

  int rowCount(const QModelIndex& = {}) const override {
    // A table of 1 row and 20 fields gives 20 rows by 3 columns in the vertical form; a table of
    // 10 rows and 4 fields gives 10 rows by 4 columns in the grid.
    return vertical_ ? table_.Data().FieldCount : table_.Data().RowCount;
  }
  int columnCount(const QModelIndex& = {}) const override { return vertical_ ? 3 : table_.Data().FieldCount; }

  // Maps a cell to its field, or to null when the cell holds no editable value. Find takes the
  // field number and then the row number, both counted from 1, while the model counts from 0. In
  // the grid, row 0 and column 2 give Find(3, 1); in the vertical form, row 4 and column 2 give
  // Find(5, 1), and columns 0 and 1 give null.
  TField* FieldAt(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    if (vertical_) return index.column() == 2 ? table_.Fields().Find(index.row() + 1, 1) : nullptr;
    return table_.Fields().Find(index.column() + 1, index.row() + 1);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (vertical_ && index.column() < 2) {
      const TField* field = table_.Fields().Find(index.row() + 1, 1);
      if (index.column() == 0) return index.row() + 1;
      return field ? field->Data().Name : QString();
    }
    const TField* field = FieldAt(index);
    if (!field) return QString();
    // A refused text hides the field's real value until it is accepted, typed back to the old
    // value or dropped by Reload. The grid adds nothing to refused_, so there this falls through
    // to the value.
    if (const auto typed = refused_.find(field); typed != refused_.end()) return typed->second;
    return field->Value();
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    TField* field = FieldAt(index);
    if (role != Qt::EditRole || !field) return false;
    // An editor commits its text when the user leaves the cell, even if nothing was typed. Without
    // this comparison, just walking through the cells would write every visited one to the device.
    // Typing the register's own value over a refused text also ends here: the refusal is forgotten
    // and the cell repainted, with no write.
    if (value.toString() == field->Value()) {
      if (refused_.erase(field) > 0) Q_EMIT dataChanged(index, index);
      return false;
    }
    // The result is false when the write threw; the error has been shown by then. That decides
    // between forgetting the typed text and keeping it in refused_.
    const bool written = ui::ShowingErrors([&] { manager_.WriteField(*field, value.toString()); });
    if (written || !vertical_) {
      refused_.erase(field);
    } else {
      refused_[field] = value.toString();
    }
    // Emitted after a refusal too, because the cell's text changes in either form. The callback
    // comes last, when refused_ and the view already agree on what the cell shows.
    Q_EMIT dataChanged(index, index);
    if (!written && on_refused_) on_refused_(index);
    return written;
  }

  // Called with the cell whose value the register refused, once the refusal has been shown.
  void OnRefused(std::function<void(const QModelIndex&)> action) { on_refused_ = std::move(action); }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The base flags leave out editing. Adding it just where FieldAt finds a field keeps the
    // number and name columns of the vertical form read-only.
    if (FieldAt(index)) flags |= Qt::ItemIsEditable;
    return flags;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (vertical_) {
      if (orientation == Qt::Horizontal)
        return QStringList{u"Поле"_s, u"Название"_s, u"Значение"_s}.value(section);
      return {};
    }
    if (orientation == Qt::Vertical) return section + 1;
    // Titles come from the fields of the table's first row, so column 2 is named by Find(3, 1). If
    // that row has no such field, the title is blank.
    const TField* field = table_.Fields().Find(section + 1, 1);
    return field ? field->Data().Name : QString();
  }

  // After the cell's field was read again.
  void Reload(const QModelIndex& index) {
    refused_.erase(FieldAt(index));
    Q_EMIT dataChanged(index, index);
  }

 private:
  TTableManager& manager_;
  TPrinterTable& table_;
  bool vertical_;
  // The keys are addresses of the table's own fields, so those objects must stay in place while
  // the model lives; fields created anew would leave entries that match nothing.
  std::map<const TField*, QString> refused_;  // the vertical form's texts that the register refused
  std::function<void(const QModelIndex&)> on_refused_;
};

// The grid, which can be told to write what is being typed in its current cell.
class Grid : public QTableView {
 public:
  // The view's state and commitData are protected in Qt, which is why a subclass is needed to
  // reach them.
  bool Editing() const { return state() == EditingState; }
  void CommitEditing() {
    // The open editor is taken to be the widget with the focus. The commit passes its text to the
    // model's setData and does not close the editor. With no focused widget there is nothing to
    // commit, so the call is skipped.
    if (state() == EditingState && QApplication::focusWidget()) commitData(QApplication::focusWidget());
  }
};

class TfmTable : public QDialog {
 public:
  // A table of exactly one row gets the vertical form, and any other row count the grid. The
  // table's values must have been read beforehand, since the constructor lays out and shows what
  // the table holds and reads nothing from the device.
  TfmTable(const DialogContext& context, TTableManager& manager, TPrinterTable& table)
      : QDialog(ui::DialogParent()),
        manager_(manager),
        number_(table.Data().Number),
        vertical_(table.Data().RowCount == 1),
        root_(GetRegRootKey(GetStorageType())),
        model_(manager, table, table.Data().RowCount == 1),
        grid_(new Grid),
        status_(new QStatusBar) {
    const bool vertical = table.Data().RowCount == 1;
    setObjectName(vertical ? u"TfmVTable"_s : u"TfmTable"_s);
    setWindowTitle(table.Data().Name);
    grid_->setObjectName(u"Grid"_s);
    grid_->setModel(&model_);
    QFont font(u"Courier New"_s);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(16);
    grid_->setFont(font);
    // The style gives headers a font of their own; the titles are in the grid's.
    grid_->horizontalHeader()->setFont(font);
    grid_->verticalHeader()->setFont(font);
    // With these triggers a cell opens for editing as soon as it becomes current, so moving
    // through the table edits cell after cell without a double click.
    grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // A field's column is as wide as its title and 10 pixels; the vertical editor's number column
    // is 55 wide and its name column as wide as the widest name and 10; the last column takes what
    // is left.
    // Rows are as high as a line of the window's own font and 10 pixels.
    grid_->verticalHeader()->setMinimumSectionSize(0);
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    const QFontMetrics titles(font);
    const auto text_width = [&](const QVariant& text) {
      return titles.horizontalAdvance(text.toString()) + 10;
    };
    if (vertical) {
      grid_->setColumnWidth(0, 55);
      // The search starts from the column's own title, so the title fits even when all the field
      // names are shorter. If the title needs 90 pixels with its margin and the widest name 210,
      // the column gets 210.
      int names = text_width(model_.headerData(1, Qt::Horizontal, Qt::DisplayRole));
      for (int row = 0; row < model_.rowCount({}); ++row)
        names = std::max(names, text_width(model_.index(row, 1).data()));
      grid_->setColumnWidth(1, names);
    } else {
      for (int column = 0; column < model_.columnCount({}); ++column)
        grid_->setColumnWidth(column, text_width(model_.headerData(column, Qt::Horizontal, Qt::DisplayRole)));
    }
    // The corner is an internal child of QTableView with no accessor, so it is looked up by type.
    // This runs before any cell editor exists that the search could meet. If nothing is found, the
    // row header keeps its usual width and the corner stays blank.
    if (vertical) {
      grid_->verticalHeader()->hide();
    } else if (auto* corner = grid_->findChild<QAbstractButton*>()) {
      // "Ряд" over the row numbers, in the corner that Qt leaves blank.
      corner->installEventFilter(this);
      grid_->verticalHeader()->setFixedWidth(40);
    }
    type_ = new QLabel;
    range_ = new QLabel;
    size_ = new QLabel;
    type_->setMinimumWidth(100);
    range_->setMinimumWidth(150);
    status_->addWidget(type_);
    status_->addWidget(range_);
    status_->addWidget(size_, 1);
    // The selection model is created by setModel, so this connection has to come after it; a later
    // setModel would install another one, and the status bar would stop following the current
    // cell.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Describe(current); });
    // A cell left with a value that the register refuses keeps the focus: the move is abandoned
    // with the error. The view has moved on by the time the write is made, so it is sent back.
    model_.OnRefused([this](const QModelIndex& index) {
      // The persistent index keeps pointing at the same cell until the event loop gets to the
      // call, which a plain model index does not promise. With the grid as context object, the
      // call is dropped if the grid is destroyed first.
      QMetaObject::invokeMethod(
          grid_, [this, cell = QPersistentModelIndex(index)] { grid_->setCurrentIndex(cell); },
          Qt::QueuedConnection);
    });
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
      QMenu menu;
      menu.addAction(u"Записать поле"_s, this, [this] { WriteField(); });
      menu.addAction(u"Прочитать поле"_s, this, [this] { ReadField(); });
      menu.exec(grid_->viewport()->mapToGlobal(at));
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(status_);
    resize(640, 420);
    // The default size is also the lower limit, so a smaller saved place is enlarged to 640 by 420
    // when it is applied.
    setMinimumSize(size());
    // The window opens where it was closed for this table, unless that is off the screen now; one
    // never opened is centred.
    const std::optional<TWindowPlace> place = ReadTableWindowParams(number_, root_);
    // Any overlap with the screen is enough to restore the place. On a screen 1920 wide, a window
    // saved at x 1900 comes back there, while one saved at x 2000 is centred. When no screen is
    // known the saved place is used unchecked.
    const QRect rect = place ? QRect(place->left, place->top, place->width, place->height) : QRect();
    if (place && (!screen() || screen()->availableGeometry().intersects(rect)))
      setGeometry(rect);
    else
      ui::CentreOnScreen(*this);
    TranslateTexts(*this, context.translate);
    // The corner's caption is painted by eventFilter and is no widget's text, so it is translated
    // separately. The translator may be unset, hence the test.
    if (context.translate) corner_title_ = context.translate(corner_title_);
    // Done last, because making a cell current fills the status bar through the connection above
    // and opens the cell's editor. Column 2 is the value column of the vertical form.
    grid_->setCurrentIndex(model_.index(0, vertical ? 2 : 0));
  }

  // The place of the window's inside, as setGeometry takes it back.
  ~TfmTable() override {
    const QRect place = geometry();
    SaveTableWindowParams(number_, {place.x(), place.y(), place.width(), place.height()}, root_);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    // Just the corner's painting is replaced; its other events, such as the click that selects all
    // cells, go on as usual. Returning true after drawing keeps the button from painting its blank
    // face over the caption.
    if (!corner || event->type() != QEvent::Paint) return QDialog::eventFilter(watched, event);
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = corner_title_;
    option.textAlignment = Qt::AlignCenter;
    QPainter painter(corner);
    painter.setFont(grid_->horizontalHeader()->font());
    option.fontMetrics = painter.fontMetrics();
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
    return true;
  }

  // Reload runs whether or not the read succeeded, so a refused text in this cell is dropped in
  // both cases and the cell shows the value that the field holds.
  void ReadField() {
    const QModelIndex index = grid_->currentIndex();
    if (TField* field = model_.FieldAt(index)) {
      ui::ShowingErrors([&] { manager_.ReadField(*field); });
      model_.Reload(index);
    }
  }

  // The cell as typed, or as the register refused it before, written when it differs from the value
  // the register has.
  void WriteField() {
    // With an open editor the typed text goes through setData by way of the commit. Otherwise the
    // cell's shown text is sent again: a refused text in the vertical form differs from the
    // field's value and is retried, while an unchanged cell equals it and causes no write.
    if (grid_->Editing()) return grid_->CommitEditing();
    const QModelIndex index = grid_->currentIndex();
    model_.setData(index, model_.data(index, Qt::EditRole), Qt::EditRole);
  }

 private:
  void Describe(const QModelIndex& index) {
    // In the vertical editor any cell of a row describes that row's field.
    const TField* field = model_.FieldAt(index);
    // For row 3, column 0 of the vertical form this looks at row 3, column 2, the field with
    // number 4. When no field is found, the three labels are cleared.
    if (!field && vertical_ && index.isValid()) field = model_.FieldAt(model_.index(index.row(), 2));
    type_->setText(field ? field->FieldTypeText() : QString());
    range_->setText(field ? field->Range() : QString());
    size_->setText(field ? field->MaxLen() : QString());
  }

  TTableManager& manager_;
  QString corner_title_ = u"Ряд"_s;
  int32_t number_;
  bool vertical_;
  RegistryRoot root_;
  TableModel model_;
  Grid* grid_;
  QStatusBar* status_;
  QLabel* type_;
  QLabel* range_;
  QLabel* size_;
};

}  // namespace

// Blocks until the editor is closed. The window's place is saved when the editor goes out of
// scope, so it is kept however the user closed it.
void ShowTableDlg(const DialogContext& context, TTableManager& manager, TPrinterTable& table) {
  TfmTable editor(context, manager, table);
  editor.exec();
}

void ShowWriteTableReportDlg(const DialogContext& context, const TTableReport& report) {
  QDialog dialog(ui::DialogParent());
  dialog.setObjectName(u"TfmWriteTableReport"_s);
  dialog.setWindowTitle(u"Отчет об ошибках"_s);
  auto* grid = new QTableWidget(report.GetCount(), 6);
  grid->setObjectName(u"sgReport"_s);
  grid->setHorizontalHeaderLabels(
      {u"Табл."_s, u"Ряд"_s, u"Поле"_s, u"Текущее значение"_s, u"Новое значение"_s, u"Ошибка"_s});
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < report.GetCount(); ++i) {
    const TTableReportItem& item = report.GetItem(i);
    const QStringList cells = {QString::number(item.TableNumber),
                               QString::number(item.RowNumber),
                               QString::number(item.FieldNumber),
                               item.CurrentValue,
                               item.NewValue,
                               item.ErrorText};
    for (int c = 0; c < cells.size(); ++c) grid->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  // Wrapping goes off before the columns are measured, so that a long error text counts as one
  // line and the width worked out below is really enough for it.
  grid->setWordWrap(false);
  grid->resizeColumnsToContents();
  const int columns = grid->horizontalHeader()->length();
  auto* status = new QStatusBar;
  status->showMessage(Format(u"Количество ошибок: %d", report.GetCount()));
  auto* save = Button(u"btnSave", u"Сохранить");
  auto* close = Button(u"btnClose", u"Закрыть");
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(save, &QPushButton::clicked, &dialog, [&report] {
    ui::ShowingErrors([&report] {
      // The folder lasts as long as the process and is separate from the one of the import/export
      // window. It is empty at first, so the chooser starts with the bare file name. Choosing
      // "/tmp/r/errors.txt" stores "/tmp/r/", even if the save then fails; cancelling leaves it as
      // it was.
      static QString folder;
      const std::optional<QString> path =
          ui::ChooseFileToSave({.caption = {},
                                .start = folder + u"Отчет об ошибках.txt"_s,
                                .filter = u"Текстовые файлы (*.txt);;Все файлы (*.*)"_s});
      if (!path) return;
      folder = path->left(path->lastIndexOf(u'/') + 1);
      report.SaveToFile(*path);
    });
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(grid, 1);
  layout->addLayout(buttons);
  layout->addWidget(status);
  dialog.setMinimumSize(475, 345);
  // Wide enough for the longest error, as far as the screen allows.
  const QMargins margins = layout->contentsMargins();
  const int wanted = columns + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width() +
                     margins.left() + margins.right();
  const int screen = dialog.screen() ? dialog.screen()->availableGeometry().width() : wanted;
  // A wanted width of 900 on a screen of 1366 gives 900, 3000 gives 1366, and 300 gives 475. The
  // inner maximum keeps the upper bound from falling below 475 on a narrow screen, where
  // std::clamp would be undefined.
  dialog.resize(std::clamp(wanted, 475, std::max(475, screen)), 345);
  TranslateTexts(dialog, context.translate);
  dialog.exec();
}

void ShowWriteTableErrorDlg(const DialogContext& context, const TTableReport& report) {
  QDialog dialog(ui::DialogParent());
  dialog.setObjectName(u"TfmWriteTableError"_s);
  dialog.setWindowTitle(u"Внимание!"_s);
  auto* icon = new QLabel;
  icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  auto* info = new QLabel(u"Во время записи таблиц возникли ошибки"_s);
  info->setObjectName(u"lblInfo"_s);
  auto* count = new QLabel(Format(u"Всего ошибок: %d", report.GetCount()));
  count->setObjectName(u"lblErrorCount"_s);
  auto* show = Button(u"btnShowReport", u"Показать отчет");
  show->setDefault(true);
  auto* close = Button(u"btnClose", u"Закрыть");
  // The report opens on top of this dialog, and closing it returns here, so it can be opened
  // again. Both references stay valid because exec runs inside this function.
  QObject::connect(show, &QPushButton::clicked, &dialog, [&context, &report] {
    ui::ShowingErrors([&] { ShowWriteTableReportDlg(context, report); });
  });
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* texts = new QVBoxLayout;
  texts->addWidget(info);
  texts->addWidget(count);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(show);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border
  layout->addLayout(top);
  layout->addLayout(buttons);
  TranslateTexts(dialog, context.translate);
  dialog.exec();
}

namespace {

class TfmImportExport : public QDialog {
 public:
  // Check marks live in the list and the selection in the tables: UpdateObject carries marks to
  // the tables before work starts, and UpdatePage rebuilds the list from the tables afterwards.
  // The manager must already hold the table definitions, or the list is empty.
  TfmImportExport(const DialogContext& context, TTableManager& manager)
      : QDialog(ui::DialogParent()),
        context_(context),
        manager_(manager),
        list_(new QTreeWidget),
        status_(new QLabel) {
    setObjectName(u"TfmImportExport"_s);
    status_->setObjectName(u"StatusBar"_s);
    status_->setWordWrap(true);
    status_->setFrameShape(QFrame::StyledPanel);
    setWindowTitle(u"Импорт/экспорт таблиц"_s);
    list_->setObjectName(u"ListView"_s);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({u"№"_s, u"Название"_s});
    list_->setColumnWidth(0, 40);
    const auto action = [this](QPushButton* button, void (TfmImportExport::*work)()) {
      connect(button, &QPushButton::clicked, this, [this, work] {
        {
          // The inner block ends the guard's life before UpdateButtons runs. After a first
          // successful read, the guard puts "Записать" back to disabled, as it was before the
          // click, and UpdateButtons then enables it; in the opposite order it would stay
          // disabled.
          ButtonsDisabled disabled(*this, focused_);
          ui::ShowingErrors([this, work] { (this->*work)(); });
        }
        // Enabled again as they were before, the write and the save follow the data held now.
        UpdateButtons();
      });
      return button;
    };
    read_ = action(Button(u"btnReadFromTables", u"Прочитать"), &TfmImportExport::Read);
    write_ = action(Button(u"btnWriteToTables", u"Записать"), &TfmImportExport::Write);
    auto* load = action(Button(u"btnLoadFromFile", u"Открыть"), &TfmImportExport::Load);
    save_ = action(Button(u"btnSaveToFile", u"Сохранить"), &TfmImportExport::Save);
    auto* all = Button(u"btnSelAll", u"Выбрать");
    auto* none = Button(u"btnClearAll", u"Сбросить");
    auto* close = Button(u"btnCancel", u"Закрыть");
    connect(all, &QPushButton::clicked, this, [this] { CheckListView(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckListView(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {read_, write_, load, save_, all, none}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* label = new QLabel(u"Выбор таблиц:"_s);
    label->setBuddy(list_);
    left->addWidget(label);
    left->addWidget(list_, 1);
    body->addLayout(left, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(status_);
    setMinimumSize(495, 321);
    TranslateTexts(*this, context.translate);
    UpdatePage();
  }

 private:
  void UpdateButtons() {
    const bool empty = manager_.GetIsEmpty();
    write_->setEnabled(!empty);
    save_->setEnabled(!empty);
  }

  // The list is cleared and filled anew, so marks not yet stored by UpdateObject are lost here.
  void UpdatePage() {
    UpdateButtons();
    const bool empty = manager_.GetIsEmpty();
    status_->setText(
        empty ? u"Данные таблиц не загружены. Вы можете прочитать их из устройства или загрузить из файла."_s
              : u"Данные таблиц загружены. Вы можете записать их в устройство или сохранить в файл."_s);
    list_->clear();
    for (int i = 0; i < manager_.Tables().Count(); ++i) {
      const TPrinterTable& table = manager_.Tables().Items(i);
      auto* item = new QTreeWidgetItem({QString::number(table.Data().Number), table.Data().Name});
      item->setData(0, Qt::UserRole, table.Data().Number);
      item->setCheckState(0, table.Selected ? Qt::Checked : Qt::Unchecked);
      list_->addTopLevelItem(item);
    }
  }

  void UpdateObject() {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list_->topLevelItem(i);
      // Tables are found by the number kept in the item, not by list position, and an item whose
      // number the manager does not know is skipped.
      if (TPrinterTable* table = manager_.Tables().ItemByNumber(item->data(0, Qt::UserRole).toInt())) {
        table->Selected = item->checkState(0) == Qt::Checked;
      }
    }
  }

  void CheckListView(bool checked) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
      list_->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
  }

  void Read() {
    UpdateObject();
    manager_.ReadSelected();
    UpdatePage();
  }

  void Write() {
    UpdateObject();
    // A false result ends the action without a message. Otherwise the report decides: no entries
    // means success, and any entry leads to the error dialog.
    if (!manager_.WriteSelected()) return;
    if (manager_.TableReport().GetCount() == 0) {
      ui::ShowInformation(u"Информация", u"Данные в таблицы были успешно загружены");
    } else {
      ShowWriteTableErrorDlg(context_, manager_.TableReport());
    }
  }

  // The format is the one of the filter chosen, whatever the name says; a saved name gets its
  // format's extension unless it ends in it already.
  void Save() {
    int format = 0;
    std::optional<QString> path =
        ui::ChooseFileToSave({.start = Start(), .filter = Filter(), .chosen_filter = &format});
    if (!path) return;
    // Marks are stored once a path has been chosen, so cancelling changes nothing. This must
    // precede SaveToFile, which works from the manager's tables and cannot see the list.
    UpdateObject();
    Remember(*path);
    if (const QString extension = manager_.GetExtension(format);
        !path->endsWith(extension, Qt::CaseInsensitive)) {
      *path += extension;
    }
    manager_.SaveToFile(*path, format);
  }

  void Load() {
    int format = 0;
    const std::optional<QString> path =
        ui::ChooseFileToOpen({.start = Start(), .filter = Filter(), .chosen_filter = &format});
    if (!path) return;
    Remember(*path);
    // The marks in the list are not stored first: after loading, UpdatePage shows the selection
    // that the tables then have. If loading throws, UpdatePage is skipped and the list stays as it
    // was.
    manager_.LoadFromFile(*path, format);
    UpdatePage();
  }

  // The manager's filters, "Name|pattern|" each, as the chooser takes them.
  QString Filter() const {
    // "A|*.a|B|*.b|" splits into five parts, the last one empty, and gives "A;;B"; the loop's
    // bound skips that leftover. The order of the names must stay the manager's, because the
    // chosen filter's index is handed back to it as the format.
    const QStringList parts = manager_.GetFileFilter().split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    return filters.join(u";;"_s);
  }
  // A FileName of "/a/b/t.dat" contributes "t.dat", placed in the folder last used; before any
  // choice that folder is empty.
  QString Start() const { return Folder() + manager_.FileName.section(u'/', -1); }
  static QString& Folder() {
    static QString folder;
    return folder;
  }
  static void Remember(const QString& path) { Folder() = path.left(path.lastIndexOf(u'/') + 1); }

  const DialogContext& context_;
  TTableManager& manager_;
  QPointer<QWidget> focused_;
  QTreeWidget* list_;
  QLabel* status_;
  QPushButton* read_;
  QPushButton* write_;
  QPushButton* save_;
};

class TfmTables : public QDialog {
 public:
  // The list is filled once, from the definitions the manager holds, and is not rebuilt while the
  // dialog is open. The width is worked out last, when the headers are translated and the names
  // are in place to be measured.
  TfmTables(const DialogContext& context, TTableManager& manager)
      : QDialog(ui::DialogParent()), context_(context), manager_(manager), list_(new QTreeWidget) {
    setObjectName(u"TfmTables"_s);
    setWindowTitle(u"Таблицы"_s);
    list_->setObjectName(u"ListView"_s);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({u"№"_s, u"Название"_s, u"Рядов"_s, u"Полей"_s});
    list_->setColumnWidth(0, 30);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // Enter is taken here, before the list reports an activation and the dialog presses its default
    // button: either would open the table a second time.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenTable(); });
    list_->installEventFilter(this);
    auto* open = Button(u"btnOpen", u"Открыть...");
    auto* init = Button(u"btnInit", u"Сброс настроек");
    auto* import_export = Button(u"btnImportExport", u"Импорт/Экспорт");
    auto* close = Button(u"btnClose", u"Закрыть");
    connect(open, &QPushButton::clicked, this, [this] { OpenTable(); });
    connect(init, &QPushButton::clicked, this, [this] { Init(); });
    connect(import_export, &QPushButton::clicked, this, [this] {
      ButtonsDisabled disabled(*this, focused_);
      // This has to come before the dialog is built, as its constructor takes the state of the
      // buttons and the status text from what the manager holds at that moment.
      manager_.ClearFields();
      ui::ShowingErrors([this] { ImportExportDlg(context_, manager_); });
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {open, init, import_export}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    setMinimumSize(495, 273);
    TranslateTexts(*this, context.translate);
    for (int i = 0; i < manager_.Tables().Count(); ++i) {
      const TPrinterTableRec& table = manager_.Tables().Items(i).Data();
      auto* item = new QTreeWidgetItem({QString::number(table.Number), table.Name,
                                        QString::number(table.RowCount), QString::number(table.FieldCount)});
      item->setData(0, Qt::UserRole, table.Number);
      list_->addTopLevelItem(item);
    }
    if (QTreeWidgetItem* first = list_->topLevelItem(0)) list_->setCurrentItem(first);
    OpenWideEnough();
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != list_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys return false and reach the list, so arrows and type-ahead search keep working.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    OpenTable();
    return true;
  }

  // The window opens as wide as its longest table name needs, and may be made as small as its
  // minimum.
  void OpenWideEnough() {
    int names = list_->header()->sectionSizeHint(1);
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
      names = std::max(names, list_->fontMetrics().horizontalAdvance(list_->topLevelItem(i)->text(1)) + 16);
    }
    const int wanted = list_->columnWidth(0) + names + list_->header()->sectionSizeHint(2) +
                       list_->header()->sectionSizeHint(3) + 2 * list_->frameWidth() +
                       list_->verticalScrollBar()->sizeHint().width();
    // The minimum is set just long enough for the layout's size hint to count it, then removed so
    // that the user can narrow the window again. A hint of 420 by 300 is raised to 495 by 300 by
    // the dialog's own minimum.
    list_->setMinimumWidth(wanted);
    const QSize size = sizeHint().expandedTo(minimumSize());
    list_->setMinimumWidth(0);
    resize(size);
  }

  void OpenTable() {
    // The guard lasts until the function returns, so the buttons stay disabled both while the
    // table is read and while its editor is open.
    ButtonsDisabled disabled(*this, focused_);
    QTreeWidgetItem* item = list_->currentItem();
    if (!item) return;
    try {
      TPrinterTable* table = manager_.Tables().ItemByNumber(item->data(0, Qt::UserRole).toInt());
      // The table is read anew before each showing, and if the read reports false the editor is
      // not opened. A thrown error is shown by the handler below, and the list remains usable.
      if (table && manager_.ReadTable(*table)) ShowTableDlg(context_, manager_, *table);
    } catch (const std::exception& error) {
      ShowDriverError(ErrorText(error));
    }
  }

  void Init() {
    if (ui::Ask({.caption = u"Сброс настроек"_s,
                 .text = u"Вы уверены, что хотите выполнить сброс настроек таблиц?"_s,
                 .icon = ui::Icon::kWarning,
                 .buttons = {ui::Button::kOk, ui::Button::kCancel}}) != ui::Button::kOk) {
      return;
    }
    // Created after the question, so cancelling never touches the buttons.
    ButtonsDisabled disabled(*this, focused_);
    ui::ShowingErrors([this] { manager_.InitTables(); });
  }

  const DialogContext& context_;
  TTableManager& manager_;
  QPointer<QWidget> focused_;
  QTreeWidget* list_;
};

}  // namespace

void ImportExportDlg(const DialogContext& context, TTableManager& manager) {
  TfmImportExport dialog(context, manager);
  dialog.exec();
}

void ShowTablesDialog(const DialogContext& context, TTableManager& manager) {
  TfmTables dialog(context, manager);
  dialog.exec();
}

// The display is checked before anything is asked of the device. The writer, the manager and the
// progress window live for this one call, so table data does not carry over to the next. If the
// definitions are not read, no dialog appears; an exception from that first read is not caught
// here and goes to the caller.
void ShowTablesDlg(const DialogContext& context) {
  ui::RequireDisplay();
  DriverTableWriter writer(context.driver);
  TTableManager manager(writer, context.version);
  WindowProgress progress;
  manager.SetProgress(&progress);
  if (manager.ReadTableDefs()) ShowTablesDialog(context, manager);
}

}  // namespace tillon::driver::dialogs
