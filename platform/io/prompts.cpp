#include "platform/io/prompts.h"

#include <QCoreApplication>
#include <cstdio>

#include "platform/io/dialog_library.h"
#include "platform/io/prompt_widgets.h"

namespace tillon::ui {
namespace {

template <class Show>
auto OnDisplay(const Show& show) {
  decltype(show(LoadPromptWidgets())) answer{};
  RunOnWindowThread([&] {
    RequireDisplay();
    answer = show(LoadPromptWidgets());
  });
  return answer;
}

// Without an application of the host's and with no platform chosen, the application would try the
// X server that DISPLAY names and land off screen, which counts as no display: a till without one
// learns that without loading the widgets.
bool DisplayIsOutOfReach() {
  return !QCoreApplication::instance() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
         qEnvironmentVariableIsEmpty("DISPLAY");
}

std::optional<QString> ChoosePath(PathKind kind, const PathRequest& request) {
  return OnDisplay([&](PromptWidgets& widgets) { return widgets.ChoosePath(kind, request); });
}

}  // namespace

NoDisplayError::NoDisplayError() : Error(u"Невозможно показать окно: нет доступа к дисплею") {}
NoDisplayError::~NoDisplayError() = default;

PromptWidgets& LoadPromptWidgets() {
  static PromptWidgets& widgets = LoadDialogs<PromptWidgets>(u"libtillon_ui", "GetPromptWidgets");
  return widgets;
}

bool HasDisplay() {
  if (DisplayIsOutOfReach()) return false;
  try {
    return LoadPromptWidgets().ReachDisplay();
  } catch (const Error&) {
    return false;  // a till installed without the widget libraries still sells
  }
}

void RequireDisplay() {
  if (DisplayIsOutOfReach() || !LoadPromptWidgets().ReachDisplay()) throw NoDisplayError();
}

Button Ask(const Message& message) {
  return OnDisplay([&](PromptWidgets& widgets) { return widgets.Ask(message); });
}

bool AskYesNo(QStringView caption, QStringView text) {
  return Ask({caption.toString(), text.toString(), Icon::kQuestion, {Button::kYes, Button::kNo}}) ==
         Button::kYes;
}

bool AskRetry(QStringView caption, QStringView text) {
  return Ask({caption.toString(), text.toString(), Icon::kWarning, {Button::kRetry, Button::kCancel}}) ==
         Button::kRetry;
}

void ShowMessage(QStringView caption, QStringView text, Icon icon) {
  RunOnWindowThread([&] {
    if (HasDisplay()) {
      Ask({caption.toString(), text.toString(), icon});
    } else {
      std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    }
  });
}

void ShowInformation(QStringView caption, QStringView text) {
  ShowMessage(caption, text, Icon::kInformation);
}
void ShowError(QStringView caption, QStringView text) { ShowMessage(caption, text, Icon::kError); }

std::optional<QString> ChooseFileToOpen(const PathRequest& request) {
  return ChoosePath(PathKind::kFileToOpen, request);
}
std::optional<QString> ChooseFileToSave(const PathRequest& request) {
  return ChoosePath(PathKind::kFileToSave, request);
}
std::optional<QString> ChooseFolder(const PathRequest& request) {
  return ChoosePath(PathKind::kFolder, request);
}

}  // namespace tillon::ui
