#include "platform/ui/testing/window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>

namespace tillon::ui {
namespace {

bool SameCaption(QString caption, QStringView key) { return caption.remove(u'&').trimmed() == key.trimmed(); }

// The widget that `key` means if it names or captions `widget`, else null.
QWidget* Meant(QWidget* widget, QStringView key) {
  if (widget->objectName() == key) return widget;
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button && SameCaption(button->text(), key))
    return button;
  if (auto* label = qobject_cast<QLabel*>(widget); label && SameCaption(label->text(), key)) {
    return label->buddy() ? label->buddy() : label;
  }
  return nullptr;
}

template <class T>
T& Usable(T& widget, QStringView key) {
  if (!widget.isEnabled() || widget.isHidden() || widget.property("readOnly").toBool()) {
    throw Error(u"The user cannot operate "_s + key);
  }
  return widget;
}

}  // namespace

// On a display with a window manager, $TILLON_SCREENSHOTS_SCREEN asks for the whole screen as its
// user sees it, the window's frame and title bar and whatever lies beneath included.
void Screenshot(QWidget& widget, QStringView name) {
  const QString folder = qEnvironmentVariable("TILLON_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(name + u".png"_s);
  if (qEnvironmentVariableIsSet("TILLON_SCREENSHOTS_SCREEN")) {
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(widget.window()->screen()->grabWindow(0).save(path));
    return;
  }
  EXPECT_TRUE(widget.grab().save(path));
}

// Of several matches the visible one wins, since the pages of one window may share captions.
QWidget& Window::Find(QStringView key, const QMetaObject& type) const {
  QWidget* out_of_sight = nullptr;
  for (QWidget* child : widget_.findChildren<QWidget*>()) {
    QWidget* meant = Meant(child, key);
    if (!meant || !type.cast(meant) || meant->window() != widget_.window()) continue;
    if (meant->isVisible()) return *meant;
    if (!out_of_sight) out_of_sight = meant;
  }
  if (out_of_sight) return *out_of_sight;
  throw Error(u"No %1 \"%2\" in the window \"%3\""_s.arg(QLatin1StringView(type.className()), key, Title()));
}

QString Window::ShownCaption() const {
  const QString title = widget_.windowTitle();
  return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QString Window::Message() const {
  const auto* box = qobject_cast<QMessageBox*>(&widget_);
  return box ? box->text() : Text(u"text");
}

bool Window::ShowsIcon() const {
  const auto* box = qobject_cast<QMessageBox*>(&widget_);
  return box && box->icon() != QMessageBox::NoIcon;
}

QString Window::Text(QStringView key) const {
  const QWidget& widget = Find(key);
  for (const char* property : {"text", "plainText", "currentText"}) {
    if (const QVariant text = widget.property(property); text.isValid()) return text.toString();
  }
  throw Error(key + u" shows no text"_s);
}

bool Window::IsChecked(QStringView key) const { return Find<QAbstractButton>(key).isChecked(); }

QStringList Window::CutTexts() const {
  QStringList cut;
  for (const QLabel* label : widget_.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&widget_) || label->text().isEmpty()) continue;
    const bool whole = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                         : label->width() >= label->sizeHint().width() &&
                                               label->height() >= label->sizeHint().height();
    if (!whole) cut << label->text();
  }
  return cut;
}

void Window::Type(QStringView key, QStringView text) const {
  QWidget& widget = Usable(Find(key), key);
  if (auto* lines = qobject_cast<QPlainTextEdit*>(&widget)) return lines->setPlainText(text.toString());
  auto* edit = qobject_cast<QLineEdit*>(&widget);
  if (!edit) edit = widget.findChild<QLineEdit*>();
  if (!edit) throw Error(key + u" takes no text"_s);
  edit->selectAll();
  edit->insert(text.toString());
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(&widget)) spin->interpretText();
}

void Window::Tick(QStringView key, bool checked) const {
  if (IsChecked(key) != checked) Press(key);
}

void Window::Choose(QStringView key, QStringView item) const {
  QComboBox& list = Usable(Find<QComboBox>(key), key);
  const int index = list.findText(item.toString());
  if (index < 0) throw Error(key + u" has no item "_s + item);
  list.setCurrentIndex(index);
  Q_EMIT list.activated(index);
}

void Window::Press(QStringView key) const { Usable(Find<QAbstractButton>(key), key).click(); }

void Window::ChoosePath(const QString& path, int filter) const {
  if (filter >= 0) {
    auto& chooser = static_cast<QFileDialog&>(widget_);
    if (filter >= chooser.nameFilters().size())
      throw Error(u"The chooser has no filter "_s + QString::number(filter));
    chooser.selectNameFilter(chooser.nameFilters().at(filter));
  }
  // A user types the name with the focus in its field, which drops the file selected at the start;
  // without the focus the chooser would take that file over the typed one.
  for (auto* view : widget_.findChildren<QAbstractItemView*>()) {
    if (view->selectionModel()) view->selectionModel()->clearSelection();
  }
  Find<QLineEdit>(u"fileNameEdit").setText(path);
  static_cast<QDialog&>(widget_).accept();
}

}  // namespace tillon::ui
