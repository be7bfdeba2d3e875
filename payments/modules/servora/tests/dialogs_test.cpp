// Service payments as the cashier makes them: through the payment manager in this process, the
// module's real dialogs answered by the DialogDriver, against the processing-host stand.
#include <QDir>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include "payments/modules/servora/tests/servora_fixture.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/variant.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::servora {
namespace {

using ui::Window;

// Serves both kinds of list the dialogs use: a table gets the whole row selected, while a plain
// list gets its current entry set. The cast yields null for anything but a table, and the second
// lookup then asks for a QListWidget by the same name. Rows count from 0.
void Select(Window& window, QStringView list, int row) {
  if (auto* table = qobject_cast<QTableWidget*>(&window.Find(list))) {
    table->selectRow(row);
  } else {
    auto& entries = window.Find<QListWidget>(list);
    entries.setCurrentRow(row);
  }
}

// Runs a payment the way the till does, with the manager loading the module from a folder built
// for the test. A test queues the user's answers first, in the order the dialogs will open, and
// only then calls Step, because the dialogs come up inside that call. The members exist before the
// constructor's body calls Init and outlive the destructor's body, so Done still has the manager,
// the clock and the driver.
class ServoraThroughManager : public ProcessingHostTest {
 protected:
  // The library, the manager's ini files and the module's settings must all be in the folder
  // before Init is called on it. Texts with Cyrillic or a path go through ToAnsi, since these
  // files hold code page bytes, not UTF-16.
  ServoraThroughManager() {
    SetUpHost();
    MakeFolders(Folder());
    ReplaceFile(Folder() + u"Servora.so"_s, ReadFile(BuildPath("lib/Servora.so")));
    ReplaceFile(Folder() + u"Tendora.ini"_s,
                ToAnsi(u"[1]\r\nname=Платежи\r\nDll=" + Folder() + u"Servora.so\r\n"));
    ReplaceFile(Folder() + u"Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
    ReplaceFile(Folder() + u"Tendora_Settings.ini"_s,
                ToAnsi(u"[LOG]\r\nenabled=1\r\nlevel=9\r\nmethodcall=1\r\nfilename=" + Folder() +
                       u"tendora.log\r\n"));
    ServoraSettings settings = HostSettings();
    settings.Print = Ansi(u"ООО \"Ромашка\"");
    WriteHostSettings(settings);
    EXPECT_EQ(pos_.Call(u"Init", Folder()).ToInt(), 1);
    pos_.Set(u"PayType", 1);
  }
  // Applies to every test of the fixture: after a clean Done the stand must have rejected no
  // request. A failure prints the rejected ones.
  ~ServoraThroughManager() override {
    EXPECT_EQ(pos_.Call(u"Done").ToInt(), 1);
    EXPECT_EQ(State()["rejected"], Json::array()) << State()["rejected"].dump(1);
  }

  // Runs one step of ServicePay; 1 is success and 0 failure, with the reason in LastError. The
  // amount, in kopecks, is set for step 0 only, so a later step leaves the property as step 0 left
  // it, commission included.
  int32_t Step(int32_t step, int32_t amount = 0) {
    if (step == 0) pos_.Set(u"Amount", amount);
    return pos_.Call(u"ServicePay", step).ToInt();
  }
  QString Get(QStringView name) { return pos_.Get(name).ToText(); }
  int32_t Error() { return pos_.Get(u"LastError").ToInt(); }

  // The service list opens first in every payment.
  void ChooseService(int row, const QString& screenshot = {}) {
    // The handler runs later, inside Step, when this method has long returned; it therefore
    // captures its arguments by copy.
    user_.Expect([=](Window& list) {
      EXPECT_EQ(list.Title(), u"Выберите оплату:");
      if (!screenshot.isEmpty()) {
        list.Screenshot(screenshot);
        // The designed widths, whatever the font.
        const auto& table = list.Find<QTableWidget>(u"services");
        EXPECT_TRUE(table.showGrid()) << "a report with grid lines";
        const QHeaderView& header = *table.horizontalHeader();
        const int designed[] = {46, 75, 46, 80, 75, 200, 70};
        // Leaves only this handler when it fails, and so keeps the loop below from reading past
        // the seven designed widths.
        ASSERT_EQ(header.count(), 7);
        for (int column = 0; column < header.count(); ++column) {
          const QString title = header.model()->headerData(column, Qt::Horizontal).toString();
          EXPECT_EQ(header.sectionSize(column), designed[column]) << title.toStdString();
        }
      }
      // A negative row stands for the credit button, which is pressed without selecting a service.
      if (row < 0) return list.Press(u"Оплата кредита");
      Select(list, u"services", row);
      list.Press(u"Выбрать");
    });
  }
  void CancelServices() {
    user_.Expect([](Window& list) { list.Press(u"Отмена"); });
  }
  void Answer(QStringView label, QStringView value, const QString& screenshot = {}) {
    // A QStringView does not own its text, and callers pass temporaries such as
    // QString::fromLatin1(kClientPhone). Both views are turned into QStrings here so that the text
    // is still there when the prompt opens.
    user_.Expect([=, label = label.toString(), value = value.toString()](Window& prompt) {
      if (!screenshot.isEmpty()) prompt.Screenshot(screenshot);
      EXPECT_EQ(prompt.ShownCaption().trimmed(), u"") << "the prompt has no caption";
      prompt.Type(label, value);
      prompt.Press(u"OK");
    });
  }
  void Cancel() {
    // The prompts and forms have a button "Cancel"; the service and template lists have "Отмена"
    // and need CancelServices or CancelTemplates.
    user_.Expect([](Window& dialog) { dialog.Press(u"Cancel"); });
  }
  void ChooseTemplate(int row) {
    // As in ChooseService, a negative row presses the button instead: here it starts a new
    // template.
    user_.Expect([=](Window& list) {
      if (row < 0) return list.Press(u"Добавить новый");
      Select(list, u"templates", row);
      list.Press(u"Выбрать");
    });
  }
  void CancelTemplates() {
    user_.Expect([](Window& list) { list.Press(u"Отмена"); });
  }

  ManualClock clock_;  // the step's pause passes at once
  Variant pos_{CreateObject(u"Tendora.Trovin")};
  ui::DialogDriver user_;
};

TEST_F(ServoraThroughManager, AServicePaymentInTwoSteps) {
  user_.ExpectWaitWindow([](Window& wait) {
    EXPECT_EQ(wait.Message(), u"Пожалуйста, подождите...");
    // Its template's Times New Roman, as the system's metric match of it, a serif.
    const QFont font = wait.Find<QLabel>(u"text").font();
    // font() gives the family that was asked for, QFontInfo the one the system really found for
    // it, so the two checks can name different families.
    EXPECT_EQ(font.family(), u"Times New Roman");
    EXPECT_THAT(QFontInfo(font).family().toStdString(), testing::HasSubstr("Serif"));
    // Its template's 205 x 42 dialog units of that font, with no title bar.
    EXPECT_TRUE(wait.Widget().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(wait.Title(), QString());
    const QFontMetrics metrics(font);
    // A horizontal dialog unit is a quarter of the font's average letter width, a vertical one an
    // eighth of its height. The average is taken over 52 letters and rounded: an advance of 364
    // gives (14 + 1) / 2 = 7. Then 205 units make (1435 + 2) / 4 = 359 pixels; the added 2 and 4
    // round to the nearest.
    const int across =
        (metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s) / 26 + 1) / 2;
    EXPECT_EQ(wait.Widget().size(), QSize((205 * across + 2) / 4, (42 * metrics.height() + 4) / 8));
    EXPECT_THAT(wait.CutTexts(), testing::IsEmpty());
    wait.Screenshot(u"servora_wait");
    wait.LeaveOpen();
  });
  ChooseService(0, u"servora_services"_s);
  Answer(u"Номер телефона:", u"9031234567", u"servora_value"_s);
  ASSERT_EQ(Step(0, 10000), 1) << Get(u"LastErrorMsg");
  // The commission is added to the amount asked for: 10000 + 1000 = 11000 kopecks, which the host
  // sees as "110.00".
  EXPECT_EQ(pos_.Get(u"Amount").ToInt(), 11000);
  EXPECT_EQ(pos_.Get(u"ServiceComission").ToInt(), 1000);
  EXPECT_EQ(Get(u"ServiceSessionID"), u"1");
  EXPECT_EQ(Get(u"ServicePhoneNumber"), u"9031234567");
  EXPECT_EQ(Get(u"ProviderCode"), u"201");
  EXPECT_EQ(Get(u"Provider"), u"МТС");
  EXPECT_THAT(Get(u"StringForPrint"), HasText(u"Коммисия:                      10.00"));
  EXPECT_THAT(Get(u"StringForPrint"), HasText(u"(подпись клиента)"));
  EXPECT_TRUE(Get(u"StringForBuy").startsWith(u"ООО \"Ромашка\"\n"));
  const QString trans_id = Get(u"ServiceTransID");
  EXPECT_EQ(State()["checked"][trans_id.toStdString()]["amount"], "110.00");

  ASSERT_EQ(Step(1), 1) << Get(u"LastErrorMsg");
  const Json paid = State()["paid"][trans_id.toStdString()];
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0]["check"], "1");
  EXPECT_EQ(paid[0]["amount"], "110.00");
  // Step 1 for a transaction that is not there fails with the error.
  pos_.Set(u"ServiceSessionID", u"77"_s);
  // The session number selects the stored transaction, so an unknown one must fail before anything
  // is paid.
  EXPECT_EQ(Step(1), 0);
  EXPECT_EQ(Error(), 1100);
  EXPECT_EQ(Get(u"LastErrorMsg"), u"Транзакция не найдена");

