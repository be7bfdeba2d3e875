#include "driver/dialogs/service_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/resources.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/bitmaps/bitmap_corner.h"
#include "driver/dialogs/connection_pages.h"
#include "driver/dialogs/picture_lines.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/prompts.h"
#include "platform/storage/absolute_paths.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

QPushButton* Button(QStringView caption) { return new QPushButton(caption.toString()); }

// Holds the register's port for the pages that print or load through the link, and always lets it go.
class LinkBracket {
 public:
  explicit LinkBracket(const IFiskora49& d) : d_(d) {
    DrvCheck(d_, d_.Call(fk::ServerConnect));
    DrvCheck(d_, d_.Call(fk::LockPort));
    locked_ = true;
    DrvCheck(d_, d_.Call(fk::Connect2));
  }
  ~LinkBracket() {
    if (!locked_) return;
    d_.Call(fk::Disconnect);
    d_.Call(fk::UnlockPort);
  }

 private:
  const IFiskora49& d_;
  bool locked_ = false;
};

class TfmServiceInitialize : public TParamPage {
 public:
  TfmServiceInitialize() : TParamPage(u"Инициализация ФР") {
    password_->setObjectName(u"edtPassword"_s);
    password_->setEchoMode(QLineEdit::Password);  // the operator's password is never shown
    state_->setObjectName(u"memState"_s);
    state_->setReadOnly(true);
    state_->setFrameShape(QFrame::NoFrame);
    state_->setFont(QFont(u"Courier New"_s));
    state_->setPlainText(u"Состояние ФР:"_s);
    result_->setObjectName(u"edtResult"_s);
    result_->setReadOnly(true);
    speed_->setObjectName(u"lblSpeed"_s);
    clock_->setObjectName(u"lblDateTime"_s);
    auto* reset = Button(u"01. Технологическое обнуление");
    auto* refresh = Button(u"Обновить состояние");
    set_time_ = Button(u"03. Установить текущие дату и время");
    // The password typed is checked before any command, also where the operation does not take it.
    connect(reset, &QPushButton::clicked, this, [this] {
      Operation([this] {
        CheckPassword();
        Reset();
      });
    });
    connect(max_speed_, &QPushButton::clicked, this, [this] {
      Operation([this] {
        CheckPassword();
        SetMaxSpeed();
      });
    });
    connect(set_time_, &QPushButton::clicked, this, [this] { Operation([this] { SetDateTime(); }); });
    connect(refresh, &QPushButton::clicked, this, [this] {
      Operation([this] {
        CheckPassword();
        UpdateECRState();
      });
    });
    // The computer's clock in the regional formats, from the first showing on.
    const auto show_clock = [this] {
      const DateTime now = Now();
      clock_->setText(now.DateText() + u"  "_s + now.TimeText());
    };
    show_clock();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, show_clock);
    timer->start(1000);

