// The component through the real tillhost, as a client program drives it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cashier/frame/method_table.h"
#include "host/testing/till_host.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// The example shop as a file information base in the test's folder.
QString ShopFile(const QString& base, const std::string& launch_parameter,
                 const std::string& version = "5.1.7.19") {
  // Starts from the example shop and replaces only what the tests vary. The base folder matters
  // most: the component keeps its marker files there. The default version is the component's own,
  // and any other makes the attach fail. The file is always shop.json in the test's folder, so a
  // second call overwrites the first.
  nlohmann::ordered_json shop =
      nlohmann::ordered_json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["metadata"] = {{"name", "Тиллон5"}, {"version", version}};
  shop["connection_string"] = "File=\"" + base.toStdString() + "\";";
  shop["launch_parameter"] = launch_parameter;
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  MakeFolders(base);
  return file;
}

// Asks from a separate process: flock -n gives up at once with a nonzero code when another process
// holds the lock. It also creates a missing file, so a test that cares whether the file exists
// must ask that first.
bool Locked(const QString& path) { return RunProcess(u"flock"_s, {u"-n"_s, path, u"true"_s}).exit_code != 0; }

TEST(TallixInTillhost, FindsEveryMethodAndPropertyByBothNames) {
  const QString base = TestPath(u"base"_s);
  // The number in PosNumber names the marker files: 3 gives 3.xfn while the component runs and
  // 3.zfn after it ends. Here it follows "/C"; other tests give it bare.
  TillHost host({u"--shop"_s, ShopFile(base, "/C PosNumber=\"3\"")});
  host.Attach("AddIn.Tallix", "till");
  EXPECT_TRUE(Locked(base + u"/3.xfn"));

  for (const tallix::PropertyRow& row : tallix::PropertyRows()) {
    // The upper-case Russian name shows that letter case does not matter in the lookup.
    for (const QString& name : {row.russian.toString().toUpper(), row.english.toString()}) {
      EXPECT_EQ(host.Send({{"on", "till"}, {"get", name.toStdString()}})["ok"], true) << name;
    }
  }
  // A call by either name reaches the method: it runs, or fails for want of its module or of what
  // it asks of the shop, but its name is never unknown.
  for (const tallix::MethodRow& row : tallix::MethodRows()) {
    // Rows without an English name answer to the transliterated Russian one.
    const QString english =
        row.english.isEmpty() ? tallix::TransliteratedName(row.russian) : row.english.toString();
    for (const QString& name : {row.russian.toString().toUpper(), english}) {
      const TillHost::Json answer = host.Send({{"on", "till"}, {"call", name.toStdString()}});
      // An answer without "hresult", as from a call that succeeded, reads as an empty string and
      // passes both checks.
      EXPECT_NE(answer.value("hresult", ""), "0x80020006") << name;
      EXPECT_NE(answer.value("hresult", ""), "0x80020003") << name;
    }
  }
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_FALSE(FileExists(base + u"/3.xfn"));
  // The byte order mark is a literal of its own because a hex escape takes in every hex digit
  // after it, and the E of EXIT is one.
  EXPECT_EQ(ReadFile(base + u"/3.zfn"),
            "\xEF\xBB\xBF"
            "EXIT\r\n");
}

TEST(TallixInTillhost, WritesTransactionsAcrossMidnightIntoTwoJournals) {
  const QString base = TestPath(u"base"_s);
  const QString journal = TestPath(u"journal"_s);
  const QString shop_file = ShopFile(base, "");
  // The settings are added to the file before the host starts, since the host is given the shop
  // only by this path.
  nlohmann::ordered_json shop = nlohmann::ordered_json::parse(ReadFile(shop_file).toStdString());
  shop["settings"]["ИспользоватьАрхивациюТранзакций"] = 1;
  shop["settings"]["КаталогАрхивацииТранзакций"] = journal.toStdString();
  ReplaceFile(shop_file, QByteArray::fromStdString(shop.dump()));

  TillHost host({u"--shop"_s, shop_file});
  host.Attach("AddIn.Tallix", "till");
  for (const char* moment : {"2024-03-05T23:59:59", "2024-03-06T00:00:01"}) {
    // The constructor takes a list of keys and then a value for each: nine keys, nine values.
    // Quantity and sum are inserted afterwards.
    host.Send({{"on", "1c"},
               {"call", "NewObject"},
               {"args",
                {"Структура",
                 "код,дататранзакции,типтранзакции,номерпос,номерчека,кодкассира,кодтовара,секция,цена",
                 1,
                 {{"date", moment}},
                 11,
                 3,
                 125,
                 7,
                 "12;34",
                 1,
                 {{"currency", "99.90"}}}},
               {"as", "transaction"}});
    host.Call("transaction", "Вставить", {"количество", 2});
    host.Call("transaction", "Вставить", {"сумма", {{"currency", "199.80"}}});
    host.Call("till", "добавитьтранзакциювжурнал", {{{"object", "transaction"}}});
  }
  EXPECT_EQ(host.Finish(), 0);
  EXPECT_EQ(ReadFile(journal + u"/20240305.log"),
            "1;05.03.24;23:59:59;11;3;125;7;12\\u003B34;1;99.90;2.000;199.80;\r\n");
  EXPECT_EQ(ReadFile(journal + u"/20240306.log"),
            "1;06.03.24;00:00:01;11;3;125;7;12\\u003B34;1;99.90;2.000;199.80;\r\n");
  EXPECT_EQ(QDir(journal).entryList(QDir::Files).size(), 2);
}

