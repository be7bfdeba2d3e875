// Message boxes, file choosers and the wait window, for code with or without widgets of its own.
// Their widgets live in tillon_ui, which the first call loads; a process that has no display to
// reach (no application, no platform chosen and no DISPLAY) never loads it.
#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/core/error.h"

namespace tillon::ui {

class NoDisplayError : public Error {
 public:
  NoDisplayError();
  ~NoDisplayError() override;
};

// Whether the calling thread can show windows. The first call that may reach a display makes the
// application, unless the host has one; no other thread than the application's has a display.
bool HasDisplay();

// The same, raising NoDisplayError. It comes before the making of any widget.
void RequireDisplay();

enum class Icon { kNone, kInformation, kWarning, kError, kQuestion };
enum class Button { kOk, kCancel, kYes, kNo, kRetry, kAbort, kIgnore };

struct Message {
  QString caption;
  QString text;  // plain text, never markup
  Icon icon = Icon::kNone;
  std::vector<Button> buttons = {Button::kOk};  // closing the box stands for the last one
  std::optional<Button> default_button;         // the first one when not given
};

// Shows a message box and returns the button pressed. These raise NoDisplayError.
Button Ask(const Message& message);
bool AskYesNo(QStringView caption, QStringView text);
bool AskRetry(QStringView caption, QStringView text);

// Boxes that need no answer. With no display the text goes to standard error and the caller goes on.
void ShowMessage(QStringView caption, QStringView text, Icon icon = Icon::kNone);
void ShowInformation(QStringView caption, QStringView text);
void ShowError(QStringView caption, QStringView text);

struct PathRequest {
  QString caption;
  QString start;                 // the file or folder offered first
  QString filter;                // as "Таблицы (*.csv);;Все файлы (*)"
  QString default_suffix;        // added to a name that has none, as "csv"
  int* chosen_filter = nullptr;  // when given, takes the index of the filter in use when the user chose
};

// The path chosen, or nothing after Cancel. These raise NoDisplayError.
std::optional<QString> ChooseFileToOpen(const PathRequest& request);
std::optional<QString> ChooseFileToSave(const PathRequest& request);
std::optional<QString> ChooseFolder(const PathRequest& request);

struct WaitOptions {
  QString caption;
  QString text;
  int progress_maximum = 0;  // no progress bar when 0
  int progress = 0;
  bool cancellable = false;
  QString font_family;  // of the text; the application's font when empty
  int font_points = 0;  // of the text; the application font's size when 0
  // A pop-up with no title bar, as a module's window template has it.
  bool popup = false;
  // Where a module's window template gives one: the client size of the pop-up in dialog units of
  // the text's font, with the text alone in its middle.
  QSize template_size;
};

class WaitView;

// Shows from its making to its end and keeps input from the other windows; with no display it shows
// nothing. Any thread may call its members. On the thread that made it they also repaint it and
// take the user's input, so work done on that thread calls one of them between its steps.
class WaitWindow {
 public:
  explicit WaitWindow(WaitOptions options);
  ~WaitWindow();

  void SetText(QStringView text);
  void SetProgress(int position);
  void SetProgress(int position, int maximum);
  void Refresh();

  // Whether Cancel was pressed. The window stays until the work has noticed and ended.
  bool Cancelled();
  std::stop_token StopToken() const { return cancel_.get_token(); }

 private:
  void Change(const std::function<void(WaitOptions&)>& change);

  const std::thread::id window_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  WaitOptions options_;
  std::stop_source cancel_;
  std::unique_ptr<WaitView> view_;
};

// Reaches the display and loads what the first WaitWindow needs, so that a caller that will show
// one while a customer waits pays for the loading beforehand. With no display it does nothing.
void PrepareWaitWindow();

// Runs `work` on a thread of its own while a wait window shows, and raises what it raised. With no
// display it runs on the calling thread. The work may use the boxes and choosers above.
void RunWithWaitWindow(const WaitOptions& options, const std::function<void(WaitWindow&)>& work);

// Lets the work of RunWithWaitWindow show a dialog of its own: runs `action` on the window's thread
// and waits for it. Anywhere else it simply calls `action`.
void RunOnWindowThread(const std::function<void()>& action);

}  // namespace tillon::ui