    auto* password_line = new QHBoxLayout;
    auto* label = new QLabel(u"Пароль:"_s);
    label->setBuddy(password_);
    password_line->addWidget(label);
    password_line->addWidget(password_);
    password_line->addStretch();
    // One column: the three buttons as wide as the widest.
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto& [button, side, icon] :
         {std::tuple{reset, static_cast<QLabel*>(nullptr), QStyle::SP_BrowserReload},
          {max_speed_, speed_, QStyle::SP_MediaSeekForward},
          {set_time_, clock_, QStyle::SP_FileDialogDetailedView}}) {
      button->setIcon(style()->standardIcon(icon));
      grid->addWidget(button, row, 0);
      if (side) grid->addWidget(side, row, 1);
      ++row;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(password_line);
    layout->addLayout(grid);
    layout->addWidget(state_, 1);
    layout->addWidget(refresh, 0, Qt::AlignLeft);
    layout->addWidget(result_);
  }

  void UpdatePage() override {
    const IFiskora49& d = GetDriver();
    password_->setText(QString::number(d.Get(fk::Password)));
    max_speed_->setEnabled(d.Get(fk::ConnectionType) == 0);
    speed_->clear();
  }

  // Raises, and writes nothing, when the password is not a whole number.
  void UpdateObject() override { GetDriver().Set(fk::Password, FieldInteger(*password_)); }

 private:
  void CheckPassword() { FieldInteger(*password_); }

  // An operation that ends by an error leaves no result of an earlier step in the result line: the
  // box says what failed.
  void Operation(const std::function<void()>& work) {
    TfmService::Running running(*this);
    ButtonsDisabled disabled(*this, focused_);
    if (!ui::ShowingErrors(work)) result_->clear();
  }

  void ClearPage() {
    result_->clear();
    state_->setPlainText(GetRes(u"Состояние ККТ") + u':');
  }

  void UpdateResult() {
    const IFiskora49& d = GetDriver();
    result_->setText(
        Format(GetRes(u"Результат: %d, %s "), d.Get(fk::ResultCode), d.Get(fk::ResultCodeDescription)));
  }

  bool CheckAndUpdate(int code, bool update_state) {
    UpdateResult();
    if (update_state && (code == 0 || code == 114 || code == 115)) UpdateECRState();
    return code == 0;
  }

  void UpdateECRState() {
    const IFiskora49& d = GetDriver();
    QStringList lines = {GetRes(u"Состояние ККТ") + u':'};
    if (d.Call(fk::GetECRStatus) != 0) {
      lines << Format(u"%d, %s", d.Get(fk::ResultCode), d.Get(fk::ResultCodeDescription));
    } else {
      lines << GetRes(u"Режим") + u':'
            << Format(u"  %d, %s", d.Get(fk::ECRMode), d.Get(fk::ECRModeDescription))
            << GetRes(u"Подрежим") + u':'
            << Format(u"  %d, %s", d.Get(fk::ECRAdvancedMode), d.Get(fk::ECRAdvancedModeDescription));
    }
    state_->setPlainText(lines.join(u'\n'));
  }

  void Reset() {
    ClearPage();
    const IFiskora49& d = GetDriver();
    if (CheckAndUpdate(d.Call(fk::ResetSettings), true)) {
      UpdateECRState();
      d.Call(fk::Disconnect);
    }
  }

  void SetMaxSpeed() {
    ClearPage();
    speed_->clear();
    const IFiskora49& d = GetDriver();
    const int32_t timeout = d.Get(fk::Timeout);
    struct Restore {
      const IFiskora49& d;
      int32_t timeout;
      ~Restore() { d.Set(fk::Timeout, timeout); }
    } restore{d, timeout};
    if (!CheckAndUpdate(d.Call(fk::Connect), true)) return;
    d.Set(fk::ModelParamNumber, 32);
    Check(d.Call(fk::ReadModelParamValue));
    const int model = d.Get(fk::ModelParamValue).ToInt();
    if (model == 19) {
      Check(d.Call(fk::GetECRStatus));
    } else {
      d.Set(fk::PortNumber, 0);
    }
    Check(d.Call(fk::GetExchangeParam));
    const int32_t kept = d.Get(fk::BaudRate);
    d.Set(fk::BaudRate, 6);
    if (CheckAndUpdate(d.Call(fk::SetExchangeParam), false)) {
      speed_->setText(GetRes(u"Уст. ") + BaudRates().value(d.Get(fk::BaudRate)));
    } else {
      d.Set(fk::BaudRate, kept);
    }
    d.Call(fk::Disconnect);
    UpdateECRState();
    d.Call(fk::SaveParams);
    d.Call(fk::Disconnect);
  }

  void SetDateTime() {
    ClearPage();
    UpdateObject();
    const IFiskora49& d = GetDriver();
    const DateTime now = Now();
    const DateTime today = DateTime::Make(now.Fields().year, now.Fields().month, now.Fields().day);
    d.Set(fk::Date, today);
    if (!CheckAndUpdate(d.Call(fk::SetDate), true)) return;
    d.Set(fk::Date, today);
    if (!CheckAndUpdate(d.Call(fk::ConfirmDate), true)) return;
    d.Set(fk::Time, DateTime::MakeTime(now.Fields().hour, now.Fields().minute, now.Fields().second));
    CheckAndUpdate(d.Call(fk::SetTime), true);
  }

  QLineEdit* password_ = new QLineEdit(u"0"_s);
  QPushButton* max_speed_ = Button(u"02. Установить макс. скорость");
  QPushButton* set_time_;
  QLabel* speed_ = new QLabel;
  QLabel* clock_ = new QLabel;
  QPlainTextEdit* state_ = new QPlainTextEdit;
  QLineEdit* result_ = new QLineEdit;
};

