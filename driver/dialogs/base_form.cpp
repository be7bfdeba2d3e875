#include "driver/dialogs/base_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/resources.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"
#include "platform/storage/paths.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

// Marks a button that EnableButtons disabled, so that only those are enabled again.
constexpr char kDisabledByForm[] = "tillon_disabled_by_form";

void EnableControlsFocused(QWidget& control, bool enabled, QPointer<QWidget>& focused) {
  for (QObject* child : control.children()) {
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
      EnableControlsFocused(*widget, enabled, focused);
    }
  }
  auto* button = qobject_cast<QAbstractButton*>(&control);
  if (!button) return;
  if (!enabled && button->hasFocus()) focused = button;
  if (!enabled && button->isEnabled()) {
    button->setProperty(kDisabledByForm, true);
    button->setEnabled(false);
  } else if (enabled && button->property(kDisabledByForm).toBool()) {
    button->setProperty(kDisabledByForm, false);
    button->setEnabled(true);
  }
  if (enabled && focused == button && button->focusPolicy() != Qt::NoFocus) button->setFocus();
}

}  // namespace

void EnableButtons(QWidget& form, bool enabled, QPointer<QWidget>& focused) {
  EnableControlsFocused(form, enabled, focused);
}

ButtonsDisabled::ButtonsDisabled(QWidget& form, QPointer<QWidget>& focused) : form_(form), focused_(focused) {
  EnableButtons(form_, false, focused_);
}

ButtonsDisabled::~ButtonsDisabled() { EnableButtons(form_, true, focused_); }

void TranslateTexts(QWidget& window, const std::function<QString(QStringView)>& translate) {
  if (!translate) return;
  const auto tr = [&](const QString& text) { return text.isEmpty() ? text : translate(text); };
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  widgets.prepend(&window);
  for (QWidget* widget : widgets) {
    if (widget->isWindow()) widget->setWindowTitle(tr(widget->windowTitle()));
    if (!widget->toolTip().isEmpty()) widget->setToolTip(tr(widget->toolTip()));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(tr(label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(tr(button->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(tr(group->title()));
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
      for (int i = 0; i < list->count(); ++i) list->setItemText(i, tr(list->itemText(i)));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
      QTreeWidgetItem* header = tree->headerItem();
      for (int i = 0; i < header->columnCount(); ++i) header->setText(i, tr(header->text(i)));
    }
  }
}

void ShowDriverError(QStringView text) { ui::ShowError(GetRes(kDriverCaption), text); }

void Check(const IFiskora49& driver, int code) {
  if (code == 0) return;
  ShowDriverError(
      Format(u"(%d) %s", driver.Get(fiskora::ResultCode), driver.Get(fiskora::ResultCodeDescription)));
}

void DrvCheck(const IFiskora49& driver, int code) {
  if (code != 0) throw Error(driver.Get(fiskora::ResultCodeDescription));
}

namespace {

void SetCell(const IFiskora49& driver, int table, int row, int field) {
  driver.Set(fiskora::TableNumber, table);
  driver.Set(fiskora::RowNumber, row);
  driver.Set(fiskora::FieldNumber, field);
}

bool Written(const IFiskora49& driver) {
  const int32_t result = driver.Call(fiskora::WriteTable);
  Check(driver, result);
  return result == 0;
}

}  // namespace

bool WriteTableInt(const IFiskora49& driver, int table, int row, int field, int32_t value) {
  SetCell(driver, table, row, field);
  driver.Set(fiskora::ValueOfFieldInteger, value);
  return Written(driver);
}

bool WriteTableStr(const IFiskora49& driver, int table, int row, int field, const QString& value) {
  SetCell(driver, table, row, field);
  driver.Set(fiskora::ValueOfFieldString, value);
  return Written(driver);
}

int32_t ReadTableInt(const IFiskora49& driver, int table, int row, int field) {
  SetCell(driver, table, row, field);
  Check(driver, driver.Call(fiskora::ReadTable));
  return driver.Get(fiskora::ValueOfFieldInteger);
}

QString ReadTableStr(const IFiskora49& driver, int table, int row, int field) {
  SetCell(driver, table, row, field);
  Check(driver, driver.Call(fiskora::ReadTable));
  return driver.Get(fiskora::ValueOfFieldString);
}

QString ResultText(const IFiskora49& driver) {
  return Format(u"%d: %s", driver.Get(fiskora::ResultCode), driver.Get(fiskora::ResultCodeDescription));
}

namespace {

// The progress window belongs to no widget: it disables the windows it appears over, and Qt
// disables a window's children with it, the windows among them too. Which window it stands over is
// told the window system when it shows (ShowForm).
QWidget* Unowned() {
  ui::RequireDisplay();
  return nullptr;
}

}  // namespace

TfmProgress::TfmProgress()
    : QDialog(Unowned(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      description_(new QLabel),
      bar_(new QProgressBar) {
  setObjectName(u"TfmProgress"_s);
  setWindowTitle(u"Прогресс операции"_s);
  ui::CentreOnScreen(*this);
  bar_->setRange(0, 20);
  bar_->setTextVisible(false);
  auto* cancel = new QPushButton(u"Отмена"_s);
  connect(cancel, &QPushButton::clicked, this, [this] { stop_flag_ = true; });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(description_);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  // A dialog border: the window keeps its designed size, or the width that shows its caption whole.
  setFixedSize(DesignedClient(*this, {233, 111}).expandedTo({ui::CaptionWidth(*this), 0}));
  cancel->setFocus();
}

TfmProgress::~TfmProgress() { HideForm(); }

void TfmProgress::StartProgress(QStringView caption, int max) {
  stop_flag_ = false;
  bar_->setMaximum(max);
  description_->setText(caption.toString());
  bar_->setValue(0);
  ShowForm();
  repaint();
}

void TfmProgress::StepProgress() {
  bar_->setValue(bar_->value() + 1);
  QApplication::processEvents();
}

void TfmProgress::StopProgress() { HideForm(); }

int TfmProgress::Position() const { return bar_->value(); }

void TfmProgress::SetPosition(int position) { bar_->setValue(position); }

void TfmProgress::ShowForm() {
  if (isVisible()) return;
  active_ = ui::WindowInFront();
  if (active_ == this) active_ = nullptr;
  // All are taken before any is disabled: a dialog owned by another is disabled with it.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible() && window->isEnabled()) disabled_.emplace_back(window);
  }
  for (const QPointer<QWidget>& window : disabled_) window->setEnabled(false);
  // The window it appeared over becomes its owner: the window manager keeps it above that one, and
  // a modal dialog among its owners lets its clicks through, so that "Отмена" can be pressed.
  winId();
  windowHandle()->setTransientParent(active_ ? active_->windowHandle() : nullptr);
  // A window it disabled takes no input, but the window system may still make it active, on a
  // click or on an activation asked for before this window appeared: it comes back in front then.
  // Not at once when the focus moves, for the window manager takes a request older than the
  // click that moved it as one to refuse.
  keep_in_front_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
    if (focused && Disabled(focused)) QTimer::singleShot(0, this, [this] { BringToFront(); });
  });
  qApp->installEventFilter(this);
  show();
  activateWindow();
}

bool TfmProgress::Disabled(const QWindow* window) const {
  return std::ranges::any_of(disabled_, [&](const QPointer<QWidget>& disabled) {
    return disabled && disabled->windowHandle() == window;
  });
}

void TfmProgress::BringToFront() {
  if (!isVisible() || isActiveWindow()) return;
  const QWindow* focused = QGuiApplication::focusWindow();
  if (focused && !Disabled(focused)) return;  // a window opened over it, such as a question
  raise();
  activateWindow();
}

bool TfmProgress::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && object->isWidgetType()) {
    const QWidget* window = static_cast<QWidget*>(object)->window();
    if (window != this && Disabled(window->windowHandle())) {
      BringToFront();
      return true;
    }
  }
  return QDialog::eventFilter(object, event);
}