  // The end of shift reports the payment once.
  ASSERT_EQ(pos_.Call(u"CloseDay").ToInt(), 1) << Get(u"LastErrorMsg");
  ASSERT_EQ(pos_.Call(u"CloseDay").ToInt(), 1);
  // Both closes may fall in one second; the second report then gets the suffix "_2". Since '.'
  // sorts before '_', the list sorted by name still has the earlier report first.
  const QStringList reports =
      QDir(ModuleDataFolder(Folder())).entryList({u"Report_*.txt"_s}, QDir::Files, QDir::Name);
  ASSERT_EQ(reports.size(), 2);
  // The fields are the number, the host identifier, service, payer text, account, amount with
  // commission, state and date. State 2 is kClosed, which shows that step 1 was recorded in the
  // store.
  EXPECT_EQ(FromAnsi(ReadFile(JoinPath(ModuleDataFolder(Folder()), reports[0]))),
            u"1;" + trans_id + u";201;Система;9031234567;11000;2;2024-03-05 07:00:00\r\n");
  // The first close marked the row as reported, so the second finds none and still writes a file,
  // an empty one.
  EXPECT_EQ(ReadFile(JoinPath(ModuleDataFolder(Folder()), reports[1])), "");
}

TEST_F(ServoraThroughManager, CreditRepaymentsByAStoredAndByANewTemplate) {
  ChooseService(-1);
  Answer(u"Номер телефона:", QString::fromLatin1(kClientPhone));
  // The refusal message opens while this handler is still inside its first Press. It is therefore
  // queued after the list, and the list stays open for the second attempt.
  user_.Expect([](Window& list) {
    EXPECT_EQ(list.Title(), u"Dialog");
    EXPECT_EQ(list.Text(u"payer"), u"Плательщик: Иванов Иван Иванович");
    list.Screenshot(u"servora_templates");
    list.Press(u"Выбрать");  // nothing chosen yet: refused
    Select(list, u"templates", 0);
    list.Press(u"Выбрать");
  });
  user_.ExpectPlainMessage(u"Не выбран шаблон");
  ASSERT_EQ(Step(0, 150000), 1) << Get(u"LastErrorMsg");
  // No commission on this service: the amount stays as entered.
  EXPECT_EQ(pos_.Get(u"Amount").ToInt(), 150000);
  EXPECT_EQ(Get(u"ProviderCode"), u"646");
  const QString session = Get(u"ServiceSessionID");
  // Label and value fill a line of 36 characters. The label "Номер чека:" takes 11, so a session
  // number of one digit is preceded by 24 spaces.
  EXPECT_THAT(Get(u"StringForBuy"),
              HasText(u"Номер чека:" + QString(36 - 11 - session.size(), u' ') + session));
  EXPECT_THAT(Get(u"StringForPrint"), HasText(u"БИК:                       044525225"));
  ASSERT_EQ(Step(1), 1) << Get(u"LastErrorMsg");
  EXPECT_EQ(State()["paid"][Get(u"ServiceTransID").toStdString()][0]["acc"], "123");

  // A payer the host does not know: registered, then a template made for the bank.
  ChooseService(-1);
  Answer(u"Номер телефона:", u"9995554433");
  user_.ExpectMessage(u"Зарегистрировать нового плательщика в системе?", u"Да");
  user_.Expect([](Window& form) {
    EXPECT_EQ(form.Title(), u"Регистрация клиента");
    form.Type(u"Номер телефона:", u"999555443");
    form.Press(u"OK");  // refused: nine digits
    // The phone is typed again in full, replacing the nine digits. The issue date "1.2.200" has
    // seven characters, so this round passes the phone check and stops at the date.
    const std::pair<const char16_t*, const char16_t*> fields[] = {
        {u"Номер телефона:", u"9995554433"},
        {u"Фамилия:", u"Петров"},
        {u"Имя:", u"Пётр"},
        {u"Отчество:", u"Петрович"},
        {u"Тип документа:", u"01"},
        {u"Серия документа:", u"4510"},
        {u"Номер документа:", u"123456"},
        {u"Кем выдан документ:", u"ОВД"},
        {u"Дата выдачи документа(ДДММГГГГ):", u"1.2.200"},
        {u"Дата рождения(ДДММГГГГ):", u"03041980"},
        {u"Место рождения:", u"Москва"},
        {u"Гражданство:", u"RU"}};
    for (const auto& [label, value] : fields) form.Type(label, value);
    form.Screenshot(u"servora_registration");
    form.Press(u"OK");  // refused: the issue date is not eight characters
    form.Type(u"Дата выдачи документа(ДДММГГГГ):", u"01022000");
    form.Press(u"OK");
  });
  // One message for each refused OK, in the order of the refusals; the third OK goes through.
  user_.ExpectPlainMessage(u"Введите номер телефона");
  user_.ExpectPlainMessage(u"Введите дату выдачи документа");
  ChooseTemplate(-1);
  Answer(u"Введите БИК банка:", QString::fromLatin1(kBik));
  user_.Expect([](Window& form) {
    EXPECT_EQ(form.Text(u"bik"), u"БИК: 044525225");
    EXPECT_EQ(form.Text(u"bank"), u"Банк: Банк Х");
    form.Type(u"Номер договора:", u"40817");
    form.Screenshot(u"servora_template_params");
    form.Press(u"OK");  // refused: the second value is missing
    form.Type(u"Счёт:", u"42301");
    form.Press(u"OK");
  });
  user_.ExpectPlainMessage(u"Введите значение");
  ASSERT_EQ(Step(0, 70000), 1) << Get(u"LastErrorMsg");
  EXPECT_THAT(Get(u"StringForPrint"), HasText(u"ФИО:            Петров Пётр Петрович"));
  ASSERT_EQ(Step(1), 1) << Get(u"LastErrorMsg");
  const Json state = State();
  EXPECT_EQ(state["clients"]["9995554433"]["registration"]["dd"], "01022000");
  // Neither the stored template's "123" nor a value typed into the form: the payment went by the
  // new template's own account.
  EXPECT_EQ(state["paid"][Get(u"ServiceTransID").toStdString()][0]["acc"], "9001");
}

