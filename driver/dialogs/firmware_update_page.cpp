// The page "Обновление прошивки": the update's delays and re-registration options, which are the
// driver's properties, the plug-in's own settings in its registry key, and one sub-page per
// firmware source from which an engineer checks for an update and starts it at once.
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <array>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/driver_types.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "driver/model/firmware_update_params.h"
#include "driver/plugins/firmware/update_service.h"
#include "platform/core/format.h"
#include "platform/core/scope_guard.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

QString YesNo(bool value) { return value ? u"Да"_s : u"Нет"_s; }

// "Ошибка ККТ: <code>, <description>" unless `code` is 0.
void CheckDevice(const IFiskora49& d, int32_t code) {
  if (code != 0) throw Error(Format(u"Ошибка ККТ: %d, %s", code, d.Get(fk::ResultCodeDescription)));
}

// Whether the register has keys: the trimmed text of table 23, row 1, field 11 has no "-".
bool RegisterHasKeys(const IFiskora49& d) {
  d.Set(fk::TableNumber, 23);
  d.Set(fk::RowNumber, 1);
  d.Set(fk::FieldNumber, 11);
  CheckDevice(d, d.Call(fk::ReadTable));
  return !d.Get(fk::ValueOfFieldString).trimmed().contains(u'-');
}

// A sub-page of one source: an address or folder, a memo, the check and the update, and the timer
// that watches an update running in the driver.
class SourcePage : public TParamPage {
 public:
  // `source` 0 is the update server, 2 the local folder; `method` gives the main page's method.
  SourcePage(int source, std::function<int()> method)
      : TParamPage(source == 0 ? u"Сервер обновления" : u"Локальная папка", source),
        method_(std::move(method)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit_->setObjectName(source == 0 ? u"edtServerUrl"_s : u"edtFolder"_s);
    memo_->setObjectName(u"memInfo"_s);
    memo_->setReadOnly(true);
    // The memo takes what room the page gives it and asks for no more than its smallest.
    memo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    memo_->setMinimumHeight(110);
    memo_->setFont(QFont(u"Monospace"_s));
    check_->setObjectName(u"btnCheckConnection"_s);
    update_->setObjectName(u"btnUpdateFirmware"_s);
    update_->setEnabled(false);
    auto* label = new QLabel(source == 0 ? u"URL сервера обновлений:"_s : u"Путь к папке с прошивками"_s);
    label->setBuddy(edit_);
    layout->addWidget(label);
    auto* line = new QHBoxLayout;
    line->addWidget(edit_, 1);
    if (source == 2) {
      auto* browse = new QPushButton(u"..."_s);
      browse->setObjectName(u"btnOpenFolder"_s);
      connect(browse, &QPushButton::clicked, this, [this] {
        ui::ShowingErrors([this] {
          if (auto folder = ui::ChooseFolder({.caption = u"Select Directory"_s, .start = edit_->text()})) {
            edit_->setText(*folder);
          }
        });
      });
      line->addWidget(browse);
    }
    layout->addLayout(line);
    layout->addWidget(memo_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(check_);
    buttons->addWidget(update_);
    buttons->addStretch();
    layout->addLayout(buttons);
    if (source == 2) {
      auto* note = new QLabel(
          u"Папка с прошивками должна содержать папки с именем в виде даты прошивки в "
          u"формате \"yyyymmdd\", например \"20181024\". Внутри должны лежать файлы прошивки "
          u"\"upd_app.bin\" и/или \"upd_app_for_old_frs.bin\". Флаг критического обновления - наличие файла "
          u"\"critical.ini.\"\nАктуальной считается прошивка, имеющая наиболее позднюю дату."_s);
      note->setWordWrap(true);
      layout->addWidget(note);
    }
    timer_->setInterval(300);
    connect(timer_, &QTimer::timeout, this, [this] { ui::ShowingErrors([this] { TimerTimer(); }); });
    connect(check_, &QPushButton::clicked, this, [this] { Guard([this] { Check(); }); });
    connect(update_, &QPushButton::clicked, this, [this] { Guard([this] { Update(); }); });
  }

  void UpdatePage() override {
    // Settings that cannot be read show the default, with the reason in the memo.
    Guard([this] { params_.Load(); });
    edit_->setText(Tag() == 0 ? params_.ServerUrl : params_.LocalPath);
  }

  void UpdateObject() override {
    params_.Load();
    (Tag() == 0 ? params_.ServerUrl : params_.LocalPath) = edit_->text();
    params_.Save();
  }

 private:
  // A failure replaces the memo's text; the page stays usable.
  void Guard(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& error) {
      memo_->setPlainText(u"Ошибка: "_s + ErrorText(error));
    }
  }

