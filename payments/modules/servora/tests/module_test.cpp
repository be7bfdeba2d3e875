// The module's exports as the manager calls them: the frame, the settings dialog, the end of
// shift, a payment whose answer is lost, and the resend thread.
#include <sys/stat.h>

#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <chrono>
#include <limits>
#include <mutex>

#include "host/testing/till_host.h"
#include "payments/interface/payment_module.h"
#include "payments/modules/servora/exchange.h"
#include "payments/modules/servora/store.h"
#include "payments/modules/servora/tests/servora_fixture.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/sqlite.h"
#include "platform/testing/planted.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::servora {
namespace {

// Guards log_lines, which the module's resend thread can append to while a test is reading. The
// lines are global because the log callback is a plain function pointer and cannot carry a
// fixture.
std::mutex log_mutex;
std::vector<QByteArray> log_lines;

// Copies the text at once, so nothing here depends on how long the module keeps its buffer.
void CollectLog(int32_t level, const char* text) {
  EXPECT_EQ(level, 9);
  std::lock_guard lock(log_mutex);
  log_lines.emplace_back(text);
}

// Loads the built module as a library and calls it through its exports alone. A test usually
// writes the settings and seeds the store first, then calls Start, since Init reads the settings
// and starts the resend of what is due. Windows are answered by a driver whose expectations are
// queued before the call that opens them, because that call returns only when the windows are
// closed.
class ServoraModule : public ProcessingHostTest {
 protected:
  ServoraModule() {
    {
      // The lines outlive a fixture, so those of the previous test are dropped before this one
      // starts.
      std::lock_guard lock(log_mutex);
      log_lines.clear();
    }
    // The module is copied into the test's folder because it derives the place of its settings and
    // its store from the path given to Init.
    ReplaceFile(Folder() + u"Servora.so"_s, ReadFile(BuildPath("lib/Servora.so")));
    library_ = std::make_unique<SharedLibrary>(Folder() + u"Servora.so"_s);
    get_info_ = library_->Require<TGetInfoFn>("GetInfo");
    init_ = library_->Require<TInitFn>("Init");
    done_ = library_->Require<TDoneFn>("Done");
    service_pay_ = library_->Require<TServicePayFn>("ServicePay");
    close_day_ = library_->Require<int32_t(TPayStructure7*)>("CloseDay");
    show_properties_ = library_->Require<TShowPropertiesFn>("ShowProperties");
    set_log_ = library_->Require<TSetLogFn>("SetLog");
  }
  ~ServoraModule() override {
    // Several tests have already called Done by now, and one never called Init between its last
    // Done and this point, so Done must succeed when repeated.
    EXPECT_EQ(done_(), 1);
    // Comes after Done, so that the lines of the shutdown are still collected, and before the
    // library is unloaded with the fixture's members.
    set_log_(nullptr);
  }

  void Start() {
    // The log is set before Init so that the first lines of the resend thread are not missed.
    // SetLog works on a module that is not initialized.
    set_log_(&CollectLog);
    ASSERT_EQ(init_(ToAnsi(Folder() + u"Servora.so"_s).constData(), nullptr), 1);
  }
  static std::vector<QByteArray> Log() {
    // Returns a copy made under the lock, so callers can search it while the module goes on
    // logging.
    std::lock_guard lock(log_mutex);
    return log_lines;
  }
  static bool Logged(QStringView text) {
    const std::vector<QByteArray> lines = Log();
    // Compares whole lines in the ANSI encoding the module logs in; a part of a line does not
    // match.
    return std::find(lines.begin(), lines.end(), ToAnsi(text)) != lines.end();
  }
  static qsizetype Count(QStringView text) {
    // The log is not cleared between two starts within a test, so a count tells a new line from an
    // earlier equal one.
    const std::vector<QByteArray> lines = Log();
    return std::count(lines.begin(), lines.end(), ToAnsi(text));
  }

