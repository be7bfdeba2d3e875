// The settings dialog, its grid of pay types and the about box.
#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "payments/manager/dialogs/log_settings_dialog.h"
#include "platform/core/export.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::tendora {
namespace {

constexpr QStringView kTitle = u"Корвел-Т: Тровин";

QPushButton* Button(QStringView caption, QStringView name, QWidget* parent) {
  auto* button = new QPushButton(caption.toString(), parent);
  button->setObjectName(name.toString());
  return button;
}

QLabel* Link(const QString& text, const QString& target, QWidget* parent) {
  auto* label = new QLabel(parent);
  if (!text.isEmpty())
    label->setText(u"<a href=\"%1\">%2</a>"_s.arg(target.toHtmlEscaped(), text.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setOpenExternalLinks(true);
  return label;
}

// The product picture: a bank card before a pin pad, drawn here so that the manager carries no
// picture file.
QPixmap ProductPicture() {
  QPixmap picture(80, 80);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x38), 1));
  painter.setBrush(QColor(0x50, 0x54, 0x60));  // the pin pad
  painter.drawRoundedRect(QRectF(34.5, 4.5, 40, 70), 6, 6);
  painter.setBrush(QColor(0xb8, 0xd8, 0xa8));
  painter.drawRect(QRectF(40.5, 10.5, 28, 14));
  painter.setPen(Qt::NoPen);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      painter.setBrush(QColor(0xdc, 0xdc, 0xe0));
      painter.drawRoundedRect(QRectF(41 + column * 10, 32 + row * 10, 7, 6), 1.5, 1.5);
    }
  }
  painter.setPen(QPen(QColor(0x10, 0x30, 0x70), 1));  // the card, leaning on it
  painter.setBrush(QColor(0x28, 0x60, 0xc0));
  painter.translate(4, 40);
  painter.rotate(-12);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 46, 30), 4, 4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xe0, 0xc0, 0x50));  // its chip
  painter.drawRoundedRect(QRectF(6, 9, 9, 7), 1.5, 1.5);
  painter.setBrush(QColor(0xe8, 0xec, 0xf4));
  painter.drawRect(QRectF(6, 21, 30, 3));
  return picture;
}