  void Check() {
    update_->setEnabled(false);
    memo_->clear();
    const IFiskora49& d = GetDriver();
    bool with_keys = true;
    DateTime soft_date;
    {
      const ScopeGuard disconnect([&] { d.Call(fk::Disconnect); });
      CheckDevice(d, d.Call(fk::GetECRStatus));
      soft_date = d.Get(fk::ECRSoftDate);
      if (Tag() == 2) with_keys = RegisterHasKeys(d);
    }
    QStringList lines{u"Текущая прошивка: "_s + soft_date.DateText()};
    if (Tag() == 0) {
      TUpdateServerRec answer;
      USCheckForUpdate(edit_->text(), answer, soft_date);
      lines << u"Ответ сервера:"_s << u" Наличие обновления: "_s + YesNo(answer.UpdateAvailable);
      if (answer.UpdateAvailable) {
        lines << u" Критическое обновление: "_s + YesNo(answer.Critical)
              << u" Версия прошивки: "_s + QString::number(answer.Version)
              << u" Описание: "_s + answer.Description << u" URL для скачивания: "_s + answer.DownloadUrl
              << u" URL для скачивания (без ключей): "_s + answer.DownloadUrlOld;
        urls_ = {answer.DownloadUrl, answer.DownloadUrlOld};
      }
      update_->setEnabled(answer.UpdateAvailable);
    } else {
      TLocalFolderUpdateRec answer;
      try {
        LocalFolderCheckForUpdate(edit_->text(), with_keys, answer, soft_date);
      } catch (const std::exception& error) {
        TLogger(u"TfmUpdateParamsLocalFolder"_s).Error(u"LocalFolderCheckForUpdate: "_s + ErrorText(error));
        answer = {};
      }
      lines << u" Наличие обновления: "_s + YesNo(answer.UpdateAvailable);
      if (answer.UpdateAvailable) {
        lines << u" Критическое обновление: "_s + YesNo(answer.Critical)
              << u" Версия прошивки: "_s + answer.Version.Format(u"yyyymmdd")
              << u" Путь к файлу: "_s + answer.FileName;
        file_ = answer.FileName;
      }
      update_->setEnabled(answer.UpdateAvailable);
    }
    memo_->setPlainText(lines.join(u'\n'));
  }

  void Update() {
    memo_->clear();
    const IFiskora49& d = GetDriver();
    QString file = file_;
    if (Tag() == 0) {
      bool with_keys = true;
      {
        const ScopeGuard disconnect([&] { d.Call(fk::Disconnect); });
        with_keys = RegisterHasKeys(d);
      }
      const QString folder = JoinPath(GetUserKorvelPath(), u"Temp"_s);
      MakeFolders(folder);
      file = JoinPath(folder, FirmwareFileName(with_keys));
      RemoveFile(file);
      HttpDownloadFile(with_keys ? urls_[0] : urls_[1], file);
    }
    d.Set(fk::FileName, file);
    d.Set(fk::UpdateFirmwareMethod, method_());
    if (const int32_t result = d.Call(fk::UpdateFirmware); result != 0) {
      throw Error(Format(u"%d, %s", result, d.Get(fk::ResultCodeDescription)));
    }
    timer_->start();
    check_->setEnabled(false);
    update_->setEnabled(false);
  }

  void TimerTimer() {
    const IFiskora49& d = GetDriver();
    const int32_t status = d.Get(fk::UpdateFirmwareStatus);
    memo_->setPlainText(Format(u"Статус обновления: %d, %s", status, d.Get(fk::UpdateFirmwareStatusMessage)));
    if (status == 1) return;
    timer_->stop();
    check_->setEnabled(true);
    d.Call(fk::Disconnect);
  }

