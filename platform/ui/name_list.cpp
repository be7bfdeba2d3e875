/*
 * Narrows a combo box's size hints to about twenty average letters and paints the chosen name
 * itself, cut to the field that the style leaves for it. Rebuilding the list and changing the
 * selection both end in the tooltip being set to the whole current name, as the painted one may be
 * cut.
 */
#include "platform/ui/name_list.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tillon::ui {

namespace {

// As wide as names of this many average letters, at most.
constexpr int kWidestNames = 20;

QSize Capped(QSize hint, const QFontMetrics& metrics) {
  return {std::min(hint.width(), metrics.averageCharWidth() * kWidestNames), hint.height()};
}

}  // namespace

NameList::NameList(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
}

void NameList::SetNames(const QStringList& names, int current) {
  {
    // Unblocked, clear() and the first addItem() would report index changes of a half-built list.
    // The blocker silences the tooltip's lambda too, hence the explicit setToolTip() below.
    const QSignalBlocker block(this);
    clear();
    for (const QString& name : names) {
      addItem(name);
      setItemData(count() - 1, name, Qt::ToolTipRole);
    }
    setCurrentIndex(current);
  }
  setToolTip(currentText());
}

QSize NameList::sizeHint() const { return Capped(QComboBox::sizeHint(), fontMetrics()); }

QSize NameList::minimumSizeHint() const { return Capped(QComboBox::minimumSizeHint(), fontMetrics()); }

void NameList::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Only the option is shortened; currentText() keeps the whole name.
  option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace tillon::ui
