// The exchange manager's property page in its frame, and the progress window of its modal
// transfers.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "addins/exchange/dialogs.h"
#include "platform/core/export.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::swapora {
namespace {

constexpr QStringView kPageCaption = u"Корвел-Т: Менеджер обмена";
constexpr QStringView kLogFile = u"LogFile";

// The page: the log file's path, and "..." to choose it. It is laid out by hand, as it is drawn,
// and keeps the edit stretching with its width and the button at its right edge.
class PropertyPage : public QWidget {
 public:
  explicit PropertyPage(SavedProperties& object) : object_(object) {
    setObjectName(u"TAddInPropPage"_s);
    setWindowTitle(kPageCaption.toString());
    QFont font(u"Tahoma"_s);
    font.setPointSize(8);
    setFont(font);
    setMinimumSize(346, 278);
    resize(346, 278);
    auto* label = new QLabel(u"Лог-файл"_s, this);
    label->setObjectName(u"lbl1"_s);
    label->setGeometry(8, 8, 120, 16);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(u"edt1"_s);
    edit_->setGeometry(8, 26, 301, 21);
    label->setBuddy(edit_);
    button_ = new QPushButton(u"..."_s, this);
    button_->setObjectName(u"btn1"_s);
    button_->setGeometry(313, 25, 25, 23);
    width_ = width();
    connect(edit_, &QLineEdit::textEdited, this, [this] { Modified(); });
    connect(button_, &QPushButton::clicked, this, [this] { ui::ShowingErrors([&] { ChooseFile(); }); });
  }

  std::function<void()> OnModified;

  // The saved log file, as the add-in holds it.
  void UpdatePropertyPage() { edit_->setText(object_.GetSavedProperty(kLogFile)); }

  // Stores the path, shows what was stored and has the add-in use it. A store that refuses the new
  // path shows the old one again and raises the refusal.
  void UpdateObject() {
    try {
      object_.SetSavedProperty(kLogFile, edit_->text());
    } catch (const std::exception&) {
      edit_->setText(object_.GetSavedProperty(kLogFile));
      throw;
    }
    edit_->setText(object_.GetSavedProperty(kLogFile));
    object_.ApplySavedProperties();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int change = width() - width_;
    edit_->resize(edit_->width() + change, edit_->height());
    button_->move(button_->x() + change, button_->y());
    width_ = width();
  }

 private:
  void Modified() {
    if (OnModified) OnModified();
  }

  void ChooseFile() {
    const std::optional<QString> chosen =
        ui::ChooseFileToSave({.start = edit_->text(),
                              .filter = u"Log file (*.log);;Text file (*.txt);;All files (*)"_s,
                              .default_suffix = u"log"_s});
    if (!chosen) return;
    edit_->setText(*chosen);
    Modified();
  }

  SavedProperties& object_;
  QLineEdit* edit_;
  QPushButton* button_;
  int width_ = 0;
};

// The frame of the add-in's pages: the page on its tab, and OK, Отмена and Применить.
class PropertyFrame : public QDialog {
 public:
  PropertyFrame(SavedProperties& object, QWidget* parent) : QDialog(parent) {
    setObjectName(u"PropertyFrame"_s);
    ui::SetBlankCaption(*this);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    page_ = new PropertyPage(object);
    tabs->addTab(page_, kPageCaption.toString());
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    apply_ = buttons->addButton(u"Применить"_s, QDialogButtonBox::ApplyRole);
    apply_->setEnabled(false);
    layout->addWidget(buttons);
    page_->OnModified = [this] { apply_->setEnabled(true); };
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (!apply_->isEnabled() || ui::ShowingErrors([&] { Apply(); })) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] { ui::ShowingErrors([&] { Apply(); }); });
    page_->UpdatePropertyPage();
    move(200, 400);
  }

 private:
  void Apply() {
    page_->UpdateObject();
    apply_->setEnabled(false);
  }

  PropertyPage* page_;
  QPushButton* apply_;
};

