#include "devices/scanners/dialogs/option_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "devices/scanners/core/vocabulary.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/ui/application.h"

namespace tillon::scanners {

std::optional<int> TypedInteger(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

namespace {

// The longest marker of the page's lists, a pair of characters as code text.
constexpr QStringView kPairMarker = u"#$0D#$0A";

}  // namespace

// The text's width with the room that the edit's frame and margins take round it.
void FitMarkerEdit(QLineEdit& edit) {
  const QFontMetrics metrics = edit.fontMetrics();
  const int text =
      std::max(metrics.horizontalAdvance(kPairMarker.toString()), metrics.horizontalAdvance(edit.text()));
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.lineWidth =
      edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QMargins margins = edit.textMargins();
  // The edit keeps 2 pixels between its text and its frame on each side, and the cursor 1 more.
  const QSize inside(text + 2 * 2 + 1 + margins.left() + margins.right(), metrics.height());
  edit.setMinimumWidth(edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, inside, &edit).width());
}

namespace {

// The designed sizes are those of a smaller font than this system's: margins and spacing of half the
// usual leave the room to the texts.
void Tighten(QLayout& layout) {
  layout.setContentsMargins(4, 4, 4, 4);
  layout.setSpacing(2);
}

// The designed client size, or where the texts need more room in the fonts shown, as much as they
// need: a text cut is worse than a size missed. Wrapped texts take the designed width.
void FitDesignedSize(QDialog& dialog, QSize designed) {
  QLayout& layout = *dialog.layout();
  layout.activate();
  const int width = std::max(designed.width(), layout.minimumSize().width());
  dialog.resize(width, std::max({designed.height(), layout.minimumSize().height(),
                                 layout.hasHeightForWidth() ? layout.totalHeightForWidth(width) : 0}));
}

// One marker as its code text: the dialog shows the characters it stands for.
class FlagDialog : public QDialog {
 public:
  FlagDialog(int kind, const QString& code_text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Укажите флаг"_s);
    auto* layout = new QVBoxLayout(this);
    Tighten(*layout);
    static constexpr QStringView kGroups[] = {u"Укажите старт-флаг", u"Укажите стоп-флаг",
                                              u"Укажите символ начала дорожки",
                                              u"Укажите символ конца дорожки"};
    auto* group = new QGroupBox(kGroups[std::clamp(kind, 1, 4) - 1].toString());
    group->setObjectName(u"grbFlag"_s);
    auto* inner = new QVBoxLayout(group);
    Tighten(*inner);
    edit_ = new QLineEdit(FlagTextToBin(code_text));
    edit_->setObjectName(u"edtFlag"_s);
    inner->addWidget(edit_);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FitDesignedSize(*this, {289, 98});
  }
  QString Result() const { return BinToFlagText(edit_->text()); }

