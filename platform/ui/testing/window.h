#pragma once

#include <QStringList>
#include <QWidget>

#include "platform/testing/testing.h"

namespace tillon::ui {

// Writes "<name>.png" into the folder $TILLON_SCREENSHOTS, when that is set.
void Screenshot(QWidget& widget, QStringView name);

// A window as its user sees it. A `key` is a widget's object name, its own caption or that of its
// label. What a user could not do (the widget is missing or disabled) raises Error.
class Window {
 public:
  explicit Window(QWidget& widget) : widget_(widget) {}

  QWidget& Widget() const { return widget_; }
  QString Title() const { return widget_.windowTitle(); }
  // The caption as the window system shows it: the application's name in place of an empty one.
  QString ShownCaption() const;

  // The text of a message box or a wait window.
  QString Message() const;
  // Whether the message box shows an icon; false for any other window.
  bool ShowsIcon() const;

  template <class T = QWidget>
  T& Find(QStringView key) const {
    return static_cast<T&>(Find(key, T::staticMetaObject));
  }

  // What an edit, list, label or button shows.
  QString Text(QStringView key) const;
  bool IsChecked(QStringView key) const;
  // The texts of the visible labels that the window cuts: a line wider than its label, or wrapped
  // lines taller than it.
  QStringList CutTexts() const;

  void Type(QStringView key, QStringView text) const;  // replaces the text
  void Tick(QStringView key, bool checked = true) const;
  void Choose(QStringView key, QStringView item) const;  // in a drop-down list
  void Press(QStringView key) const;

  // Enters the path into a file or folder chooser and confirms it, with the filter of that index in
  // use when it is given.
  void ChoosePath(const QString& path, int filter = -1) const;

  void Screenshot(QStringView name) const { ui::Screenshot(widget_, name); }

  // Tells the DialogDriver that the window closes later, without the step.
  void LeaveOpen() { left_open_ = true; }
  bool IsLeftOpen() const { return left_open_; }

 private:
  QWidget& Find(QStringView key, const QMetaObject& type) const;

  QWidget& widget_;
  bool left_open_ = false;
};

}  // namespace tillon::ui