  std::function<int()> method_;
  TFirmwareUpdateParams params_;
  QLineEdit* edit_ = new QLineEdit;
  QPlainTextEdit* memo_ = new QPlainTextEdit;
  QPushButton* check_ = new QPushButton(u"Проверить наличие обновления"_s);
  QPushButton* update_ = new QPushButton(u"Обновить прошивку сейчас"_s);
  QTimer* timer_ = new QTimer(this);
  std::array<QString, 2> urls_;
  QString file_;
};

class VeskoPage : public TParamPage {
 public:
  VeskoPage() : TParamPage(u"Сервер Веско Корвел-Т", 1) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new QLabel(u"Рекомендуемый интервал для обновления с сервера Веско - не менее 15 мин."_s));
    layout->addStretch();
  }
};

// Milliseconds of the driver shown in whole seconds.
ui::Binding<int> SecondsProperty(const IFiskora49& d, fk::Property<int32_t> property) {
  return {[=] { return d.Get(property) / 1000; }, [=](int seconds) { d.Set(property, seconds * 1000); }};
}

const QStringList kNote = {
    u"- Автоматическое обновление прошивки происходит непосредственно после команды закрытия смены."_s,
    u"- В случае наличия критического обновления обновление будет произведено после подачи любой команды.\r\n"_s,
    u"- Во время обновления категорически не рекомендуется отключать питание ККТ и закрывать приложение."_s,
};

class TfmFirmwareUpdate : public RowsPage {
 public:
  TfmFirmwareUpdate(const ui::Rows& rows, std::shared_ptr<TFirmwareUpdateParams> params,
                    std::shared_ptr<std::array<bool, 4>> ffd, const DialogContext& context)
      : RowsPage(u"Обновление прошивки", rows),
        params_(std::move(params)),
        ffd_(std::move(ffd)),
        sources_(context) {
    panel_->setObjectName(u"pnlParams"_s);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, panel_, 1);
    method_ = findChild<QComboBox*>(u"cbUpdateMethod"_s);
    source_ = findChild<QComboBox*>(u"cbUpdateSource"_s);
    connect(source_, &QComboBox::activated, this, [this] { ui::ShowingErrors([this] { SourceChange(); }); });
    // Made now, so that the dialog opens large enough for them.
    ShowSource(0);
    shown_ = nullptr;
  }

  void UpdatePage() override {
    const int32_t bits = GetDriver().Get(fk::FWUpdateFFDParams);
    for (int i = 0; i < 4; ++i) (*ffd_)[i] = (bits >> i & 1) != 0;
    try {
      params_->Load();
    } catch (const std::exception& error) {
      // The page shows the defaults; the user must know that they are not what is stored.
      ShowDriverError(u"Настройки обновления прошивки не прочитаны: "_s + ErrorText(error));
    }
    RowsPage::UpdatePage();
    ShowSource(params_->FWUpdateSource)->UpdatePage();
  }

  void UpdateObject() override {
    RowsPage::UpdateObject();
    int32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= (*ffd_)[i] ? 1 << i : 0;
    GetDriver().Set(fk::FWUpdateFFDParams, bits);
    // Only the four settings of this page: the sub-page keeps its own.
    TFirmwareUpdateParams stored;
    stored.Load();
    stored.Enabled = params_->Enabled;
    stored.PollInterval = params_->PollInterval;
    stored.FWUpdateSource = params_->FWUpdateSource;
    stored.FWUpdateMethod = params_->FWUpdateMethod;
    stored.Save();
    if (shown_) shown_->UpdateObject();
    Check(GetDriver().Call(fk::PluginsUpdateSettings));
  }

  // The stored settings stay on screen: the defaults are not the page's to show.
  void SetDefaults() override {
    params_->SetDefaults();
    UpdatePage();
  }

 private:
  void SourceChange() {
    if (shown_) shown_->UpdateObject();
    ShowSource(source_->currentIndex())->UpdatePage();
  }

  TParamPage* ShowSource(int source) {
    if (sources_.GetCount() == 0) {
      for (TParamPage* page : std::initializer_list<TParamPage*>{
               new SourcePage(0, [this] { return method_->currentIndex(); }), new VeskoPage,
               new SourcePage(2, [this] { return method_->currentIndex(); })}) {
        page->SetOwner(&sources_);
        panel_->addWidget(page);
      }
    }
    const int index = sources_.PageIndexByTag(source);
    shown_ = index >= 0 ? sources_.GetItem(index) : nullptr;
    if (shown_) panel_->setCurrentWidget(shown_);
    panel_->setVisible(shown_ != nullptr);
    return shown_ ? shown_ : sources_.GetItem(1);
  }

  std::shared_ptr<TFirmwareUpdateParams> params_;
  std::shared_ptr<std::array<bool, 4>> ffd_;
  TParamPages sources_;
  QStackedWidget* panel_ = new QStackedWidget;
  TParamPage* shown_ = nullptr;
  QComboBox* method_ = nullptr;
  QComboBox* source_ = nullptr;
};

}  // namespace