class TfmPicture : public TParamPage {
 public:
  TfmPicture() : TParamPage(u"Загрузка изображения") {
    image_->setObjectName(u"imgPicture"_s);
    image_->setAlignment(Qt::AlignCenter);
    image_->setFrameShape(QFrame::Box);
    image_->setMinimumSize(200, 120);
    progress_->setObjectName(u"pbProgress"_s);
    progress_->setRange(0, 100);
    auto* open = Button(u"Открыть файл");
    write_->setEnabled(false);
    print_->setEnabled(false);
    connect(open, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { Open(); }); });
    connect(write_, &QPushButton::clicked, this, [this] {
      TfmService::Running running(*this);
      ui::ShowingErrors([this] { Write(); });
    });
    connect(print_, &QPushButton::clicked, this, [this] {
      TfmService::Running running(*this);
      ui::ShowingErrors([this] { Print(); });
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(write_);
    buttons->addWidget(print_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(image_, 1);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
  }

 private:
  void Open() {
    const std::optional<QString> path = ui::ChooseFileToOpen({.filter = u"Bitmaps (*.bmp)"_s});
    if (!path) return;
    const QImage picture = ReadPictureCorner(*path);
    if (picture.isNull()) throw Error(u"Не удалось открыть изображение "_s + *path);
    // What is shown is what will be printed.
    const QImage mono = Monochrome(picture);
    lines_ = PictureLines(mono);
    image_->setPixmap(QPixmap::fromImage(mono));
    write_->setEnabled(true);
    print_->setEnabled(true);
  }

  // The dots of the picture that the register takes, read as the platform reads a file that the user
  // names. Of a Windows bitmap only they are read, whatever its size; a picture of another kind is
  // read whole up to a bound and decoded from those bytes.
  static QImage ReadPictureCorner(const QString& chosen) {
    constexpr qint64 kWholeMost = 8 * 1024 * 1024;
    try {
      const QString path = AbsolutePath(chosen);
      HeldFile file = HeldFolder::Open(FolderOf(path)).OpenFile(FileNameOf(path));
      const int64_t size = file.Look().size;
      const ReadAt read = [&file](int64_t offset, qsizetype count) {
        file.Seek(offset);
        return file.Read(count);
      };
      const QSize most(kPictureWidth, kPictureHeight);
      if (std::optional<QImage> corner = ReadBitmapCorner(read, size, most)) return *corner;
      if (size > kWholeMost) return {};
      file.Seek(0);
      QImage picture;
      picture.loadFromData(file.ReadAll(kWholeMost));
      return picture.copy(0, 0, std::min(picture.width(), most.width()),
                          std::min(picture.height(), most.height()));
    } catch (const std::exception&) {
      return {};
    }
  }

  void Write() {
    if (lines_.empty()) return;
    const IFiskora49& d = GetDriver();
    LinkBracket link(d);
    const int n = static_cast<int>(lines_.size());
    for (int r = 0; r < n; ++r) {
      d.Set(fk::LineNumber, r);
      d.Set(fk::LineData, FromAnsi(lines_[r]));
      DrvCheck(d, d.Call(fk::LoadLineDataEx));
      progress_->setValue(n == 1 ? 100 : r * 100 / (n - 1));
      QApplication::processEvents();
    }
    progress_->setValue(0);
  }

  void Print() {
    if (lines_.empty()) return;
    const IFiskora49& d = GetDriver();
    LinkBracket link(d);
    d.Set(fk::FirstLineNumber, 1);
    d.Set(fk::LastLineNumber, static_cast<int32_t>(lines_.size()));
    DrvCheck(d, d.Call(fk::Draw));
  }

  std::vector<QByteArray> lines_;
  QLabel* image_ = new QLabel;
  QPushButton* write_ = Button(u"Записать в ФР");
  QPushButton* print_ = Button(u"Пробная печать");
  QProgressBar* progress_ = new QProgressBar;
};

class TfmLoadFont : public TParamPage {
 public:
  TfmLoadFont() : TParamPage(u"Загрузка шрифта") {
    auto* note =
        new QLabel(u"Печать пользовательским шрифтом требует соответствующую прошивку. Номер шрифта - 9"_s);
    note->setWordWrap(true);
    auto* load = Button(u"Загрузить шрифт из файла...");
    auto* print = Button(u"Пробная печать");
    connect(load, &QPushButton::clicked, this, [this] {
      ui::ShowingErrors([this] {
        const std::optional<QString> path =
            ui::ChooseFileToOpen({.filter = u"*.spf (*.spf);;*.* (*)"_s, .default_suffix = u"spf"_s});
        if (!path) return;
        GetDriver().Set(fk::FileName, *path);
        Check(GetDriver().Call(fk::LoadFont));
      });
    });
    connect(print, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { Print(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(load, 0, Qt::AlignLeft);
    layout->addWidget(print, 0, Qt::AlignLeft);
    layout->addStretch();
  }

 private:
  void Print() {
    const IFiskora49& d = GetDriver();
    LinkBracket link(d);
    for (int k = 0; k < 16; ++k) {
      QByteArray codes;
      for (int c = 16 * k; c < 16 * k + 16; ++c) codes.append(static_cast<char>(c));
      d.Set(fk::StringForPrinting, Format(u"0x%.2X %s", 16 * k, FromAnsi(codes)));
      d.Set(fk::FontType, 9);
      DrvCheck(d, d.Call(fk::PrintStringWithFont));
    }
    d.Set(fk::StringQuantity, 15);
    DrvCheck(d, d.Call(fk::FeedDocument));
  }
};

class TfmLoadFileOnSDCard : public TParamPage {
 public:
  TfmLoadFileOnSDCard() : TParamPage(u"Загрузка на SD карту") {
    progress_->setObjectName(u"pbProgress"_s);
    progress_->setRange(0, 100);
    label_->setObjectName(u"lblProgress"_s);
    done_->setObjectName(u"lblDone"_s);
    done_->hide();
    stop_->setEnabled(false);
    auto* firmware = Button(u"Загрузить файл прошивки на SD-карту...");
    auto* loader = Button(u"Загрузить файл загрузчика на SD-карту...");
    connect(firmware, &QPushButton::clicked, this, [this] { Load(1); });
    connect(loader, &QPushButton::clicked, this, [this] { Load(0); });
    connect(stop_, &QPushButton::clicked, this, [this] { stop_flag_ = true; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(firmware, 0, Qt::AlignLeft);
    layout->addWidget(loader, 0, Qt::AlignLeft);
    layout->addWidget(label_);
    layout->addWidget(progress_);
    layout->addWidget(stop_, 0, Qt::AlignLeft);
    layout->addWidget(done_);
    layout->addStretch();
  }

 private:
  void Load(int type) {
    ui::ShowingErrors([this, type] {
      const std::optional<QString> path =
          ui::ChooseFileToOpen({.filter = u"*.bin (*.bin);;*.* (*)"_s, .default_suffix = u"bin"_s});
      if (!path) return;
      struct Disable {
        QPushButton* stop;
        ~Disable() { stop->setEnabled(false); }
      } disable{stop_};
      TfmService::Running running(*this, [this] { stop_flag_ = true; });
      Write(type, *path);
    });
  }

  void Write(int type, const QString& path) {
    const IFiskora49& d = GetDriver();
    label_->setText(GetRes(u"Загрузка: ") + u"0%"_s);
    progress_->setValue(0);
    done_->hide();
    d.Set(fk::FileType, type);
    QByteArray data;
    try {
      data = ReadFile(path, 491520);  // the larger of the two kinds
    } catch (const SystemError& error) {
      if (error.Code() == EFBIG) throw Error(GetRes(u"Invalid file size"));
      throw;
    }
    const int32_t file_type = d.Get(fk::FileType);
    if ((file_type == 0 && data.size() != 28672) || (file_type == 1 && data.size() != 491520)) {
      throw Error(GetRes(u"Invalid file size"));
    }
    progress_->setValue(1);
    stop_->setEnabled(true);
    stop_flag_ = false;
    d.Set(fk::BlockNumber, 0);
    for (qsizetype at = 0; at < data.size(); at += 128) {
      d.Set(fk::BlockData, FromAnsi(data.mid(at, 128)));
      // A block the register refused would leave a hole in the file: the write stops and says so.
      if (const int32_t result = d.Call(fk::LoadBlockOnSDCard); result != 0) {
        throw Error(Format(u"(%d) %s", d.Get(fk::ResultCode), d.Get(fk::ResultCodeDescription)));
      }
      d.Set(fk::BlockNumber, d.Get(fk::BlockNumber) + 1);
      progress_->setValue(static_cast<int>(std::min<qsizetype>(at + 128, data.size()) * 100 / data.size()));
      label_->setText(GetRes(u"Загрузка: ") + QString::number(progress_->value()) + u'%');
      if (stop_flag_) throw Error(GetRes(u"Операция отменена"));
      QApplication::processEvents();
    }
    done_->show();
  }

  bool stop_flag_ = false;
  QLabel* label_ = new QLabel(u"Загрузка: 0%"_s);
  QProgressBar* progress_ = new QProgressBar;
  QPushButton* stop_ = Button(u"Прервать");
  QLabel* done_ = new QLabel(u"Запись прошла успешно"_s);
};

}  // namespace

TfmService::TfmService(const DialogContext& context, QWidget* parent)
    : QDialog(parent ? parent : ui::DialogParent()),
      pages_(context),
      list_(new QListWidget),
      panel_(new QStackedWidget) {
  setObjectName(u"TfmService"_s);
  setWindowTitle(u"Сервис"_s);
  ui::CentreOnScreen(*this);
  list_->setObjectName(u"lbPages"_s);
  auto* close = Button(u"Закрыть");
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    ShowPage(row);
    ui::ShowingErrors([this, row] { pages_.Driver().Set(fk::ParamsPageIndex, row); });
  });
  for (TParamPage* page : std::initializer_list<TParamPage*>{new TfmServiceInitialize, new TfmPicture,
                                                             new TfmLoadFont, new TfmLoadFileOnSDCard}) {
    page->SetOwner(&pages_);
    panel_->addWidget(page);
  }
  FillPageList(*list_, pages_);
  auto* body = new QHBoxLayout;
  body->addWidget(list_);
  body->addWidget(panel_, 1);
  auto* bevel = new QFrame;
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(bevel);
  layout->addLayout(bottom);
  TranslateTexts(*this, context.translate);
  list_->setFixedWidth(std::max(153, list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 24));
  resize(std::max(503, sizeHint().width()), std::max(341, sizeHint().height()));
  setMinimumSize(std::max(463, minimumSizeHint().width()), std::max(362, minimumSizeHint().height()));
  UpdatePage();
  ShowPage(0);
}

TfmService::Running::Running(QWidget& page, std::function<void()> stop)
    : service_(dynamic_cast<TfmService*>(page.window())) {
  if (!service_) return;
  if (service_->running_++ == 0) EnableButtons(*service_->panel_, false, service_->focused_);
  kept_ = std::exchange(service_->stop_, std::move(stop));
}

TfmService::Running::~Running() {
  if (!service_) return;
  if (--service_->running_ == 0) EnableButtons(*service_->panel_, true, service_->focused_);
  service_->stop_ = std::move(kept_);
}

void TfmService::reject() {
  if (running_ == 0) return QDialog::reject();
  if (stop_) stop_();
}

void TfmService::closeEvent(QCloseEvent* event) {
  if (running_ == 0) return QDialog::closeEvent(event);
  event->ignore();
  if (stop_) stop_();
}

void TfmService::ShowPage(int index) {
  if (index == index_ || index < 0 || index >= pages_.GetCount()) return;
  QSignalBlocker quiet(list_);
  panel_->setCurrentIndex(index);
  list_->setCurrentRow(index);
  index_ = index;
}

}  // namespace tillon::driver::dialogs
