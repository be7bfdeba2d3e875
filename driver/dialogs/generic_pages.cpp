// The pages of the driver's own settings: rows bound to its properties, written back on "OK" in the
// order of the rows.
#include <QComboBox>
#include <memory>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/driver_types.h"
#include "driver/common/language.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "platform/io/prompts.h"

namespace tillon::driver::dialogs {

namespace fk = fiskora;
using ui::CheckRow;
using ui::ChoiceRow;
using ui::Numbered;

TParamPage* MakeLogPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      CheckRow(u"Вести лог", BoolProperty(d, fk::LogOn)).Named(u"LogOn"),
      ui::FileRow(u"Имя файла:", TextProperty(d, fk::ComLogFile),
                  {.filter = u"Log files (*.log);;All files (*.*)"_s}),
      UpDownRow(u"Максимальный размер файла, Мб:", IntProperty(d, fk::LogMaxFileSize), 0, 32767),
      UpDownRow(u"Максимальное количество файлов:", IntProperty(d, fk::LogMaxFileCount), 0, 32767),
  };
  // The defaults go into the driver at once, and stay there after "Отмена".
  return new RowsPage(u"Лог", rows, {}, [d](RowsPage& page) {
    d.Set(fk::LogOn, false);
    d.Set(fk::ComLogFile, GetDefaultLogFileName());
    d.Set(fk::LogMaxFileSize, 10);
    d.Set(fk::LogMaxFileCount, 10);
    page.UpdatePage();
  });
}

TParamPage* MakeLockPage(const DialogContext& context) {
  return new RowsPage(u"Блокировка", {IntegerFieldRow(u"Таймаут блокировки порта, мс:",
                                                      IntProperty(context.driver, fk::LockTimeout))});
}

TParamPage* MakeCommandRetryPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      UpDownRow(u"Масимальное количество повторов:", IntProperty(d, fk::CommandRetryCount), 1, 100)
          .Named(u"CommandRetryCount"),
      UpDownRow(u"Количество повторов чтения ответа:", IntProperty(d, fk::MaxAnswerReadCount), 1, 100)
          .Named(u"MaxAnswerReadCount"),
      CheckRow(u"Не посылать ENQ перед каждой командой", BoolProperty(d, fk::DoNotSendENQ))
          .Named(u"DoNotSendENQ"),
      UpDownRow(u"Макс. количество повторов посылки команды:", IntProperty(d, fk::MaxCommandSendCount), 1,
                100)
          .Named(u"MaxCommandSendCount"),
      NoteRow(u"(Протокол ККТ 2.0)"),
  };
  const QStringList notes = {
      u"Повтор команд работает для комад, не изменяющих состояние ФР.\r\nЭто запросы состояния, запрос параметров устройства и т.д."_s};
  // The defaults go into the controls only; "OK" writes them.
  return new RowsPage(u"Повтор команд", rows, notes, [](RowsPage& page) {
    SetControlText(page, u"MaxAnswerReadCount", u"5"_s);
    SetControlText(page, u"CommandRetryCount", u"3"_s);
    SetControlChecked(page, u"DoNotSendENQ", false);
    SetControlText(page, u"MaxCommandSendCount", u"5"_s);
  });
}

TParamPage* MakeCutPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      CheckRow(u"Проматывать чековую ленту после отрезки", BoolProperty(d, fk::FeedAfterCut))
          .Named(u"FeedAfterCut"),
      UpDownRow(u"Количество строк промотки:", IntProperty(d, fk::FeedLineCount), 1, 255)
          .EnabledBy(u"FeedAfterCut"),
      CheckRow(u"Переносить строки по ширине печати  в методе PrintString", BoolProperty(d, fk::WrapStrings)),
      UpDownRow(u"Кол-во используемых символов наименования товара (0 - использовать целиком)",
                IntProperty(d, fk::ItemNameLength), 0, 255),
  };
  const QStringList notes = {
      u"Включение опции \"Проматывать чековую ленту после отрезки\" может предотвратить наматывание ленты на валик. Эта опция актуальна для некоторых моделей, встраиваемых в терминалы."_s};
  return new RowsPage(u"Печать и отрезка", rows, notes);
}

