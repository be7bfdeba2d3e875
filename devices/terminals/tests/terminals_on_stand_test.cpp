// The terminal driver as the till's configuration drives it: "AddIn.Terminals" in tillhost, as a
// 1C add-in and as an automation object, against the terminal stand on a virtual cable. Each test
// has a host of its own, so the process-wide driver state starts from the test's registry.
#include <QDir>
#include <QFile>

#include "host/testing/till_host.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"
#include "stands/terminals/data_terminal.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
constexpr int kCom = 6;

QString WriteFile(const QString& name, const QByteArray& content) {
  const QString path = QDir::temp().filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
  return path;
}

QByteArray TaskFile() {
  const QByteArray field1 = QByteArray("BARCODE  N 13 00").leftJustified(68, ' ');
  const QByteArray field2 = QByteArray("QUANTITY N 05 00").leftJustified(68, ' ');
  return "###TASKFILE\r\n"
         "7" +
         QByteArray(33, '1') +
         "\r\n"
         "PREFIX    ]\r\n"
         "SUFFIX    #\r\n"
         "###FORMFILE\r\n"
         "GOODS   02 0 \r\n" +
         field1 + "\r\n" + field2 +
         "\r\n"
         "###VARIABLE\r\n"
         "VAR\r\n"
         "v\r\n"
         "###PCDFILE\r\n"
         "PCD1\r\n"
         "pcd line\r\n"
         "###TABLE\r\n"
         "1\r\n"
         "00002 01\r\n"
         "4600001\r\n"
         "4600002\r\n";
}

class TerminalsOnStand : public testing::Test {
 protected:
  void Start(const std::string& how = "attach") {
    if (how == "attach")
      host_.Attach("AddIn.Terminals", "t");
    else
      host_.New("AddIn.Terminals", "t");
  }
  // The current device on the stand's port, with a short time-out against a silent terminal.
  void Plug(const std::string& port = "НомерПорта", const std::string& timeout = "Таймаут",
            const std::string& enabled = "УстройствоВключено") {
    Set(port, kCom);
    Set(timeout, 300);
    Set(enabled, 1);
    ASSERT_EQ(Get(enabled), 1);
  }
  Json Call(const std::string& method, const std::vector<Json>& args = {}) {
    return host_.Call("t", method, args);
  }
  Json Get(const std::string& property) { return host_.Get("t", property); }
  void Set(const std::string& property, const Json& value) { host_.Set("t", property, value); }

  DataTerminal terminal_{kCom, DataTerminal::Model::kZebex};
  TillHost host_;
};

