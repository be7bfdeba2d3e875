// A drop-down list of names that the user gives (logical devices and the like), as wide as its
// names up to some twenty letters and otherwise as its window makes it: a name wider than the list
// is shown cut with an ellipsis, and whole in its tooltip and in the drop-down, so that a long name
// cannot push its window off the screen.
#pragma once

#include <QComboBox>

namespace tillon::ui {

class NameList : public QComboBox {
 public:
  explicit NameList(QWidget* parent = nullptr);

  // Replaces the names and selects `current`, signalling nothing.
  void SetNames(const QStringList& names, int current);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tillon::ui