void TfmProgress::closeEvent(QCloseEvent* event) {
  event->ignore();
  stop_flag_ = true;
}

void TfmProgress::reject() { stop_flag_ = true; }

void TfmProgress::HideForm() {
  if (!isVisible() && disabled_.empty()) return;
  // The window that was active before gets the input back, unless the user has gone elsewhere.
  if (!isActiveWindow()) active_ = nullptr;
  disconnect(keep_in_front_);
  qApp->removeEventFilter(this);
  hide();
  for (const QPointer<QWidget>& window : disabled_) {
    if (window) window->setEnabled(true);
  }
  disabled_.clear();
  if (active_) active_->activateWindow();
  active_ = nullptr;
}

QSize ClientOfWindow(QSize window) { return window - QSize(2 * 4, 2 * 4 + 19); }

QSize DesignedClient(const QWidget& dialog, QSize designed) {
  QSize needed = dialog.minimumSizeHint();
  // Wrapped labels need their height at the width the dialog gets, not at their narrowest.
  if (const QLayout* layout = dialog.layout(); layout && layout->hasHeightForWidth())
    needed.setHeight(
        std::max(needed.height(), layout->totalHeightForWidth(std::max(designed.width(), needed.width()))));
  return designed.expandedTo(needed);
}

namespace {

// A label that opens `target` in the system's browser or mail program.
QLabel* Link(const QString& text, const QString& target) {
  auto* label = new QLabel(u"<a href=\"%1\">%2</a>"_s.arg(target.toHtmlEscaped(), text.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setOpenExternalLinks(true);
  return label;
}

}  // namespace

void ShowAboutBox(const DialogContext& context, QStringView title, const QStringList& lines) {
  // What the box says of the maker is the installation's to supply; a value not given is left out.
  const IniFile about(context.folder + u"About.ini"_s);
  const auto value = [&](QStringView key) { return about.Text(u"ABOUT", key).trimmed(); };
  QDialog box(ui::DialogParent());
  box.setObjectName(u"TfmAbout"_s);
  box.setWindowTitle(u"О программе"_s);
  ui::CentreOnScreen(box);
  auto* heading = new QLabel(title.toString());
  heading->setObjectName(u"lblTitle"_s);
  heading->setAlignment(Qt::AlignCenter);
  QFont font(u"Arial"_s);
  font.setBold(true);
  font.setPointSize(16);
  heading->setFont(font);
  heading->setStyleSheet(u"color: navy"_s);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(heading);
  const auto add_text = [&](QStringView name, const QString& text) {
    if (text.isEmpty()) return;
    auto* label = new QLabel(text);
    label->setObjectName(name.toString());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
  };
  add_text(u"lblMaker", value(u"maker"));
  if (const QString file = value(u"picture"); !file.isEmpty()) {
    // A picture of the form's own, read as the platform reads a file and decoded from memory.
    QPixmap picture;
    try {
      if (const auto data = TryReadFile(ResolvePath(context.folder, file), 8 * 1024 * 1024))
        picture.loadFromData(*data);
    } catch (const Error&) {
    }
    if (!picture.isNull()) {
      auto* label = new QLabel;
      label->setObjectName(u"imgPicture"_s);
      label->setPixmap(picture);
      label->setAlignment(Qt::AlignCenter);
      layout->addWidget(label);
    }
  }
  auto* versions = new QListWidget;
  versions->setObjectName(u"lbVersions"_s);
  versions->setFrameShape(QFrame::NoFrame);
  versions->addItems(lines);
  versions->setFixedHeight(versions->sizeHintForRow(0) * 2 + 4);
  layout->addWidget(versions);
  add_text(u"lblAddress", value(u"address"));
  add_text(u"lblPhones", value(u"phones"));
  // The two captions are the box's own; the links beside them only where the installation gives them.
  auto* links = new QFormLayout;
  const auto add_link = [&](const QString& caption, QStringView name, const QString& text,
                            const QString& target) {
    QLabel* link = text.isEmpty() ? new QLabel : Link(text, target);
    if (!text.isEmpty()) link->setObjectName(name.toString());
    links->addRow(caption, link);
  };
  const QString site = value(u"site");
  add_link(u"Наш Web-сайт:"_s, u"lblSite", site, site.contains(u"://") ? site : u"http://"_s + site);
  const QString email = value(u"email");
  add_link(u"Тех. поддержка:"_s, u"lblSupport", email, u"mailto:"_s + email);
  layout->addLayout(links);
  layout->addStretch();
  auto* ok = new QPushButton(u"OK"_s);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  TranslateTexts(box, context.translate);
  box.setFixedSize(DesignedClient(box, {337, 344}));
  box.exec();
}

namespace {

bool Holds(QLayoutItem* item, const QWidget* widget) {
  if (!item) return false;
  if (item->widget() == widget) return true;
  QLayout* layout = item->layout();
  if (!layout) return false;
  for (int i = 0; i < layout->count(); ++i) {
    if (Holds(layout->itemAt(i), widget)) return true;
  }
  return false;
}

// The label of a field: the one whose buddy it is, else the label of its form row.
QString FieldName(const QWidget& field) {
  const QLabel* found = nullptr;
  const QWidget* window = field.window();
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (label->buddy() == &field) found = label;
  }
  for (const QFormLayout* form : window->findChildren<QFormLayout*>()) {
    for (int row = 0; !found && row < form->rowCount(); ++row) {
      if (!Holds(form->itemAt(row, QFormLayout::FieldRole), &field)) continue;
      if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole))
        found = qobject_cast<const QLabel*>(label->widget());
    }
  }
  if (!found) return field.objectName();
  QString name = found->text().remove(u'&').trimmed();
  if (name.endsWith(u':')) name.chop(1);
  return name.trimmed();
}

}  // namespace

int32_t FieldInteger(const QString& text, const QWidget& field) {
  if (const std::optional<int32_t> number = TryStrToInt(text)) return *number;
  const auto* edit = qobject_cast<const QLineEdit*>(&field);
  const bool secret = edit && edit->echoMode() != QLineEdit::Normal;
  throw Error(Format(u"%s '%s'.\r\n\"%s\" %s.", GetRes(u"Неверное значение поля"), FieldName(field),
                     secret ? u"********"_s : text, GetRes(u"не является целым числом")));
}

int32_t FieldInteger(QLineEdit& edit) {
  try {
    return FieldInteger(edit.text(), edit);
  } catch (const Error&) {
    edit.setFocus();
    edit.selectAll();
    throw;
  }
}

}  // namespace tillon::driver::dialogs