TEST_F(TerminalsOnStand, ATaskIsLoadedAndTheCollectedDataReadBackFieldByField) {
  Start();
  Plug();
  ASSERT_EQ(Call("ЗагрузитьЗадачу", {WriteFile(u"goods.tsk"_s, TaskFile()).toStdString()}), 0);
  EXPECT_EQ(Get("Результат"), 0);
  ASSERT_TRUE(terminal_.TaskComplete());
  QStringList commands;
  for (const DataTerminal::Section& section : terminal_.Task())
    commands << QString::fromLatin1(section.command);
  EXPECT_EQ(commands, (QStringList{u"CGS"_s, u"CF1"_s, u"CGV"_s, u"CGP1"_s, u"CGF"_s}));
  EXPECT_EQ(terminal_.Task()[0].records, QByteArrayList{QByteArray("TASKFILE7") + '\0'});
  EXPECT_EQ(terminal_.Task()[2].records[1], "v" + QByteArray(41, '\0'));
  EXPECT_EQ(terminal_.Prefix(), "]         ");
  EXPECT_EQ(terminal_.DecoderSettings(), QByteArray(33, '1') + '\0');
  EXPECT_EQ(terminal_.FormAt(1).name, "GOODS");
  EXPECT_EQ(terminal_.FormAt(1).table, (QByteArrayList{"4600001", "4600002"}));
  EXPECT_EQ(terminal_.Refused(), 0);

  // The operator scans two goods.
  DataTerminal::Form goods = terminal_.FormAt(1);
  goods.records = {{"4600001", "3"}, {"4600002", "12"}};
  terminal_.SetForm(1, goods);

  Set("НомерФормы", 1);
  ASSERT_EQ(Call("НачалоОтчета"), 0);
  EXPECT_EQ(Get("КолПолейВыгр"), 2);
  EXPECT_EQ(Get("ИмяФормы"), "GOODS");
  EXPECT_EQ(Call("ПолучитьЗаголовок"), "GOODS");
  std::vector<std::pair<std::string, std::string>> read;
  while (Call("ПолучитьЗапись") == 0) read.emplace_back(Get("Поле1"), Get("Поле2"));
  EXPECT_EQ(Get("Результат"), -17);
  EXPECT_EQ(Get("ОписаниеРезультата"), "Нет больше элементов отчета");
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{{"4600001", "3"}, {"4600002", "12"}}));
  EXPECT_EQ(Call("КонецОтчета"), 0);

  // With data in the terminal, a task is refused before anything is sent.
  EXPECT_EQ(Call("ЗагрузитьЗадачу", {WriteFile(u"goods.tsk"_s, TaskFile()).toStdString()}), -203);
  EXPECT_EQ(Get("ОписаниеРезультата"), "В памяти терминала присутствуют данные");
}

TEST_F(TerminalsOnStand, ACutLinkAndADamagedFrameAreFailuresNeverLoads) {
  Start();
  Plug();
  terminal_.SetForm(0, {.name = "INV", .fields = 1, .records = {{"1"}}});
  terminal_.CutLink(true);
  EXPECT_EQ(Call("ЗагрузитьЗадачу", {WriteFile(u"inv.tsk"_s, TaskFile()).toStdString()}), -1);
  EXPECT_EQ(Get("ОписаниеРезультата"), "Нет связи");
  EXPECT_TRUE(terminal_.Task().isEmpty());
  EXPECT_EQ(Call("НачалоОтчета"), -1);
  EXPECT_EQ(Call("ПолучитьЗапись"), -10);
  terminal_.CutLink(false);

  terminal_.DamageNextBlock();
  EXPECT_EQ(Call("НачалоОтчета"), -1);
  EXPECT_EQ(Get("КодОшибки"), "Нет связи");
  EXPECT_EQ(Call("ПолучитьЗапись"), -10) << "nothing of a damaged report is offered";
  ASSERT_EQ(Call("НачалоОтчета"), 0);
  ASSERT_EQ(Call("ПолучитьЗапись"), 0);
  EXPECT_EQ(Get("Поле1"), "1");
}