TParamPage* MakeWaitConnectionPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      IntegerFieldRow(u"Таймаут ожидания подключения, мс:", IntProperty(d, fk::ConnectionTimeout)),
      CheckRow(u"Пытаться переподключить порт, в случае ошибки \"порт недоступен\"",
               BoolProperty(d, fk::ReconnectPort)),
      IntegerFieldRow(u"Таймаут подключения по TCP, мс:", IntProperty(d, fk::TCPConnectionTimeout)),
      IntegerFieldRow(u"Задержка при синхронизации протокола 2.0, мс (0 - нет задержки):",
                      IntProperty(d, fk::SyncTimeout)),
      IntegerFieldRow(u"Задержка после отключения, мс (Мивро)", IntProperty(d, fk::DelayOnDisconnect)),
  };
  const QStringList notes = {
      u"Таймаут ожидания подключения используется при выполнении \r\nметодов WaitConnect и WaitForPrinting. Этот параметр задает\r\nвремя ожидания возобновления связи в случае отсутствия или \r\nпотери связи с устройством."_s};
  return new RowsPage(u"Подключение", rows, notes);
}

TParamPage* MakeStatusCommandPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      ChoiceRow(u"Команда запроса состояния:", IntProperty(d, fk::StatusCommand),
                Numbered({u"Выбор драйвера"_s, u"Краткий запрос состояния, 10h"_s,
                          u"Полный запрос состояния, 11h"_s})),
      CheckRow(u"Автоматически корректировать значения датчиков в зависимости от их наличия",
               BoolProperty(d, fk::AutoSensorValues)),
  };
  const QStringList notes = {
      u"Команда запроса состояния используется при вызове метода \r\nWaitForPrinting."_s};
  return new RowsPage(u"Запрос состояния", rows, notes);
}

TParamPage* MakeSaveSettingsPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const auto page_of_button = std::make_shared<RowsPage*>(nullptr);
  // Loads the driver's parameters from the chosen root; the driver keeps its own choice until "OK".
  const auto load = [d, page_of_button] {
    RowsPage& page = **page_of_button;
    const int32_t kept = d.Get(fk::SaveSettingsType);
    try {
      page.UpdateObject();
      page.Check(d.Call(fk::ReadParams));
      page.UpdateAllPages();
    } catch (...) {
      d.Set(fk::SaveSettingsType, kept);
      throw;
    }
    d.Set(fk::SaveSettingsType, kept);
  };
  const ui::Rows rows = {
      ui::RadioRow(u"Ключ реестра для хранения настроек:",
                   {[d] { return d.Get(fk::SaveSettingsType) == 0 ? 0 : 1; },
                    [d](int value) { d.Set(fk::SaveSettingsType, value); }},
                   Numbered({u"HKEY_LOCAL_MACHINE"_s, u"HKEY_CURRENT_USER"_s})),
      ButtonRow(u"Загрузить настройки из выбранного ключа реестра", load),
  };
  auto* page = new RowsPage(u"Сохранение настроек", rows, {}, [d](RowsPage& shown) {
    d.Set(fk::SaveSettingsType, 0);
    shown.UpdatePage();
  });
  *page_of_button = page;
  return page;
}

TParamPage* MakeReportPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  return new RowsPage(u"Отчеты", {
                                     CheckRow(u"Cнимать отчет контрольной ленты перед снятием Z-отчета",
                                              BoolProperty(d, fk::PrintJournalBeforeZReport)),
                                     CheckRow(u"Автоматически открывать смену при открытии чека",
                                              BoolProperty(d, fk::AutoOpenSession)),
                                 });
}

TParamPage* MakeTranslationPage(const DialogContext& context) {
  return new RowsPage(u"Перевод сообщений",
                      {CheckRow(u"Разрешить перевод названий таблиц и полей ФР",
                                BoolProperty(context.driver, fk::TranslationEnabled))},
                      {u"Строки для замены хранятся в файлах DevMessages.*"_s});
}