// The picture at the top left beside the title, the versions and the maker; under them the
// address and telephones with the two links beside them; OK under a line across the box.
class AboutBox : public QDialog {
 public:
  AboutBox(const AboutText& about, QWidget* parent) : QDialog(parent) {
    setWindowTitle(kTitle.toString());
    setObjectName(u"TAbout"_s);
    auto* picture = new QLabel(this);
    picture->setObjectName(u"imgProduct"_s);
    picture->setPixmap(ProductPicture());
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* title = new QLabel(kTitle.toString(), this);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    title->setFont(font);
    const auto text = [this](const QString& line, QStringView name = {}) {
      auto* label = new QLabel(line, this);
      label->setTextFormat(Qt::PlainText);
      if (!name.isEmpty()) label->setObjectName(name.toString());
      return label;
    };

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    grid->addWidget(picture, 0, 0, 4, 1);
    grid->addWidget(title, 0, 1, 1, 3);
    grid->addWidget(text(u"Версия файла:"_s), 1, 1);
    grid->addWidget(text(about.file_version, u"lblFileVersion"), 1, 2, 1, 2);
    grid->addWidget(text(u"Версия протокола:"_s), 2, 1);
    grid->addWidget(text(about.protocol_version, u"lblProtocolVersion"), 2, 2, 1, 2);
    grid->addWidget(text(about.maker, u"lblMaker"), 3, 1, 1, 3);
    grid->addWidget(text(about.address, u"lblAddress"), 4, 0, 1, 3);
    grid->addWidget(text(about.phones, u"lblPhones"), 5, 0, 1, 3);
    // A site given as "www.…" opens as the web address that it is.
    QLabel* site =
        Link(about.site, about.site.contains(u"://") ? about.site : u"http://"_s + about.site, this);
    site->setObjectName(u"lbl7"_s);
    grid->addWidget(site, 4, 3, Qt::AlignRight);
    QLabel* mail = Link(about.email, u"mailto:"_s + about.email, this);
    mail->setObjectName(u"lbl8"_s);
    grid->addWidget(mail, 5, 3, Qt::AlignRight);
    grid->setColumnStretch(3, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(line);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // The designed size, or what the content needs in the fonts shown.
    setFixedSize(QSize(386, 177).expandedTo(minimumSizeHint()));
  }
};

// The grid's own drawing: the selected row black with white text inside a dotted focus frame,
// the others white with black text; the name 5 pixels in from the cell's corner, and in column 0
// a check box on a white face, ticked when the pay type is on.
class PayTypeCells : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect cell = option.rect;
    painter->save();
    painter->fillRect(cell, selected ? Qt::black : Qt::white);
    if (index.column() == 0) {
      QStyleOptionButton box;
      const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
      const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &box, option.widget),
                       style->pixelMetric(QStyle::PM_IndicatorHeight, &box, option.widget));
      box.rect = QRect(
          cell.topLeft() + QPoint((cell.width() - size.width()) / 2, (cell.height() - size.height()) / 2),
          size);
      const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
      box.palette = option.palette;
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        box.palette.setColor(group, QPalette::Base, Qt::white);
        box.palette.setColor(group, QPalette::Window, Qt::white);
        box.palette.setColor(group, QPalette::Text, Qt::black);
        box.palette.setColor(group, QPalette::WindowText, Qt::black);
      }
      style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    } else {
      painter->setFont(option.font);
      painter->setPen(selected ? Qt::white : Qt::black);
      // As far below the corner as the row leaves room for the whole line.
      const int down = std::clamp(cell.height() - QFontMetrics(option.font).height(), 0, 5);
      painter->drawText(cell.adjusted(5, down, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
    }
    if (selected) {
      const int last = index.model()->columnCount(index.parent()) - 1;
      painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
      const QRect frame = cell.adjusted(0, 0, -1, -1);
      painter->drawLine(frame.topLeft(), frame.topRight());
      painter->drawLine(frame.bottomLeft(), frame.bottomRight());
      if (index.column() == 0) painter->drawLine(frame.topLeft(), frame.bottomLeft());
      if (index.column() == last) painter->drawLine(frame.topRight(), frame.bottomRight());
    }
    painter->restore();
  }
};

