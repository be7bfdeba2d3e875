// Plays the user of real modal dialogs, whichever module opens them:
//
//   ui::DialogDriver user;
//   user.Expect([](ui::Window& form) {
//     form.Press(u"OK");  // refused: the box that opens here goes to the next step
//     form.Type(u"Код валюты:", u"643");
//     form.Press(u"OK");
//   });
//   user.ExpectMessage(u"Не введён код валюты");
//   EXPECT_TRUE(ShowProperties());
#pragma once

#include <QObject>
#include <deque>

#include "platform/io/prompts.h"
#include "platform/ui/testing/window.h"

namespace tillon::ui {

// No dialog hangs a test. One that nobody expected, or whose step raises or leaves it open, fails
// the test and is closed; a step whose dialog never came fails it too.
class DialogDriver : private QObject {
 public:
  using Step = std::function<void(Window&)>;

  DialogDriver();
  ~DialogDriver() override;

  // Queues the step for the next modal window, in the order of their opening.
  void Expect(Step step);

  // A message box whose text contains `text`.
  void ExpectMessage(QStringView text, QStringView button = u"OK");
  // The same, for a box that must show no icon.
  void ExpectPlainMessage(QStringView text, QStringView button = u"OK");

  // A file or folder chooser, answered with the filter of that index in use when it is given.
  void ExpectChooser(const QString& path, int filter = -1);

  // Wait windows have a queue of their own, and pass unremarked while it is empty.
  void ExpectWaitWindow(Step step);

 private:
  bool eventFilter(QObject* object, QEvent* event) override;
  void Drive(QWidget& widget);

  std::deque<Step> steps_;
  std::deque<Step> wait_steps_;
};

}  // namespace tillon::ui