// The progress window: no frame and no title buttons, only a rounded panel with the sizes, the
// status line, the bar and its one button. It asks the transfer for its state while it shows.
class TransferWindow : public QDialog {
 public:
  TransferWindow(TransferKind kind, bool auto_close, TransferLink& link, QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
        kind_(kind),
        auto_close_(auto_close),
        link_(link) {
    setObjectName(kind == TransferKind::kFtp ? u"TFTPForm"_s : u"TMailForm"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(438, 105);
    QFont bold = font();
    bold.setBold(true);
    const auto caption = [this](const QString& text, int x, int y, int width) {
      auto* label = new QLabel(text, this);
      label->setGeometry(x, y, width, 17);
      return label;
    };
    const auto figure = [&](QStringView name, int x, int y, int width) {
      QLabel* label = caption(u"0"_s, x, y, width);
      label->setObjectName(name.toString());
      label->setFont(bold);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      return label;
    };
    caption(u"Размер"_s, 18, 12, 60);
    size_ = figure(u"lblSize", 78, 12, 120);
    caption(u"Осталось"_s, 228, 12, 70);
    left_ = figure(u"lblLeft", 298, 12, 122);
    status_ = caption(u"Label5"_s, 18, 34, 402);
    status_->setObjectName(u"lblStatus"_s);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(18, 60, 300, 25);
    bar_ = new QProgressBar(panel);
    bar_->setObjectName(u"pbProgress"_s);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setGeometry(2, 2, 296, 21);
    bar_->setStyleSheet(
        u"QProgressBar { border: none; background: palette(base); }"
        u"QProgressBar::chunk { background-color: #00FF00; }"_s);
    button_ = new QPushButton(u"Отмена"_s, this);
    button_->setObjectName(u"btnCancel"_s);
    button_->setGeometry(336, 60, 84, 25);
    connect(button_, &QPushButton::clicked, this, [this] { Press(); });
    // On show: centred, the bar at its start, both sizes "0", the button enabled.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->geometry().center() - rect().center());
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(50);
  }

  int Result() const { return result_; }

  void reject() override {
    if (button_->isEnabled()) Press();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 3));
    painter.setBrush(palette().button());
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 14, 14);
  }

 private:
  void Press() {
    if (finished_) return done(result_);
    result_ = 1;
    link_.Cancel();
  }

  void Poll() {
    if (finished_) return;
    const TransferState state = link_.State();
    size_->setText(state.size);
    left_->setText(state.remaining);
    bar_->setValue(std::clamp(state.percent, 0, 100));
    if (kind_ == TransferKind::kMail && !state.status.isEmpty()) status_->setText(state.status);
    // Until the transfer's outcome "Отмена" stays on: bytes that have all gone out are not done
    // before the server has confirmed them.
    if (state.outcome < 0) return;
    result_ = state.outcome == 0 ? 0 : 1;
    if (auto_close_) return done(result_);
    finished_ = true;
    timer_.stop();
    button_->setText(result_ == 0 ? u"Ok"_s : u"Закрыть"_s);
    button_->setEnabled(true);
    if (result_ != 0) status_->setText(u"Ошибка передачи данных с сервера..."_s);
  }

  const TransferKind kind_;
  const bool auto_close_;
  TransferLink& link_;
  QTimer timer_;
  QLabel *size_, *left_, *status_;
  QProgressBar* bar_;
  QPushButton* button_;
  int result_ = 0;
  bool finished_ = false;
};

class WidgetDialogs : public ExchangeDialogs {
 public:
  void ShowPropertyFrame(SavedProperties& object) override {
    PropertyFrame frame(object, ui::DialogParent());
    frame.exec();
  }

  int RunTransferWindow(TransferKind kind, bool auto_close, TransferLink& link) override {
    TransferWindow window(kind, auto_close, link, ui::DialogParent());
    window.exec();
    return window.Result();
  }
};

}  // namespace
}  // namespace tillon::swapora

TILLON_EXPORT tillon::swapora::ExchangeDialogs* GetSwaporaDialogs() {
  static tillon::swapora::WidgetDialogs dialogs;
  return &dialogs;
}