class SettingsDialog : public QDialog {
 public:
  SettingsDialog(SettingsModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(u"Параметры модуля Корвел-Т: Тровин "_s + model.ManagerVersion());
    ui::CentreOnScreen(*this);
    setObjectName(u"TfmSettings"_s);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPointSize(8);
    setFont(tahoma);

    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(u"StringGrid1"_s);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setColumnWidth(0, 30);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setShowGrid(false);
    grid_->setItemDelegate(new PayTypeCells(grid_));
    QFont grid_font = grid_->font();
    grid_font.setPixelSize(16);
    grid_->setFont(grid_font);

    edit_ = Button(u"Редактировать свойства", u"EditProp", this);
    wiki_ = Button(u"Онлайн описание", u"btnWiki", this);
    module_name_ = new QLabel(this);
    module_name_->setObjectName(u"lblModuleName"_s);
    module_version_ = new QLabel(this);
    module_version_->setObjectName(u"lblModuleVersion"_s);
    QPushButton* log = Button(u"Журнал (Log)", u"btnLogPatam", this);
    QPushButton* about = Button(u"О программе...", u"btnAbout", this);
    QPushButton* ok = Button(u"OK", u"OK", this);
    QPushButton* apply = Button(u"Применить", u"Apply", this);
    QPushButton* cancel = Button(u"Отмена", u"Cancel", this);

    auto* side = new QVBoxLayout;
    side->addWidget(edit_);
    side->addWidget(wiki_);
    auto* labels = new QGridLayout;
    labels->addWidget(new QLabel(u"Модуль:"_s, this), 0, 0);
    labels->addWidget(module_name_, 0, 1);
    labels->addWidget(new QLabel(u"Версия:"_s, this), 1, 0);
    labels->addWidget(module_version_, 1, 1);
    side->addLayout(labels);
    side->addStretch();
    side->addWidget(log);
    side->addWidget(about);
    auto* top = new QHBoxLayout;
    top->addWidget(grid_, 1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(apply);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    // A dialog's frame at the designed size, or what the content needs in the fonts shown.
    setFixedSize(QSize(556, 331).expandedTo(minimumSizeHint()));

    connect(grid_, &QTableWidget::cellPressed, this, [this](int row, int column) {
      if (column == 0) ui::ShowingErrors([&] { model_.Toggle(row); });
      Refresh();
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) { ShowButtons(row); });
    connect(edit_, &QPushButton::clicked, this, [this] {
      ui::ShowingErrors([&] { model_.EditProperties(grid_->currentRow()); });
      Refresh();
    });
    connect(wiki_, &QPushButton::clicked, this, [this] {
      const std::vector<PayTypeRow> rows = model_.Rows();
      const int row = grid_->currentRow();
      if (row >= 0 && row < static_cast<int>(rows.size()))
        QDesktopServices::openUrl(QUrl::fromUserInput(rows[row].wiki));
    });
    connect(log, &QPushButton::clicked, this, [this] {
      LogSettingsDialog dialog(model_, this);
      dialog.exec();
    });
    connect(about, &QPushButton::clicked, this, [this] {
      AboutBox box(model_.About(), this);
      box.exec();
    });
    connect(apply, &QPushButton::clicked, this, [this] { Save(); });
    connect(ok, &QPushButton::clicked, this, [this] {
      if (Save()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    module_name_->clear();
    module_version_->clear();
    Refresh();
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 1);
  }

 private:
  bool Save() {
    bool saved = false;
    ui::ShowingErrors([&] {
      const std::vector<QString> failures = model_.SaveSettings();
      for (const QString& failure : failures) ui::ShowError(windowTitle(), failure);
      saved = failures.empty();
    });
    Refresh();
    return saved;
  }

  void Refresh() {
    const std::vector<PayTypeRow> rows = model_.Rows();
    const int current = grid_->currentRow();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      auto* box = new QTableWidgetItem;
      box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // the press toggles, not Qt
      box->setCheckState(rows[i].active ? Qt::Checked : Qt::Unchecked);
      grid_->setItem(i, 0, box);
      grid_->setItem(i, 1, new QTableWidgetItem(rows[i].name));
    }
    ShowButtons(current >= 0 ? current : (rows.empty() ? -1 : 0));
  }

  void ShowButtons(int row) {
    const std::vector<PayTypeRow> rows = model_.Rows();
    const bool valid = row >= 0 && row < static_cast<int>(rows.size());
    edit_->setEnabled(valid && rows[row].can_edit);
    wiki_->setEnabled(valid && !rows[row].wiki.isEmpty());
    module_name_->setText(valid ? rows[row].module_name : QString());
    module_version_->setText(valid ? rows[row].module_version : QString());
  }

  SettingsModel& model_;
  QTableWidget* grid_;
  QPushButton* edit_;
  QPushButton* wiki_;
  QLabel* module_name_;
  QLabel* module_version_;
};

class WidgetDialogs : public TendoraDialogs {
 public:
  void ShowSettings(SettingsModel& model) override {
    SettingsDialog dialog(model, ui::DialogParent());
    dialog.exec();
  }
};

}  // namespace

TILLON_EXPORT TendoraDialogs* GetTendoraDialogs() {
  static WidgetDialogs dialogs;
  return &dialogs;
}

}  // namespace tillon::tendora