// Cancelling a prompt or form leads back to a list, and cancelling the template list leads back to
// the services. Only a cancel in the service list ends the step, so each case closes with
// CancelServices.
TEST_F(ServoraThroughManager, CancelAtEachDialogEndsInTheServiceList) {
  const std::vector<std::function<void()>> cases = {
      [&] { CancelServices(); },
      [&] {
        ChooseService(0);
        Cancel();
        CancelServices();
      },
      [&] {
        ChooseService(-1);
        Answer(u"Номер телефона:", QString::fromLatin1(kClientPhone));
        CancelTemplates();
        CancelServices();
      },
      [&] {
        ChooseService(-1);
        Answer(u"Номер телефона:", u"9995554433");
        user_.ExpectMessage(u"Зарегистрировать", u"Да");
        Cancel();  // the registration: the template list opens all the same
        CancelTemplates();
        CancelServices();
      },
      [&] {
        ChooseService(-1);
        Answer(u"Номер телефона:", QString::fromLatin1(kClientPhone));
        ChooseTemplate(-1);
        Cancel();  // the BIK
        ChooseTemplate(-1);
        Answer(u"Введите БИК банка:", QString::fromLatin1(kBik));
        Cancel();  // the template's parameters
        CancelTemplates();
        CancelServices();
      },
  };
  // The cases share one manager, so each also shows that a cancelled step leaves the next one able
  // to start.
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i]();
    EXPECT_EQ(Step(0, 10000), 0) << i;
    EXPECT_EQ(Error(), 1200) << i;
    EXPECT_EQ(Get(u"LastErrorMsg"), u"Операция отменена") << i;
  }
  // Looking up payers and templates may have reached the host, but no cancelled payment may have
  // got as far as its check request.
  for (const std::string& operation : Operations()) EXPECT_NE(operation, "check");
  EXPECT_EQ(State()["rejected"], Json::array());
}

TEST_F(ServoraThroughManager, NoDialogShowsWhenTheHostCannotBeReached) {
  ServoraSettings settings = HostSettings();
  settings.HttpStrConnect = "https://127.0.0.1:1";
  WriteHostSettings(settings);
  // The changed address takes effect through a new Init, so the module is shut down and started
  // again, and PayType is set anew.
  ASSERT_EQ(pos_.Call(u"Done").ToInt(), 1);
  ASSERT_EQ(pos_.Call(u"Init", Folder()).ToInt(), 1);
  pos_.Set(u"PayType", 1);
  // No answer is queued with the driver: the step has to fail on the connection before it opens
  // its first dialog.
  EXPECT_EQ(Step(0, 10000), 0);
  EXPECT_EQ(Error(), 101);
  EXPECT_EQ(Get(u"LastErrorMsg"), u"Ошибка установки http-соединения");
  EXPECT_EQ(Step(2), 0);
  EXPECT_EQ(Error(), 101);
}

}  // namespace
}  // namespace tillon::servora
