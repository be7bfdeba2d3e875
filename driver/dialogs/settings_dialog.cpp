#include "driver/dialogs/settings_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "platform/core/format.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

// What the panel beside the list gives a page across at the dialog's designed size.
constexpr int kPanelWidth = 310;

// The scroll area that holds a page on the panel.
QWidget* HolderOf(QWidget* page) { return page->parentWidget()->parentWidget(); }

}  // namespace

TfmParams::TfmParams(const DialogContext& context, const std::vector<PageMaker>& pages, QWidget* parent)
    : QDialog(parent ? parent : ui::DialogParent()),
      pages_(context),
      list_(new QListWidget),
      panel_(new QStackedWidget) {
  setObjectName(u"TfmParams"_s);
  setWindowTitle(u"Дополнительные параметры"_s);
  list_->setObjectName(u"lbPages"_s);
  list_->setFixedWidth(160);
  // An entry wider than the list scrolls into sight rather than losing its end.
  list_->setTextElideMode(Qt::ElideNone);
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
  // The dialog opens at its designed size whatever its pages hold: a page that needs more room than
  // the panel gives it scrolls.
  resize(498, 344);
  setMinimumSize(ClientOfWindow({463, 362}));
  ShowPage(pages_.Driver().Get(fiskora::ParamsPageIndex));
  ok->setFocus();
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
    panel_->show();
    list_->setCurrentRow(index);
  } else {
    panel_->hide();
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