TParamPage* MakeBarcodePage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      ChoiceRow(u"Режим печати линии:", IntProperty(d, fk::SwapBytesMode),
                Numbered({u"Переворачивать байты"_s, u"Не переворачивать байты"_s,
                          u"Свойство драйвера SwapBytes"_s, u"Описание модели ФР (файл Models.xml)"_s}))
          .Named(u"SwapBytesMode"),
      UpDownRow(u"Номер строки для загрузки штрихкода графикой:", IntProperty(d, fk::BarcodeFirstLine), 1,
                100)
          .Named(u"BarcodeFirstLine"),
  };
  return new RowsPage(u"Штрихкод", rows, {}, [](RowsPage& page) {
    SetControlIndex(page, u"SwapBytesMode", 3);
    SetControlText(page, u"BarcodeFirstLine", u"1"_s);
  });
}

namespace {

// "Language:" writes the language file as soon as it is chosen; "OK" and "Отмена" leave it alone.
ui::Row LanguageRow() {
  return {u"Language:"_s, [] {
            auto* list = new QComboBox;
            list->addItems({u"Russian"_s, u"English"_s});
            list->setCurrentIndex(GetLanguage() == u"EN" ? 1 : 0);
            QObject::connect(list, &QComboBox::activated, list, [](int index) {
              SetLanguage(index == 1 ? u"EN"_s : u"RU"_s);
              ui::ShowMessage(u"Information", u"Restart application to apply language changes",
                              ui::Icon::kWarning);
            });
            return ui::Editor{.widget = list, .load = [] {}, .store = [] {}};
          }};
}

}  // namespace

TParamPage* MakeLanguagePage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      ChoiceRow(u"Кодовая страница:", IntProperty(d, fk::CodePage),
                Numbered({u"Нет перекодировки"_s, u"Русская"_s, u"Армянская UNICODE"_s, u"Армянская ANSI"_s,
                          u"Казахская UNICODE"_s, u"Туркменская UNICODE"_s})),
      LanguageRow(),
  };
  return new RowsPage(u"Язык", rows, {}, [d](RowsPage& page) {
    d.Set(fk::CodePage, 0u);
    page.UpdatePage();
  });
}

TParamPage* MakeSearchPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  return new RowsPage(u"Поиск",
                      {
                          CheckRow(u"Запускать поиск сразу", BoolProperty(d, fk::AutoStartSearch)),
                          IntegerFieldRow(u"Таймаут поиска, мс:", IntProperty(d, fk::SearchTimeout)),
                      });
}

TParamPage* MakeErrorDescriptionPage(const DialogContext& context) {
  return new RowsPage(u"Описание ошибок",
                      {CheckRow(u"Запрашивать описание ошибки из ФР отдельной командой",
                                BoolProperty(context.driver, fk::RequestErrorDescription))});
}

TParamPage* MakeOFDPage(const DialogContext& context) {
  const IFiskora49& d = context.driver;
  const ui::Rows rows = {
      CheckRow(u"Передавать данные ФН на сервер ОФД средствами драйвера", BoolProperty(d, fk::OFDEnabled))
          .Named(u"OFDEnabled"),
      CheckRow(u"Всегда передавать данные средствами драйвера для моделей с поддержкой EoD",
               BoolProperty(d, fk::AutoOFDExchange)),
      IntegerFieldRow(u"Период опроса, сек.:", IntProperty(d, fk::OFDPollPeriod)).Named(u"OFDPollPeriod"),
      IntegerFieldRow(u"Таймаут ответа ОФД, мс:", IntProperty(d, fk::OFDReadTimeout))
          .Named(u"OFDReadTimeout"),
  };
  return new RowsPage(u"Тестов. передача в ОФД", rows, {}, [](RowsPage& page) {
    SetControlText(page, u"OFDPollPeriod", u"5"_s);
    SetControlText(page, u"OFDReadTimeout", u"25000"_s);
    SetControlChecked(page, u"OFDEnabled", false);
  });
}

}  // namespace tillon::driver::dialogs