TEST_F(TerminalsOnStand, TheAddInListsAndTheAutomationMembers) {
  Start();
  EXPECT_EQ(Get("Версия"), "A3.0");
  EXPECT_EQ(Get("КоличествоУстройств"), 1);
  EXPECT_EQ(Get("ИмяТекущегоУстройства"), "Без названия");
  EXPECT_EQ(Get("НомерПорта"), 2);
  EXPECT_EQ(Get("СкоростьОбмена"), 7);
  EXPECT_EQ(Get("БитыДанных"), 4);
  EXPECT_EQ(Get("Таймаут"), 2000);
  EXPECT_EQ(Get("УстройствоВключено"), 0);
  EXPECT_EQ(host_.Send({{"on", "t"}, {"get", "baudrate"}}).value("ok", true), false) << "names are exact";
  Set("СкоростьОбмена", 6);
  EXPECT_EQ(Get("СкоростьОбмена"), 5);
  Set("БитыДанных", 0);
  EXPECT_EQ(Get("Результат"), -6);
  EXPECT_EQ(Call("УстановитьДату", {"12/31"}), -28);
  EXPECT_EQ(Call("УдалитьУстройство"), -8);
  EXPECT_EQ(Call("ДобавитьУстройство"), 0);
  EXPECT_EQ(Get("НомерТекущегоУстройства"), 2);
  Set("НомерТекущегоУстройства", 42);
  EXPECT_EQ(Get("Результат"), -9);
  Set("ИмяТекущегоУстройства", "");
  EXPECT_EQ(Get("ИмяТекущегоУстройства"), " ");

  // The last object to go saves the devices.
  host_.Free("t");
  const std::optional<RegistryKey> key =
      ReadRegistry(RegistryRoot::kCurrentUser, u".DEFAULT\\SOFTWARE\\KorvelT\\Drivers\\Terminals\\2.0");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Integer(u"CurrentDeviceIndex"), 1);
  ASSERT_TRUE(key->Find(u"Device1"));
  EXPECT_EQ(key->Find(u"Device1")->Integer(u"Number"), 2);
  EXPECT_EQ(key->Find(u"Device1")->Text(u"Name"), u" "_s);
  EXPECT_EQ(key->Find(u"Device0")->Text(u"Name"), u"Без названия"_s);
  EXPECT_EQ(key->Find(u"Device0")->Integer(u"Enable"), 0);
}

TEST_F(TerminalsOnStand, TheAutomationObjectReadsTheClockAndLoadsATable) {
  Start("new");
  Plug("PortNumber", "Timeout", "DeviceEnabled");
  EXPECT_EQ(Call("GetDate"), "12/31/24");
  EXPECT_EQ(Call("SetTime", {"08/15/00"}), 0);
  EXPECT_EQ(terminal_.Clock(false), "08/15/00");
  terminal_.SetForm(4, {.name = "PRICE", .fields = 2});
  Set("FormNumber", 4);
  ASSERT_EQ(Call("BeginDownLoadTable"), 0);
  for (const char* value : {"4600001", "12.50", "4600002", "7.00"}) Call("AddInTable", {value});
  EXPECT_EQ(Call("DownLoadTable"), 0);
  EXPECT_EQ(terminal_.FormAt(4).table, (QByteArrayList{"4600001", "12.50", "4600002", "7.00"}));
  EXPECT_EQ(Call("AddToTable"), -12) << "a Zebex terminal cannot append";
  EXPECT_EQ(Get("DeviceDescription"), "PDx-10");

  // A table file while a report is open would mix the report into the table.
  terminal_.SetForm(0, {.name = "INV", .fields = 1, .records = {{"1"}}});
  Set("FormNumber", 0);
  ASSERT_EQ(Call("BeginReport"), 0);
  Set("FormNumber", 4);
  const QString table = WriteFile(u"table.txt"_s, "header\r\n4600009 3.00\r\n");
  EXPECT_EQ(Call("LoadFromFile", {table.toStdString()}), -10);
  EXPECT_EQ(terminal_.FormAt(4).table.size(), 4) << "the form keeps its table";
  ASSERT_EQ(Call("EndReport"), 0);
  EXPECT_EQ(Call("LoadFromFile", {table.toStdString()}), 0);
  EXPECT_EQ(terminal_.FormAt(4).table, (QByteArrayList{"4600009", "3.00"}));
}

// Run as root, a task or table file that the configuration names in another account's exchange
// folder is read only as a regular file reached through no link of that account's: a link to root's
// task at the name, or the folder replaced by a link to root's folder, loads nothing of root's, and
// a pipe at the name is refused at once rather than waited on.
// The three loads that read a file the configuration names, with what the terminal holds once one
// has been given a file of its own.
struct NamedLoad {
  const char* method;
  const char* name;
  QByteArray content;
  std::function<bool(const DataTerminal&)> loaded;
};
std::vector<NamedLoad> NamedLoads() {
  const QByteArray field = QByteArray("BARCODE  S 13 13").leftJustified(66, ' ') + "6 ";
  return {
      {"ЗагрузитьЗадачу", "goods.tsk", TaskFile(), [](const DataTerminal& t) { return !t.Task().empty(); }},
      {"ЗагрузитьИзФайла", "goods.txt", "1\r\n4600001\r\n",
       [](const DataTerminal& t) { return !t.FormAt(4).table.isEmpty(); }},
      {"ЗагрузитьФормуИзФайла", "goods.tsf", field + "\r\n" + field + "\r\n",
       [](const DataTerminal& t) { return t.FormAt(4).fields == 2; }},
  };
}