TParamPage* MakeFirmwareUpdatePage(const DialogContext& context) {
  const IFiskora49 d = context.driver;
  auto params = std::make_shared<TFirmwareUpdateParams>();
  auto ffd = std::make_shared<std::array<bool, 4>>();
  TFirmwareUpdateParams& p = *params;
  std::array<bool, 4>& bits = *ffd;
  const ui::Rows rows = {
      UpDownRow(u"Задержка перед записью прошивки:", SecondsProperty(d, fk::FWUpdDelayBeforeWrite), 1, 32000,
                u"сек.")
          .Named(u"udDelayBeforeWrite"),
      UpDownRow(u"Таймаут записи прошики:", SecondsProperty(d, fk::FWUpdWriteTimeout), 1, 32000, u"сек.")
          .Named(u"udWriteTimeout"),
      UpDownRow(u"Задержка перед поиском:", SecondsProperty(d, fk::FWUpdDelayBeforeSearch), 1, 32000, u"сек.")
          .Named(u"udDelayBeforeSearch"),
      UpDownRow(u"Задержка после перезагрузки:", SecondsProperty(d, fk::FWUpdDelayAfterReboot), 1, 32000,
                u"сек.")
          .Named(u"udDelayAfterReboot"),
      ui::CheckRow(u"Автоматически обновлять прошивку", p.Enabled).Named(u"chkEnabled"),
      UpDownRow(u"Проверять обновления каждые", p.PollInterval, 1, 32000, u"минут").Named(u"udPollInterval"),
      ui::ChoiceRow(u"Способ обновления:", p.FWUpdateMethod,
                    ui::Numbered({u"DFU (подключение через USB)"_s, u"XMODEM (подключение черезр RS-232)"_s}))
          .Named(u"cbUpdateMethod"),
      ui::ChoiceRow(u"Источник обновления:", p.FWUpdateSource,
                    ui::Numbered({u"Сервер обновления"_s, u"Сервер Веско Корвел-Т"_s, u"Локальная папка"_s}))
          .Named(u"cbUpdateSource"),
      ui::CheckRow(u"Автоматич. перерегистрировать ККТ на ФФД 1.2 при установке соотв. прошивки", bits[0])
          .Named(u"chkFFDChangeEnabled"),
      ui::CheckRow(u"Уст. признак \"маркированные товары\" (ФФД 1.2)", bits[1]).Named(u"chkMarking"),
      ui::CheckRow(u"Уст. признак \"ломбардная деятельность\" (ФФД 1.2)", bits[2]).Named(u"chkPawnShop"),
      ui::CheckRow(u"Уст. признак \"страховая деятельность\" (ФФД 1.2)", bits[3]).Named(u"chkAssurance"),
      UpDownRow(u"Ожидать отправки сообщений в ОФД: ", IntProperty(d, fk::FWUpdateFFDWaitInterval), 1, 32000,
                u"минут")
          .Named(u"udFFDWaitInterval"),
      ui::CheckRow(u"Печатать статус обновления", BoolProperty(d, fk::FWUpdPrintStatus))
          .Named(u"chkFWUpdPrintStatus"),
      ButtonRow(u"Открыть папку с сохр. таблицами...",
                [] {
                  const QString folder = JoinPath(GetUserKorvelPath(), u"Tables"_s);
                  if (!FolderExists(folder)) throw Error(u"Папка еще не создана"_s);
                  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                }),
      NoteRow(kNote.join(u"\r\n"_s)),
  };
  return new TfmFirmwareUpdate(rows, std::move(params), std::move(ffd), context);
}

}  // namespace tillon::driver::dialogs