  // Stored transactions that the host has verified, in the states given.
  std::vector<QByteArray> Seed(const std::vector<int32_t>& states) {
    // Opens the module's own store file from the test. The callers do this before Start, so that
    // the module finds the rows when it begins.
    CPayTransaction store;
    EXPECT_EQ(store.Open(ModuleDataFolder(Folder()) + u"/"_s), 0);
    CClientExchange exchange("4");
    EXPECT_EQ(exchange.Connect(HostSettings().HttpStrConnect), 0);
    exchange.SetCredentials(kLogin, kPassword);
    std::vector<QByteArray> ids;
    for (size_t i = 0; i < states.size(); ++i) {
      const int32_t number = static_cast<int32_t>(i) + 1;
      // The accounts differ by the row's number: row 1 gets 9030000001, row 2 gets 9030000002.
      const QByteArray id = store.NextTransId(),
                       account = "90300000" + QByteArray::number(number).rightJustified(2, '0');
      QByteArray info;
      // The host must have checked the payment, or a later resend of it would fail for a reason
      // the test does not mean.
      EXPECT_EQ(exchange.CheckPayment(id, "201", account, 10000, number, "521", info), 0);
      EXPECT_EQ(store.Add(number, id, "201", account, 10000), 0);
      StoredTransaction row;
      EXPECT_EQ(store.Load(number, row), 0);
      // A new row does not take a state from Add, so it is read back, changed and written again.
      row.State = states[i];
      EXPECT_EQ(store.Update(row), 0);
      ids.push_back(id);
    }
    return ids;
  }
  static std::vector<int32_t> States(const QString& folder, size_t count) {
    // Reads rows 1 to count through a store of its own, matching the numbers that Seed and the
    // first payments use. The folder must end with a separator.
    CPayTransaction store;
    EXPECT_EQ(store.Open(folder), 0);
    std::vector<int32_t> states;
    for (int32_t number = 1; number <= static_cast<int32_t>(count); ++number) {
      StoredTransaction row;
      EXPECT_EQ(store.Load(number, row), 0);
      states.push_back(row.State);
    }
    return states;
  }

