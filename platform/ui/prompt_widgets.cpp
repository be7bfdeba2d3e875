/*
 * Serves the program's requests for message boxes, path choosers and wait windows with Qt dialogs,
 * through one object shared by all callers. Boxes and choosers block the caller in exec() and are
 * destroyed on return, so the answer is translated back into the program's own types first.
 */
#include "platform/io/prompt_widgets.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QSettings>
#include <algorithm>

#include "platform/core/export.h"
#include "platform/ui/application.h"
#include "platform/ui/keyboard_input_x11.h"
#include "platform/ui/wait_dialog.h"

namespace tillon::ui {
namespace {

// In the order of Icon and of Button.
constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                        QMessageBox::Critical, QMessageBox::Question};
constexpr QMessageBox::StandardButton kButtons[] = {
    QMessageBox::Ok,    QMessageBox::Cancel, QMessageBox::Yes,   QMessageBox::No,
    QMessageBox::Retry, QMessageBox::Abort,  QMessageBox::Ignore};

QMessageBox::StandardButton QtButton(Button button) { return kButtons[static_cast<int>(button)]; }

// Saving needs AnyFile, since ExistingFile would refuse a name that does not exist yet.
QFileDialog::FileMode FileModeOf(PathKind kind) {
  if (kind == PathKind::kFolder) return QFileDialog::Directory;
  return kind == PathKind::kFileToOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile;
}

// A window manager cuts a caption that its title bar has no room for.
void MakeRoomForCaption(QMessageBox& box) {
  // The spacer spans all columns of a new last row, so the grid grows at least as wide as the
  // caption while the item adds no height of its own.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(CaptionWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

// Qt's chooser remembers its folders in a settings file, which is state like any other.
void KeepChooserHistoryInHome() {
  // This has to run before the chooser is built, because setPath() does not affect QSettings
  // objects that already exist. An unset or empty variable leaves Qt's usual place in force.
  const QString home = qEnvironmentVariable("TILLON_HOME");
  if (!home.isEmpty()) QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home);
}

class QtPromptWidgets : public PromptWidgets {
 public:
  bool ReachDisplay() override { return ui::ReachDisplay(); }

  Button Ask(const Message& message) override {
    QMessageBox box(kIcons[static_cast<int>(message.icon)], message.caption, message.text, {},
                    WindowInFront());
    // Qt would otherwise guess the format, and a message with tags in it could be shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    MakeRoomForCaption(box);
    for (Button button : message.buttons) box.addButton(QtButton(button));
    // A message needs at least one button: the first is the default when none is named, and the
    // last answers Escape. With Yes and No, Escape gives No.
    box.setDefaultButton(QtButton(message.default_button.value_or(message.buttons.at(0))));
    box.setEscapeButton(QtButton(message.buttons.back()));
    const int pressed = box.exec();
    for (Button button : message.buttons) {
      if (QtButton(button) == pressed) return button;
    }
    return message.buttons.back();
  }

  std::optional<QString> ChoosePath(PathKind kind, const PathRequest& request) override {
    KeepChooserHistoryInHome();
    QFileDialog dialog(DialogParent(), request.caption, request.start, request.filter);
    dialog.setFileMode(FileModeOf(kind));
    dialog.setAcceptMode(kind == PathKind::kFileToSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ShowDirsOnly, kind == PathKind::kFolder);
    dialog.setDefaultSuffix(request.default_suffix);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Reached only on acceptance, so a cancelled chooser leaves the caller's index untouched. The
    // second of two filters gives 1; a filter that is not found gives -1, which is raised to 0.
    if (request.chosen_filter) {
      *request.chosen_filter =
          std::max(0, static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())));
    }
    return dialog.selectedFiles().value(0);
  }

  std::unique_ptr<WaitView> MakeWaitView(std::stop_source cancel) override {
    return std::make_unique<WaitDialog>(std::move(cancel));
  }

  void PrepareWaitView() override { WaitDialog::Prepare(); }

  KeyboardSource* Keyboards() override { return X11Keyboards(); }
};

}  // namespace

TILLON_EXPORT PromptWidgets* GetPromptWidgets() {
  // Built on the first call and kept until the process exits; callers must not delete it.
  static QtPromptWidgets widgets;
  return &widgets;
}

}  // namespace tillon::ui
