#include "driver/dialogs/settings_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "platform/core/format.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

// A caption wider than this wraps on its page rather than widening the dialog.
constexpr int kPanelWidth = 310;

// The scroll area that holds a page on the panel.
QWidget* HolderOf(QWidget* page) { return page->parentWidget()->parentWidget(); }

}  // namespace

TfmParams::TfmParams(const DialogContext& context, const std::vector<PageMaker>& pages, QWidget* parent)
    : QDialog(parent ? parent : ui::DialogParent()),
      pages_(context),
      list_(new QListWidget),
      panel_(new QStackedWidget),
      blank_(new QWidget) {
  setObjectName(u"TfmParams"_s);
  setWindowTitle(u"Дополнительные параметры"_s);
  ui::CentreOnScreen(*this);
  list_->setObjectName(u"lbPages"_s);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(list_, &QListWidget::itemClicked, this, [this] {
    ui::ShowingErrors([this] {
      const int index = list_->currentRow();
      ShowPage(index);
      pages_.Driver().Set(fiskora::ParamsPageIndex, index);
    });
  });
  // The keyboard moves through the list as a click does.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != index_) {
      ui::ShowingErrors([this, row] {
        ShowPage(row);
        pages_.Driver().Set(fiskora::ParamsPageIndex, row);
      });
    }
  });
  auto* defaults = new QPushButton(u"По умолчанию"_s);
  defaults->setObjectName(u"btnSetDefault"_s);
  connect(defaults, &QPushButton::clicked, this, [this] {
    ui::ShowingErrors([this] {
      if (index_ >= 0 && index_ < pages_.GetCount()) pages_.GetItem(index_)->SetDefaults();
    });
  });
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
  buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The pages join the panel before the panel joins the dialog, so that Tab leads from the list
  // into the page shown and then on to the buttons.
  for (const PageMaker& make : pages) AddPage(make(context));
  panel_->addWidget(blank_);  // what the panel shows while no page is
  auto* body = new QHBoxLayout;
  body->addWidget(list_);
  body->addWidget(panel_, 1);
  auto* bevel = new QFrame;
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(defaults);
  bottom->addStretch();
  bottom->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(bevel);
  layout->addLayout(bottom);

  UpdatePages();
  TranslateTexts(*this, context.translate);
  resize(498, 344);
  ShowPage(pages_.Driver().Get(fiskora::ParamsPageIndex));
  ok->setFocus();
}

void TfmParams::setVisible(bool visible) {
  if (visible && !isVisible()) FitPages();
  QDialog::setVisible(visible);
}

void TfmParams::FitPages() {
  // The pages are measured as they show the driver's values, which may widen a list or a field.
  QSize page_size;
  for (int i = 0; i < pages_.GetCount(); ++i) {
    TParamPage* page = pages_.GetItem(i);
    page->ensurePolished();  // in the style and font it is shown in
    page_size = page_size.expandedTo(page->sizeHint());
  }
  // A page whose lines wrap needs its height at the width that the widest page gives it.
  for (int i = 0; i < pages_.GetCount(); ++i) {
    if (const TParamPage* page = pages_.GetItem(i); page->hasHeightForWidth())
      page_size.setHeight(std::max(page_size.height(), page->heightForWidth(page_size.width())));
  }
  const QSize screen = this->screen() ? ClientOfWindow(this->screen()->availableSize())
                                      : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // The list is 160 wide, or as wide as its longest entry in whichever language, beside its scroll
  // bar when its entries are taller than the page beside them.
  const int frame = 2 * list_->frameWidth();
  const int entries = list_->count() > 0 ? list_->count() * list_->sizeHintForRow(0) + frame : 0;
  const auto fit = [&](bool scrolls) {
    const int bar = scrolls ? list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_) : 0;
    list_->setFixedWidth(std::max(160, list_->sizeHintForColumn(0) + frame + bar));
    panel_->setMinimumSize(page_size);
    // The list and the panel sit in a row of their own, whose measure a change of theirs leaves stale.
    for (QLayout* row : layout()->findChildren<QLayout*>()) row->invalidate();
    const QSize needed = minimumSizeHint().expandedTo({498, 344});
    panel_->setMinimumSize(0, 0);
    return needed;
  };
  QSize needed = fit(page_size.height() < entries);
  // Only a screen smaller than the largest page makes a page scroll.
  if (needed.height() > screen.height()) needed = fit(true);
  // Where the dialog has the room its pages need, no page shows a scroll bar, not even one left over
  // from a narrower layout before the dialog grew.
  const auto policy = [](bool scrolls) { return scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; };
  for (int i = 0; i < pages_.GetCount(); ++i) {
    auto* holder = static_cast<QScrollArea*>(HolderOf(pages_.GetItem(i)));
    holder->setHorizontalScrollBarPolicy(policy(needed.width() > screen.width()));
    holder->setVerticalScrollBarPolicy(policy(needed.height() > screen.height()));
  }
  needed = needed.boundedTo(screen);
  setMinimumSize(needed);
  resize(size().expandedTo(needed));
}

void TfmParams::AddPage(TParamPage* page) {
  // The caption names the page in the list, in the driver's language like the page's other texts.
  if (const auto& translate = pages_.Context().translate) page->setWindowTitle(translate(page->Caption()));
  page->SetOwner(&pages_);
  WrapLongCaptions(*page, kPanelWidth);
  auto* holder = new QScrollArea;
  holder->setFrameShape(QFrame::NoFrame);
  holder->setFocusPolicy(Qt::NoFocus);  // Tab goes into the page, not to its holder
  holder->setWidgetResizable(true);
  holder->setWidget(page);
  panel_->addWidget(holder);
}

void TfmParams::UpdatePages() { FillPageList(*list_, pages_); }

void TfmParams::ShowPage(int index) {
  if (index == index_) return;
  QSignalBlocker quiet(list_);
  if (index >= 0 && index < pages_.GetCount()) {
    panel_->setCurrentWidget(HolderOf(pages_.GetItem(index)));
    list_->setCurrentRow(index);
  } else {
    panel_->setCurrentWidget(blank_);
    list_->setCurrentRow(-1);
    list_->clearSelection();
  }
  index_ = index;
}

void TfmParams::accept() {
  const bool stored = ui::ShowingErrors([this] {
    UpdateObject();
    const IFiskora49& driver = pages_.Driver();
    // A save that failed is said, and the dialog stays open: nothing was stored.
    if (const int32_t result = driver.Call(fiskora::SaveParams); result != 0) {
      throw Error(Format(u"(%d) %s", result, driver.Get(fiskora::ResultCodeDescription)));
    }
  });
  if (stored) QDialog::accept();
}

}  // namespace tillon::driver::dialogs