// A file in another account's folder is read as a file of that folder's own: a link at its name to
// root's file, a pipe, a device or a huge sparse file there is refused at once and gives the terminal
// nothing, and so is a file reached through the folder made a link to root's folder. The host holds
// no more memory than a terminal's file may fill.
TEST_F(TerminalsOnStand, AFileInAnotherAccountsFolderIsReadOnlyAsAFileOfItsOwn) {
  ASSERT_TRUE(RunsAsRoot());
  Start();
  Plug();
  Set("НомерФормы", 4);
  // The file of its own comes last: the stand keeps the last task it was given.
  const auto reset = [&] { terminal_.SetForm(4, {.name = "PRICE", .fields = 1}); };
  for (const NamedLoad& load : NamedLoads()) {
    SCOPED_TRACE(load.method);
    for (const Planted what : kPlanted) {
      SCOPED_TRACE(Name(what));
      OthersFolder folder(TestPath(u"exchange"_s));
      reset();
      Plant(folder, QString::fromLatin1(load.name), what);
      Json answer;
      EXPECT_TRUE(FinishesWithin(
          20,
          [&] { answer = Call(load.method, {folder.PathOf(QString::fromLatin1(load.name)).toStdString()}); },
          [&] { folder.Unjam(); }));
      EXPECT_EQ(answer, what == Planted::kLinkToRootsFile ? -26 : -27);
      EXPECT_FALSE(load.loaded(terminal_));
      EXPECT_EQ(terminal_.FormAt(4).name, "PRICE");
      HeldFolder::Open(folder.Path()).Remove(QString::fromLatin1(load.name));  // what Damage would read
      EXPECT_EQ(folder.Damage(), "");
    }
    {
      SCOPED_TRACE("the folder linked");
      OthersFolder folder(TestPath(u"exchange"_s));
      reset();
      folder.ReplaceByLink();
      EXPECT_EQ(Call(load.method, {folder.PathOf(u"secret").toStdString()}), -26);
      EXPECT_FALSE(load.loaded(terminal_));
      EXPECT_EQ(folder.Damage(), "");
    }
    {
      OthersFolder folder(TestPath(u"exchange"_s));
      reset();
      ReplaceFile(folder.PathOf(QString::fromLatin1(load.name)), load.content);
      EXPECT_EQ(Call(load.method, {folder.PathOf(QString::fromLatin1(load.name)).toStdString()}), 0);
      EXPECT_TRUE(load.loaded(terminal_)) << "a file of the folder's own";
    }
  }
  const int64_t peak = PeakMemoryOf(host_.Process().Id());
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t(300) << 20));
}

// On a till without a display the settings form is a clear failure, and the devices stay as saved.
TEST(TerminalsWithoutADisplay, ShowPropertiesFails) {
  TillHost host({}, {.environment = {{u"QT_QPA_PLATFORM"_s, u""_s}, {u"DISPLAY"_s, u""_s}}});
  host.New("AddIn.Terminals", "t");
  host.Set("t", "PortNumber", 5);
  const Json answer = host.Send({{"on", "t"}, {"call", "ShowProperties"}});
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["error"], "Невозможно показать окно: нет доступа к дисплею");
  EXPECT_EQ(host.Get("t", "PortNumber"), 5);
}

}  // namespace
}  // namespace tillon
