// What the driver's windows share: the enabling of their buttons around an operation, the boxes in
// which they show the driver's errors, the passing of their texts through the driver's translation,
// the progress window of long operations and the about box.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "driver/automation/fiskora_dialogs.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QWindow;

namespace tillon::driver::dialogs {

inline constexpr QStringView kDriverCaption = u"Драйвер ККТ";

// Disables or enables every button below `form`, children before their parents. A button that was
// already disabled when they were disabled stays so when they are enabled again; the button that
// had the focus gets it back. `focused` is the form's memory of that button.
void EnableButtons(QWidget& form, bool enabled, QPointer<QWidget>& focused);

// Disables the buttons for the life of the guard.
class ButtonsDisabled {
 public:
  ButtonsDisabled(QWidget& form, QPointer<QWidget>& focused);
  ~ButtonsDisabled();
  ButtonsDisabled(const ButtonsDisabled&) = delete;
  ButtonsDisabled& operator=(const ButtonsDisabled&) = delete;

 private:
  QWidget& form_;
  QPointer<QWidget>& focused_;
};

// The client area of a window whose outer size is given, as the smallest sizes of the driver's
// sizable windows are: a frame of 4 pixels on each side and a caption 19 high.
QSize ClientOfWindow(QSize window);

// The designed client size of a dialog, or as much more as its content needs to show whole.
QSize DesignedClient(const QWidget& dialog, QSize designed);

// Every caption, label, button text, hint and list item of the window in the driver's language.
void TranslateTexts(QWidget& window, const std::function<QString(QStringView)>& translate);

// An error box titled "Драйвер ККТ" with the text as given.
void ShowDriverError(QStringView text);

// Nothing when `code` is 0; else an error box "(%d) %s" with the driver's code and description.
// Raises nothing: the caller goes on.
void Check(const IFiskora49& driver, int code);

// Raises the driver's description as an error unless `code` is 0.
void DrvCheck(const IFiskora49& driver, int code);

// One cell of the register's tables through the driver: the table, row and field numbers set, then
// the value, and the driver's result through Check. The writes answer whether the register took the
// value; a read that failed answers what the driver's value property then holds.
bool WriteTableInt(const IFiskora49& driver, int table, int row, int field, int32_t value);
bool WriteTableStr(const IFiskora49& driver, int table, int row, int field, const QString& value);
int32_t ReadTableInt(const IFiskora49& driver, int table, int row, int field);
QString ReadTableStr(const IFiskora49& driver, int table, int row, int field);

// "%d: %s" of the driver's last result.
QString ResultText(const IFiskora49& driver);

// The number typed into a field. Any other text, the empty one too, is refused in the words of the
// register's own field checks, naming the field by its label as the window shows it (its colon
// left out); the text of a masked field is not repeated. The field gets the focus, its text selected.
int32_t FieldInteger(QLineEdit& edit);
// The same for a text that `field` shows, leaving the focus alone.
int32_t FieldInteger(const QString& text, const QWidget& field);

// The progress window "Прогресс операции": modeless, but while it shows the other windows of the
// application take no input. "Отмена" sets StopFlag, which the caller reads between its steps, and
// so do Escape and the close button of its title bar, which leave it shown: only StopProgress hides
// it. It has no parent widget, whichever window opens it, and stands over the window active when it
// shows.
class TfmProgress : public QDialog {
 public:
  TfmProgress();
  ~TfmProgress() override;

  void StartProgress(QStringView caption, int max);
  // Advances the bar and lets the window see a click on "Отмена".
  void StepProgress();
  void StopProgress();
  int Position() const;
  void SetPosition(int position);
  bool StopFlag() const { return stop_flag_; }
  void ClearStopFlag() { stop_flag_ = false; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void ShowForm();
  void HideForm();
  bool Disabled(const QWindow* window) const;
  void BringToFront();

  QLabel* description_;
  QProgressBar* bar_;
  bool stop_flag_ = false;
  std::vector<QPointer<QWidget>> disabled_;
  QPointer<QWidget> active_;  // the window active when it appeared
  QMetaObject::Connection keep_in_front_;
};

// The about box "О программе" over the title and the version lines, shown modally.
void ShowAboutBox(const DialogContext& context, QStringView title, const QStringList& lines);

}  // namespace tillon::driver::dialogs