  // Owns the code that the pointers below lead into; they are of no use once it is released.
  std::unique_ptr<SharedLibrary> library_;
  TGetInfoFn get_info_;
  TInitFn init_;
  TDoneFn done_;
  TServicePayFn service_pay_;
  int32_t (*close_day_)(TPayStructure7*);
  TShowPropertiesFn show_properties_;
  TSetLogFn set_log_;
};

TEST_F(ServoraModule, TheFrameBeforeAndAfterInit) {
  // The name is preset to show that GetInfo before Init fills in the version and leaves the name
  // alone.
  TInfo info{
      .Version = 0, .Name = "keep", .TerminalID = nullptr, .NumberOfPoint = nullptr, .AddInfo = nullptr};
  EXPECT_EQ(get_info_(&info), 1);
  EXPECT_EQ(info.Version, 7);
  EXPECT_STREQ(info.Name, "keep");
  TServicePayStructure0 record{};
  // Before Init the calls do not crash or open a window: the payment and the end of shift fail
  // with 14, and the dialog returns 0.
  EXPECT_EQ(service_pay_(0, &record), 0);
  EXPECT_EQ(record.ErrorCode, 14);
  TPayStructure7 close{};
  EXPECT_EQ(close_day_(&close), 0);
  EXPECT_EQ(close.Error, 14);
  EXPECT_EQ(show_properties_(), 0);
  EXPECT_EQ(set_log_(nullptr), 1);

  // The folder of the module's file, or the folder itself when the path ends with a separator.
  for (const QString& path : {Folder() + u"Servora.so"_s, Folder()}) {
    ASSERT_EQ(init_(ToAnsi(path).constData(), nullptr), 1);
    EXPECT_TRUE(FileExists(ModuleDataPath(Folder(), u"AlphaProcessingProperty.ini")));
    EXPECT_TRUE(FileExists(ModuleDataPath(Folder(), u"Alpha.sqlite")));
    // Removed so that the second pass has to create the file itself and cannot pass on what the
    // first left.
    RemoveFile(ModuleDataPath(Folder(), u"AlphaProcessingProperty.ini"));
  }
  EXPECT_EQ(get_info_(&info), 1);
  EXPECT_EQ(FromAnsi(info.Name), u"Альфа Процессинг");
  EXPECT_STREQ(info.TerminalID, "");
  EXPECT_STREQ(info.NumberOfPoint, "");
  const auto* capabilities = static_cast<const TAddInfo6*>(info.AddInfo);
  // One sum over the five flags: with none of them negative, zero means that all are off.
  EXPECT_EQ(capabilities->ReadCardOnCash + capabilities->MultiAuth + capabilities->ReadPhoneNumberOnCash +
                capabilities->ReadServiceProviderOnCash + capabilities->MultiCloseDay,
            0);
  EXPECT_EQ(done_(), 1);
  EXPECT_EQ(capabilities->MultiCloseDay, 0);  // still readable after Done
}

// Settings that an earlier till left beside the module open to everyone, the password in clear, are
// taken over the owner's alone.
TEST_F(ServoraModule, SettingsLeftBesideTheModuleAreTakenOverTheOwnersAlone) {
  const QString old = Folder() + u"AlphaProcessingProperty.ini"_s;
  // The file lies beside the library, not in the module's data folder, where Init has to bring it.
  WriteFile(old, "HttpLogin=till\r\nHttpPassword=clear\r\n");
  // Reading is opened to the group and to others on purpose. A copy that kept the permissions of
  // the original would fail the check below.
  ASSERT_TRUE(
      QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  Start();
  const QString copy = ModuleDataPath(Folder(), u"AlphaProcessingProperty.ini");
  EXPECT_TRUE(ReadFile(copy).contains("HttpLogin=till"));
  // Masks out the owner's bits and expects nothing to remain of the group's and the others'.
  EXPECT_EQ(QFile::permissions(copy) &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
}

TEST_F(ServoraModule, SettingsDialog) {
  ServoraSettings settings = HostSettings();
  // Written before Start, because the dialog shows what Init has read.
  WriteHostSettings(settings);
  Start();
  // A header of 304 characters on two lines, of which OK takes 99, its line break among them.
  const QString header = u"ООО \"Ромашка\"\n"_s + QString(290, u'ж');
  // The first line with its break is 14 characters, so 85 of the 290 letters remain within the 99.
  const QString taken = header.left(99);
  ui::DialogDriver user;
  // Cancel must return 0; the second opening below then works on the settings unchanged.
  user.Expect([](ui::Window& dialog) { dialog.Press(u"Cancel"); });
  EXPECT_EQ(show_properties_(), 0);
  user.Expect([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Title(), u"Настройки");
    EXPECT_EQ(dialog.Text(u"Дилер:"), u"4");
    EXPECT_EQ(dialog.Text(u"Пароль:"), QString::fromLatin1(kPassword));
    EXPECT_EQ(dialog.Text(u"Кол-во дней хранения транзакций:"), u"30");
    // Laid out as the template is: the account on the left with the connection string under its
    // label, the receipt's header on the right under its label, OK at the left end.
    const auto at = [&](const QWidget& widget) { return widget.mapTo(&dialog.Widget(), QPoint()); };
    const auto label_above = [&](QStringView caption) {
      const QWidget& edit = dialog.Find(caption);
      // The label is found through its buddy, the edit it belongs to. It counts as above when its
      // bottom edge is not below the edit's top; an edit without a label gives false.
      for (const QLabel* label : dialog.Widget().findChildren<QLabel*>()) {
        if (label->buddy() == &edit) return at(*label).y() + label->height() <= at(edit).y();
      }
      return false;
    };
    EXPECT_TRUE(label_above(u"Строка соединения:"));
    EXPECT_TRUE(label_above(u"Шапка чека:"));
    EXPECT_FALSE(label_above(u"Дилер:"));
    EXPECT_GT(at(dialog.Find(u"Шапка чека:")).x(), at(dialog.Find(u"Строка соединения:")).x() + 100);
    EXPECT_LT(at(dialog.Find(u"OK")).x(), at(dialog.Find(u"Cancel")).x());
    dialog.Type(u"Шапка чека:", header);
    // The first of four refusals. An empty number, and then one outside 32 bits, is tried in each
    // of the two number fields, and the dialog stays open after each with its text kept.
    dialog.Type(u"Кол-во дней хранения транзакций:", u"");
    dialog.Screenshot(u"servora_settings");
    dialog.Press(u"OK");  // refused
    // A number its setting cannot hold is refused and stays as typed.
    dialog.Type(u"Кол-во дней хранения транзакций:", u"99999999999");
    dialog.Press(u"OK");  // refused
    EXPECT_EQ(dialog.Text(u"Кол-во дней хранения транзакций:"), u"99999999999");
    // Leading zeros past the 19 characters that the file's reading takes are still the number.
    dialog.Type(u"Кол-во дней хранения транзакций:", u"0000000000000000000045");
    dialog.Type(u"Ширина чековой ленты:", u"");
    dialog.Press(u"OK");  // refused
    // One below the smallest 32-bit number, -2147483648, so it is the nearest value that must be
    // refused.
    dialog.Type(u"Ширина чековой ленты:", u"-2147483649");
    dialog.Press(u"OK");  // refused
    EXPECT_EQ(dialog.Text(u"Ширина чековой ленты:"), u"-2147483649");
    // The edit holds no more than OK takes.
    dialog.Type(u"Ширина чековой ленты:", QString(120, u'7'));
    EXPECT_EQ(dialog.Text(u"Ширина чековой ленты:").size(), 99);
    // Text that is no number is not refused, unlike an empty edit or a number out of range; the
    // file then holds 36.
    dialog.Type(u"Ширина чековой ленты:", u"abc");
    dialog.Press(u"OK");
  });
  // Each refusal: "Ошибка" over the text, OK alone and no icon.
  for (const char16_t* refusal : {u"Не задано кол-во дней хранения транзакций",
                                  u"Кол-во дней хранения транзакций должно быть от -2147483648 до 2147483647",
                                  u"Не задана ширина чековой ленты",
                                  u"Ширина чековой ленты должна быть от -2147483648 до 2147483647"}) {
    user.Expect([refusal](ui::Window& box) {
      EXPECT_EQ(box.Title(), u"Ошибка");
      EXPECT_EQ(box.Message(), QStringView(refusal));
      if (QStringView(refusal).startsWith(u"Кол-во дней хранения транзакций должно"))
        box.Screenshot(u"servora_settings_number_refused");
      EXPECT_FALSE(box.ShowsIcon()) << box.Message().toStdString();
      const auto* message_box = qobject_cast<QMessageBox*>(&box.Widget());
      ASSERT_NE(message_box, nullptr);
      EXPECT_EQ(message_box->buttons().size(), 1);
      box.Press(u"OK");
    });
  }
  EXPECT_EQ(show_properties_(), 1);
  const QByteArray file = ReadFile(ModuleDataPath(Folder(), u"AlphaProcessingProperty.ini"));
  // The file's lines end with a carriage return and a line feed, which also makes sure that
  // nothing follows the 45.
  EXPECT_THAT(file.toStdString(), testing::HasSubstr("CountDaysSave=45\r\n"));
  EXPECT_THAT(file.toStdString(), testing::HasSubstr("PrintWidth=36\r\n"));
  EXPECT_THAT(
      file.toStdString(),
      testing::HasSubstr(ToAnsi(u"Print=" + QString(taken).replace(u'\n', u'|') + u"\r\n").toStdString()));
  // The password is not in the file as typed, yet the dialog shows it again after the next Init,
  // so it is stored in a form that can be read back.
  EXPECT_FALSE(file.contains(kPassword));

  // The header comes back as it was taken, with its line break, after the next Init.
  ASSERT_EQ(init_(ToAnsi(Folder()).constData(), nullptr), 1);
  user.Expect([&](ui::Window& dialog) {
    EXPECT_EQ(dialog.Text(u"Шапка чека:"), taken);
    dialog.Screenshot(u"servora_settings_header_taken");
    EXPECT_EQ(dialog.Text(u"Пароль:"), QString::fromLatin1(kPassword));
    dialog.Press(u"Cancel");
  });
  EXPECT_EQ(show_properties_(), 0);
}

// Each text's edit holds no more than OK takes of it, so that what is stored is what it shows.
TEST_F(ServoraModule, TheSettingsTextEditsHoldNoMoreThanOkTakes) {
  WriteHostSettings(HostSettings());
  Start();
  // The 250 characters are longer than the largest limit. Cut at 199 they keep 150 letters and 49
  // digits, while the shorter limits fall among the letters, so a wrong limit changes the result.
  const QString typed = QString(150, u'д') + QString(100, u'7');
  const std::vector<std::pair<QString, qsizetype>> texts = {{u"Дилер:"_s, 99},
                                                            {u"Строка соединения:"_s, 199},
                                                            {u"Логин:"_s, 49},
                                                            {u"Пароль:"_s, 49},
                                                            {u"Точка:"_s, 99}};
  ui::DialogDriver user;
  user.Expect([&](ui::Window& dialog) {
    for (const auto& [field, longest] : texts) {
      dialog.Type(field, typed);
      EXPECT_EQ(dialog.Text(field), typed.left(longest)) << field.toStdString();
    }
    dialog.Press(u"OK");
  });
  EXPECT_EQ(show_properties_(), 1);
  ServoraSettings saved;
  // The file is read through the module's own reader, so the test covers the writing and the
  // reading of each text together.
  ASSERT_TRUE(LoadSettings(saved, ModuleDataPath(Folder(), u"AlphaProcessingProperty.ini")));
  EXPECT_EQ(saved.Dealer, ToAnsi(typed.left(99)));
  EXPECT_EQ(saved.HttpStrConnect, ToAnsi(typed.left(199)));
  EXPECT_EQ(saved.HttpLogin, ToAnsi(typed.left(49)));
  EXPECT_EQ(saved.HttpPassword, ToAnsi(typed.left(49)));
  EXPECT_EQ(saved.Point, ToAnsi(typed.left(99)));
}

TEST_F(ServoraModule, TheEndOfShiftReportsEveryTransactionOnceAndSaysWhenItCannot) {
  WriteHostSettings(HostSettings());
  // One paid and one refused row: the report has to contain both, not just the successful one.
  Seed({kClosed, kRefused});
  Start();
  TPayStructure7 record{};
  ASSERT_EQ(close_day_(&record), 1);
  EXPECT_TRUE(Logged(u"Закрытие смены"));
  const QStringList reports = QDir(ModuleDataFolder(Folder())).entryList({u"Report_*.txt"_s});
  ASSERT_EQ(reports.size(), 1);
  const QList<QByteArray> lines = ReadFile(JoinPath(ModuleDataFolder(Folder()), reports[0])).split('\n');
  // Two lines of report and the empty piece that split leaves after the last line break.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("1;1;201;"));
  EXPECT_TRUE(lines[1].startsWith("2;2;201;"));
  EXPECT_TRUE(lines[1].contains(";10000;4;"));

  {
    Database other(ModuleDataPath(Folder(), u"Alpha.sqlite"), Database::Mode::kExisting);
    // A row not yet reported is needed, since the two seeded ones went into the first report and a
    // second would have nothing to update.
    other.Execute(u"INSERT INTO TRANSACTIONS (Id,State,IsUnloading) VALUES (3,0,0);");
    // The abort makes the update of the new row fail while its reading still works, so the failure
    // comes in the course of the report.
    other.Execute(
        u"CREATE TRIGGER refuse BEFORE UPDATE ON TRANSACTIONS BEGIN SELECT RAISE(ABORT, 'locked'); END;");
  }
  record = {};
  // A report whose rows could not be updated would list them again next time, so the call fails as
  // a whole and its file is removed. The single file counted below is the first report.
  EXPECT_EQ(close_day_(&record), 0);
  EXPECT_NE(record.Error, 0);
  EXPECT_THAT(FromAnsi(record.ErrorMsg), HasText(u"Ошибка записи отчета смены"));
  EXPECT_EQ(QDir(ModuleDataFolder(Folder())).entryList({u"Report_*.txt"_s}).size(),
            1);  // the failed one is gone
}

// The receipt width is taken as typed, however wide, and the lines are fitted to it up to the widest
// tape, so that a verified payment gets its receipts at once rather than after minutes of widening
// by the gigabyte.
TEST_F(ServoraModule, AReceiptWidthPastTheWidestTapeIsHeldThere) {
  SetUpHost();
  // An ordinary tape, one past the limit, and the largest number the setting can hold, where any
  // arithmetic on the width would be most likely to overflow.
  for (const int32_t width : {36, 100000, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(width);
    ServoraSettings settings = HostSettings();
    settings.PrintWidth = width;
    WriteHostSettings(settings);
    Start();
    ui::DialogDriver user;
    user.Expect([](ui::Window& list) {
      list.Find<QTableWidget>(u"services").selectRow(0);
      list.Press(u"Выбрать");
    });
    user.Expect([](ui::Window& prompt) {
      prompt.Type(u"Номер телефона:", u"9031234567");
      prompt.Press(u"OK");
    });
    TServicePayStructure0 record{.Sum = 10000};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(service_pay_(0, &record), 1) << FromAnsi(record.ErrMsg);
    // Fitting the lines to two thousand million characters would take far longer than this, so the
    // time shows that the width is limited before the lines are built.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    qsizetype widest = 0;
    for (const QByteArray& line : QByteArray(record.StringForPrint).split('\n')) {
      widest = std::max(widest, line.size());
    }
    // Equality and not a bound: some line fills the whole width. For 36 the widest is 36, and for
    // the other two it is 1000.
    EXPECT_EQ(widest, std::min(width, 1000));
    // The module is closed so that the next pass starts it afresh with the new width from the
    // file.
    ASSERT_EQ(done_(), 1);
  }
}

// The cashier chooses the first service of the list and types the phone number it asks for.
void ChooseTheFirstServiceForAPhone(ui::DialogDriver& user) {
  // Queues the answers only; the windows appear later, during the ServicePay call with step 0, so
  // this has to run before it.
  user.Expect([](ui::Window& list) {
    list.Find<QTableWidget>(u"services").selectRow(0);
    list.Press(u"Выбрать");
  });
  user.Expect([](ui::Window& prompt) {
    prompt.Type(u"Номер телефона:", u"9031234567");
    prompt.Press(u"OK");
  });
}

TEST_F(ServoraModule, APaymentWhoseAnswerIsLostIsSentOnceAlsoAfterARestart) {
  SetUpHost();
  WriteHostSettings(HostSettings());
  Start();
  ui::DialogDriver user;
  ChooseTheFirstServiceForAPhone(user);
  TServicePayStructure0 record{.Sum = 10000};
  ASSERT_EQ(service_pay_(0, &record), 1) << FromAnsi(record.ErrMsg);
  // Copied because the record is overwritten before step 1, and the strings it points to belong to
  // the module.
  const QByteArray session = record.SessionID, trans_id = record.TransID;
  EXPECT_EQ(record.PhoneNumber, QByteArray("9031234567"));
  EXPECT_EQ(record.OperName, ToAnsi(u"МТС"));
  EXPECT_TRUE(Logged(u"Севрисная оплата"));

  // The host takes the payment and drops the connection before answering, so the module cannot
  // know that the money has gone.
  Steer(u"mode"_s, {{"mode", "drop"}, {"operations", {"pay"}}, {"after", true}});
  // Step 1 finds the stored payment by the session alone; the amount and the account are not given
  // again.
  record = {.SessionID = session.constData()};
  EXPECT_EQ(service_pay_(1, &record), 0);
  EXPECT_EQ(record.ErrorCode, 1015);
  EXPECT_EQ(FromAnsi(record.ErrMsg), u"Ошибочный статус операции");
  Steer(u"mode"_s, {{"mode", "normal"}});

  // The module starts again: nothing is due, and a second step 1 sends nothing.
  ASSERT_EQ(done_(), 1);
  Start();
  // The resend thread runs beside the test, so its line is waited for instead of expected at once.
  ASSERT_TRUE(Eventually([] { return Logged(u"Не отправленных транзакций нет"); }));
  record = {.SessionID = session.constData()};
  EXPECT_EQ(service_pay_(1, &record), 0);
  EXPECT_EQ(record.ErrorCode, 1015);
  ASSERT_EQ(done_(), 1);

  // And so does a whole new till process.
  {
    const QString till = Folder();
    // Registers the module as payment type 1 for the manager, makes it active, and turns the
    // manager's log up to 9 so that the search for the password below has the most to look
    // through.
    ReplaceFile(till + u"Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Платежи\r\nDll=" + till + u"Servora.so\r\n"));
    ReplaceFile(till + u"Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
    ReplaceFile(
        till + u"Tendora_Settings.ini"_s,
        ToAnsi(u"[LOG]\r\nenabled=1\r\nlevel=9\r\nmethodcall=1\r\nfilename=" + till + u"tendora.log\r\n"));
    // The new process has none of this one's memory, so only the stored row can stop the payment.
    // It is given the same authorities' file, without which it could not reach the host at all.
    TillHost host({}, {.environment = {{u"TILLON_CA_FILE"_s, certificates_.ca_file}}});
    host.New("Tendora.Trovin", "pos");
    ASSERT_EQ(host.Call("pos", "Init", {till.toStdString()}), 1);
    host.Set("pos", "PayType", 1);
    host.Set("pos", "ServiceSessionID", session.toStdString());
    EXPECT_EQ(host.Call("pos", "ServicePay", {1}), 0);
    EXPECT_EQ(host.Get("pos", "LastError"), 1015);
    EXPECT_EQ(host.Call("pos", "Done"), 1);
    EXPECT_EQ(host.Finish(), 0);
  }
  // Four tries at step 1, before and after a restart and in another process, came to one payment
  // at the host.
  EXPECT_EQ(State()["paid"][trans_id.toStdString()].size(), 1u);
  EXPECT_EQ(States(ModuleDataFolder(Folder()) + u"/"_s, 1), std::vector<int32_t>{kRefused});
  CPayTransaction store;
  ASSERT_EQ(store.Open(ModuleDataFolder(Folder()) + u"/"_s), 0);
  // Number 1 is still the only one used, so the repeated steps added no rows of their own.
  EXPECT_EQ(store.NextNumber(), 2);
  Start();

  // Neither the module's log nor the manager's at its fullest, nor any file the till wrote, holds
  // the host's password, alone or as the request's header carries it.
  const QByteArray header = (QByteArray(kLogin) + ':' + kPassword).toBase64();
  for (const QByteArray& line : Log()) {
    EXPECT_FALSE(line.contains(kPassword) || line.contains(header)) << line.constData();
  }
  // Shows that the manager did log the call, so finding no password there is not due to an empty
  // log.
  EXPECT_THAT(ReadFile(Folder() + u"tendora.log"_s).toStdString(), testing::HasSubstr("SERVICEPAY("));
  EXPECT_THAT(FindPlanted(TestPath(), {QString::fromLatin1(kPassword), QString::fromLatin1(header)}),
              testing::IsEmpty());
}

// An authorities' file that another account turned into a pipe between the choice of the service
// and the payment: the payment fails at once, as one never sent, and no later start sends it.
TEST_F(ServoraModule, APaymentWhoseAuthoritiesFileBecameAPipeFailsAtOnceAndIsNeverSent) {
  SetUpHost();
  WriteHostSettings(HostSettings());
  Start();
  ui::DialogDriver user;
  ChooseTheFirstServiceForAPhone(user);
  TServicePayStructure0 record{.Sum = 10000};
  ASSERT_EQ(service_pay_(0, &record), 1) << FromAnsi(record.ErrMsg);
  const QByteArray session = record.SessionID, trans_id = record.TransID;

  const QByteArray pipe = QFile::encodeName(TestPath(u"authorities.pipe"_s));
  // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
  // Code that simply opened the file would hang the till.
  ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
  qputenv("TILLON_CA_FILE", pipe);
  record = {.SessionID = session.constData()};
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(service_pay_(1, &record), 0);
  // Far longer than a refusal needs, yet short enough to tell it from waiting on the pipe.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << "the pipe was waited on";
  EXPECT_NE(record.ErrorCode, 0);
  // Asks for the number of entries under the key, as a payment that was not sent has none at all.
  EXPECT_EQ(State()["paid"].count(trans_id.toStdString()), 0u);

  // The proper file is put back before the restart. With the pipe still in place nothing could be
  // sent anyway, and the last check would prove nothing.
  qputenv("TILLON_CA_FILE", certificates_.ca_file.toLocal8Bit());
  ASSERT_EQ(done_(), 1);
  // The first start has already logged one of these endings, so the test remembers how many there
  // were and waits for one more. Either line will do: both mean that the thread has finished.
  const qsizetype ended =
      Count(u"Не отправленных транзакций нет") + Count(u"Завершение потока отправки транзакций");
  Start();
  ASSERT_TRUE(Eventually([&] {
    return Count(u"Не отправленных транзакций нет") + Count(u"Завершение потока отправки транзакций") > ended;
  }));
  ASSERT_EQ(done_(), 1);
  EXPECT_EQ(State()["paid"].count(trans_id.toStdString()), 0u) << "a payment told as failed was sent later";
}

TEST_F(ServoraModule, NoResendThreadAfterAFailedConnectionUntilAStepConnects) {
  ServoraSettings settings = HostSettings();
  // Nothing listens on port 1, so the connection is refused. Seed still uses the real host's
  // address and is not affected.
  settings.HttpStrConnect = "https://127.0.0.1:1";
  WriteHostSettings(settings);
  Seed({kPaymentToResend});
  Start();
  ASSERT_TRUE(Eventually([] { return Logged(u"Ошибка установки соединения с сервером"); }));
  TServicePayStructure0 record{};
  EXPECT_EQ(service_pay_(2, &record), 0);
  EXPECT_EQ(record.ErrorCode, 101);
  // The failed step did not start the thread again; the one start counted is that of Init.
  EXPECT_EQ(Count(u"Запуск потока отправки транзакций"), 1);

  WriteHostSettings(HostSettings());
  // Init reads the good address while the module is still loaded and has not been closed.
  ASSERT_EQ(init_(ToAnsi(Folder()).constData(), nullptr), 1);
  record = {};
  EXPECT_EQ(service_pay_(2, &record), 1);  // connects, and lets the thread run again
  ASSERT_TRUE(Eventually([] { return Logged(u"Завершение потока отправки транзакций"); }));
  // The row that was due at the beginning is closed, so the thread has sent it once the connection
  // was there.
  EXPECT_EQ(States(ModuleDataFolder(Folder()) + u"/"_s, 1), std::vector<int32_t>{kClosed});
}

}  // namespace
}  // namespace tillon::servora