TEST(TallixInTillhost, WritesTheWordThatTheConfigurationAsksForAtTheEnd) {
  // Shutdown is asked first: with both settings on, the word is SHUTDOWN. RESTART needs shutdown
  // off, and EXIT is left when both are off.
  const std::tuple<bool, bool, QByteArray> cases[] = {
      {true, true, "SHUTDOWN"}, {false, true, "RESTART"}, {false, false, "EXIT"}};
  for (const auto& [shutdown, restart, word] : cases) {
    const QString base = TestPath(u"base"_s);
    const QString shop_file = ShopFile(base, "PosNumber=\"5\"");
    nlohmann::ordered_json shop = nlohmann::ordered_json::parse(ReadFile(shop_file).toStdString());
    shop["settings"]["ВыключатьКомпьютер"] = shutdown;
    shop["settings"]["ПерезапуститьПО"] = restart;
    ReplaceFile(shop_file, QByteArray::fromStdString(shop.dump()));

    TillHost host({u"--shop"_s, shop_file});
    host.Attach("AddIn.Tallix", "till");
    // Frees the component while the host still runs, so the files are checked before Finish. All
    // passes share one folder, so each word must replace the one before it and not be added to it.
    host.Call("till", "_FreeObjects");
    EXPECT_EQ(ReadFile(base + u"/5.zfn"), "\xEF\xBB\xBF" + word + "\r\n");
    EXPECT_FALSE(FileExists(base + u"/5.xfn"));
    EXPECT_EQ(host.Finish(), 0);
  }
}

TEST(TallixInTillhost, LeavesTheMarkerUnlockedWhenTheHostDies) {
  const QString base = TestPath(u"base"_s);
  TillHost host({u"--shop"_s, ShopFile(base, "PosNumber=\"4\"")});
  host.Attach("AddIn.Tallix", "till");
  EXPECT_TRUE(Locked(base + u"/4.xfn"));
  // A killed process cannot clean up, but the system drops its lock. A marker that exists unlocked
  // therefore means a broken run, while a locked one means a live component.
  host.Kill();
  EXPECT_TRUE(FileExists(base + u"/4.xfn"));  // the launcher sees the component did not end
  EXPECT_FALSE(Locked(base + u"/4.xfn"));
  // The end word is written only on an orderly end, so there is none here.
  EXPECT_FALSE(FileExists(base + u"/4.zfn"));
}

// What the stand recorded of the component's words to the configuration.
std::string StandMessages(TillHost& host) { return host.Get("stand", "Messages").dump(); }

TEST(TallixInTillhost, TellsTheConfigurationOfAnotherVersion) {
  // Only the last part of the version differs, .20 against .19, and that is enough for a refusal.
  TillHost host({u"--shop"_s, ShopFile(TestPath(u"base"_s), "", "5.1.7.20")});
  EXPECT_EQ(host.Send({{"attach", "AddIn.Tallix"}, {"as", "till"}})["hresult"], "0x80004005");
  EXPECT_THAT(StandMessages(host), testing::HasSubstr("ЯзыковаяПоддержка: Версия конфигурации 5.1.7.20 не "
                                                      "совпадает с версией компоненты 5.1.7.19"));
}

TEST(TallixInTillhost, RefusesAHostThatIsNoCashierConfigurationAndLivesOn) {
  const QString shop = TestPath(u"other.json"_s);
  ReplaceFile(shop, R"({"metadata": {"name": "Бухгалтерия", "version": "3.0"}})");
  TillHost host({u"--shop"_s, shop});
  const TillHost::Json refused = host.Send({{"attach", "AddIn.Tallix"}, {"as", "till"}});
  EXPECT_EQ(refused["ok"], false) << refused.dump();
  EXPECT_EQ(refused["hresult"], "0x80004005") << refused.dump();
  // The refusal must be silent here: a configuration that is not the cashier's gets no message,
  // unlike one of the wrong version.
  EXPECT_THAT(StandMessages(host), testing::Not(testing::HasSubstr("ЯзыковаяПоддержка")));

  // Created without 1C, the digests work and a method that asks something of its form fails alone.
  host.New("AddIn.Tallix", "till");
  // The argument is hex: 616263 is the bytes of "abc", and the answer is the well-known SHA-256 of
  // that text.
  EXPECT_EQ(host.Call("till", "getsha256", {"616263"}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const TillHost::Json failed =
      host.Send({{"on", "till"}, {"call", "приактивизациистрокитаблицызначений"}, {"args", {"1"}}});
  EXPECT_EQ(failed["ok"], false);
  EXPECT_THAT(failed["error"].get<std::string>(), testing::HasSubstr("элементыотображениякартинки"));
  // A video event with no processing loaded asks nothing of 1C, which is not there.
  EXPECT_EQ(host.Send({{"on", "till"}, {"call", "fnvc_storno"}, {"args", {"1", "2"}}})["ok"], true);
  EXPECT_EQ(host.Call("till", "каталог", {"C:\\A\\B.txt"}), "C:\\A");
  // Neither the refused attach nor the failed call may spoil the host's orderly exit.
  EXPECT_EQ(host.Finish(), 0);
}

}  // namespace
}  // namespace tillon