 private:
  QLineEdit* edit_;
};

QDialogButtonBox* OkCancel(QDialog* dialog, const std::function<void()>& ok) {
  auto* buttons = new QDialogButtonBox;
  auto* button = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
  button->setDefault(true);
  buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [ok] { ui::ShowingErrors(ok); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// The keyboard-wedge timings of the first driver.
class ExtraOptDialog : public QDialog {
 public:
  ExtraOptDialog(const Variant& driver, bool key_device, QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Дополнительные настройки:"_s);
    auto* layout = new QVBoxLayout(this);
    Tighten(*layout);
    auto* group = new QGroupBox(u"Параметры"_s);
    auto* grid = new QGridLayout(group);
    Tighten(*grid);
    grid->setVerticalSpacing(1);
    grid->setColumnStretch(1, 1);
    // The caption, the edit and its note on one line, the explanation under them.
    const auto row = [&](int at, const QString& name, const QString& label, const QString& note,
                         const QString& explanation, const Variant& value, bool enabled) {
      auto* caption = new QLabel(label);
      auto* edit = new QLineEdit(value.ToText());
      edit->setObjectName(name);
      caption->setBuddy(edit);
      grid->addWidget(caption, at * 2, 0);
      grid->addWidget(edit, at * 2, 1);
      auto* hint = new QLabel(note);
      grid->addWidget(hint, at * 2, 2);
      auto* notes = new QLabel(explanation);
      notes->setWordWrap(true);
      grid->addWidget(notes, at * 2 + 1, 0, 1, 3);
      for (QWidget* widget : std::initializer_list<QWidget*>{caption, edit, hint, notes})
        widget->setEnabled(enabled);
      return edit;
    };
    delta_ = row(
        0, u"edtTimeDelta"_s, u"Время (Delta), мс"_s, u"0 - игнорировать"_s,
        u"Данный параметр определяет интервал между событиями нажатия двух соседних клавиши. Для правильного распознавания сканера/ридера соответствующее время не должно превосходить Delta"_s,
        driver.Get(u"TimeDelta"), key_device);
    du_ = row(
        1, u"edtTimeDU"_s, u"Время (DU), мс"_s, u"0 - игнорировать"_s,
        u"Данный параметр определяет минимальный интервал между событиями нажатия и отпускания клавиши. Для правильного распознавания сканера/ридера соответствующее время не должно превосходить DU"_s,
        driver.Get(u"TimeDU"), key_device);
    total_ = row(
        2, u"edtTotalTime"_s, u"Полное время, мс:"_s, {},
        u"Данный параметр определяет время хранения символа в буфере. Время считывания штрих-кода не должно превосходить данный параметр"_s,
        driver.Get(u"ValidTime"), true);
    layout->addWidget(group);
    layout->addWidget(OkCancel(this, [this] {
      for (QLineEdit* edit : {delta_, du_, total_}) {
        if (!TypedInteger(edit->text())) {
          throw ui::RefusedInput(Format(u"Введенный параметр \"%s\" не является числом", edit->text()),
                                 ui::Icon::kError);
        }
      }
      accept();
    }));
    FitDesignedSize(*this, {337, 335});
  }
  QLineEdit *delta_, *du_, *total_;
};

// The card reader's tracks and their sentinels.
class ReaderOptionsDialog : public QDialog {
 public:
  ReaderOptionsDialog(const Variant& driver, QWidget* parent) : QDialog(parent), driver_(driver) {
    setWindowTitle(u"Настройки ридера"_s);
    auto* layout = new QVBoxLayout(this);
    Tighten(*layout);
    auto* group = new QGroupBox(u"Параметры"_s);
    auto* grid = new QGridLayout(group);
    Tighten(*grid);
    grid->setVerticalSpacing(2);
    // The two lines of the note wrap where the designed width is narrower than they are.
    const QString notes[] = {u"Укажите дорожки, которые необходимо считывать. Для отмеченных дорожек"_s,
                             u"укажите старт и стоп-символы (разделители)."_s};
    for (int line = 0; line < 2; ++line) {
      auto* note = new QLabel(notes[line]);
      note->setWordWrap(true);
      grid->addWidget(note, line, 0, 1, 7);
    }
    for (int track = 1; track <= 3; ++track) {
      Track& t = tracks_[track - 1];
      t.read = new QCheckBox(QString::number(track));
      t.read->setObjectName(u"cbxReadTrack" + QString::number(track));
      t.read->setChecked(driver.Get(u"ReadTrack" + QString::number(track)).ToBool());
      grid->addWidget(t.read, track + 1, 0);
      for (int side = 0; side < 2; ++side) {
        const QString id = u"Track" + QString::number(track) + (side == 0 ? u"Start"_s : u"Stop"_s);
        auto* label = new QLabel(side == 0 ? u"старт:"_s : u"стоп:"_s);
        auto* edit = new QLineEdit(driver.Get(id + u"Text").ToText());
        edit->setObjectName(u"ed" + id);
        FitMarkerEdit(*edit);
        connect(edit, &QLineEdit::textChanged, edit, [edit] { FitMarkerEdit(*edit); });
        auto* more = new QPushButton(u"..."_s);
        more->setObjectName(u"btn" + id);
        more->setFixedWidth(24);
        grid->addWidget(label, track + 1, 1 + side * 3);
        grid->addWidget(edit, track + 1, 2 + side * 3);
        grid->addWidget(more, track + 1, 3 + side * 3);
        t.parts << label << edit << more;
        (side == 0 ? t.start : t.stop) = edit;
        connect(more, &QPushButton::clicked, this, [this, edit, side] {
          FlagDialog flag(side == 0 ? 3 : 4, edit->text(), this);
          if (flag.exec() == QDialog::Accepted) edit->setText(flag.Result());
        });
      }
      connect(t.read, &QCheckBox::toggled, this, [&t](bool on) {
        for (QWidget* part : t.parts) part->setEnabled(on);
      });
      for (QWidget* part : t.parts) part->setEnabled(t.read->isChecked());
    }
    sentinel_ = new QCheckBox(u"Отправлять разделители"_s);
    sentinel_->setObjectName(u"chbSendSentinel"_s);
    sentinel_->setChecked(driver.Get(u"SendSentinel").ToBool());
    grid->addWidget(sentinel_, 5, 0, 1, 7);
    layout->addWidget(group);
    layout->addWidget(OkCancel(this, [this] { Save(); }));
    FitDesignedSize(*this, {430, 210});
  }

 private:
  struct Track {
    QCheckBox* read;
    QLineEdit *start, *stop;
    QList<QWidget*> parts;
  };

  void Save() {
    for (int track = 1; track <= 3; ++track) {
      const Track& t = tracks_[track - 1];
      for (int side = 0; side < 2; ++side) {
        QLineEdit* edit = side == 0 ? t.start : t.stop;
        if (edit->isEnabled() && FlagTextToBin(edit->text()).isEmpty()) {
          edit->setFocus();
          throw ui::RefusedInput(Format(u"Некорректно указано значение %s дорожки %d",
                                        side == 0 ? u"старт-символа"_s : u"стоп-символа"_s, track),
                                 ui::Icon::kWarning);
        }
      }
    }
    driver_.Set(u"SendSentinel", sentinel_->isChecked());
    for (int track = 1; track <= 3; ++track) {
      const Track& t = tracks_[track - 1];
      const QString n = QString::number(track);
      driver_.Set(u"ReadTrack" + n, t.read->isChecked());
      driver_.Set(u"Track" + n + u"StartText", t.start->text());
      driver_.Set(u"Track" + n + u"StopText", t.stop->text());
    }
    accept();
  }

  Variant driver_;
  Track tracks_[3];
  QCheckBox* sentinel_;
};

// The driver log: whether it is written, what goes into it, how long it is kept and where.
class LogDrvDialog : public QDialog {
 public:
  LogDrvDialog(const LogSettings& settings, QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Лог драйвера"_s);
    ui::CentreOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    const auto box = [&](const QString& name, const QString& text, bool on) {
      auto* check = new QCheckBox(text);
      check->setObjectName(name);
      check->setChecked(on);
      layout->addWidget(check);
      return check;
    };
    main_ = box(u"chkLogMain"_s, u"Включить лог драйвера"_s, settings.enabled);
    methods_ = box(u"chkMethodProp"_s, u"Запись вызовов методов и свойств"_s, settings.methods);
    detailed_ = box(u"chkLogMainDetailed"_s, u"Высокая детализация"_s, settings.detailed);
    keyboard_ = box(u"chkKeyboardEvent"_s, u"Запись клавиатурных событий"_s, settings.keyboard);
    auto* days_label = new QLabel(u"Время хранения лог-файлов (дней, 0 -  бессрочно):"_s);
    days_ = new QSpinBox;
    days_->setObjectName(u"seLogDays"_s);
    days_->setRange(0, 100);
    days_->setValue(settings.days);
    days_label->setBuddy(days_);
    days_label->setWordWrap(true);
    auto* days_row = new QHBoxLayout;
    days_row->addWidget(days_label, 1);
    days_row->addWidget(days_, 0, Qt::AlignBottom);
    layout->addLayout(days_row);
    auto* folder_label = new QLabel(u"Каталог для лог-файлов:"_s);
    folder_ = new QLineEdit(settings.folder);
    folder_->setObjectName(u"edtLogDir"_s);
    folder_label->setBuddy(folder_);
    layout->addWidget(folder_label);
    layout->addWidget(folder_);
    layout->addStretch();
    layout->addWidget(OkCancel(this, [this] { accept(); }));
    // The designed size, or what the content needs in the fonts shown.
    constexpr int kWidth = 350;
    resize(kWidth, std::max(261, layout->totalHeightForWidth(kWidth)));
  }
  LogSettings Result() const {
    return {main_->isChecked(),     methods_->isChecked(), detailed_->isChecked(),
            keyboard_->isChecked(), days_->value(),        folder_->text()};
  }

 private:
  QCheckBox *main_, *methods_, *detailed_, *keyboard_;
  QSpinBox* days_;
  QLineEdit* folder_;
};

}  // namespace

std::optional<QString> AskMarker(int kind, const QString& code_text, QWidget* parent) {
  FlagDialog dialog(kind, code_text, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

bool EditKeyTimings(const Variant& driver, bool key_device, QWidget* parent) {
  ExtraOptDialog dialog(driver, key_device, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (const auto v = TypedInteger(dialog.delta_->text())) driver.Set(u"TimeDelta", *v);
  if (const auto v = TypedInteger(dialog.du_->text())) driver.Set(u"TimeDU", *v);
  if (const auto v = TypedInteger(dialog.total_->text())) driver.Set(u"ValidTime", *v);
  return true;
}

bool EditReaderOptions(const Variant& driver, QWidget* parent) {
  ReaderOptionsDialog dialog(driver, parent);
  return dialog.exec() == QDialog::Accepted;
}

std::optional<LogSettings> AskLogSettings(const LogSettings& settings, QWidget* parent) {
  LogDrvDialog dialog(settings, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace tillon::scanners
