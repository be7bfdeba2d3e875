// Every bound method of the component's own procedures, once, through the real tillhost on the
// example shop, and what the shop shows afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>

#include "cashier/frame/method_table.h"
#include "host/testing/till_host.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using testing::HasSubstr;

// Refers to an object that an earlier request kept in the host under "as". An answer that is
// itself an object has the same shape, so a test can compare the two directly, as the external
// processing test does with "fiscal".
Json Object(const std::string& name) { return {{"object", name}}; }

// The example shop with a file information base in the test's folder.
QString ShopFile(const QString& base) {
  // Only the connection string and the launch parameter are replaced, so every other setting,
  // price and device the tests meet comes from the example shop.
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["connection_string"] = "File=\"" + base.toStdString() + "\";";
  // The main parts test looks for a lock on 3.xfn in the base folder, the same number as here, so
  // change the two together.
  shop["launch_parameter"] = "/C PosNumber=\"3\"";
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  // The base folder has to exist before the host starts; the fixture calls this function while it
  // builds the host's arguments.
  MakeFolders(base);
  return file;
}

// With -n flock gives up at once instead of waiting, so a lock held by another process shows as a
// non-zero exit code. Any other failure of flock reads as locked too. A missing file is created by
// the probe and reads as not locked.
bool Locked(const QString& path) { return RunProcess(u"flock"_s, {u"-n"_s, path, u"true"_s}).exit_code != 0; }

// The English name of a row, given or derived.
std::string EnglishName(const std::u16string_view russian) {
  for (const tallix::MethodRow& row : tallix::MethodRows()) {
    // The comparison is exact, including case, so a test must spell a name as the method table
    // does: "ОчиститьОбъекты" has capitals there while the other names used here are lower case.
    if (row.russian != russian) continue;
    // A row may leave its English name empty; the method then goes by the transliteration of its
    // Russian name.
    const QString english =
        row.english.isEmpty() ? tallix::TransliteratedName(row.russian) : row.english.toString();
    return english.toStdString();
  }
  // A misspelt name marks the test as failed but does not stop it: the caller goes on with an
  // empty method name.
  ADD_FAILURE() << "no row " << QString::fromUtf16(russian.data(), russian.size()).toStdString();
  return {};
}

// Each test gets its own host with the component attached as "till" and the configuration's data
// access kept as "data", through which the tests switch shop settings on.
class BoundMethods : public testing::Test {
 protected:
  BoundMethods() : host_({u"--shop"_s, ShopFile(base_)}) {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  }

  // The call by the Russian name, upper-cased as 1C may pass it, or by the English one; it must
  // succeed.
  Json Till(std::u16string_view russian, const std::vector<Json>& args, bool english = false,
            const std::string& as = {}) {
    // Only the Russian name is upper-cased; the English one is sent exactly as the table gives or
    // derives it.
    const std::string name = english
                                 ? EnglishName(russian)
                                 : QString::fromUtf16(russian.data(), russian.size()).toUpper().toStdString();
    Json request = {{"on", "till"}, {"call", name}, {"args", args}};
    // "as" is sent only when the test needs the returned object later, to call it or read its
    // properties by that name.
    if (!as.empty()) request["as"] = as;
    const Json answer = host_.Send(request);
    // The check does not end the test, and the whole answer is returned, so callers can read
    // "value" as well as "args", where output parameters come back.
    EXPECT_EQ(answer["ok"], true) << name << ": " << answer.dump();
    return answer;
  }
  Json New(const std::string& type, const std::string& as) {
    return host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {type}}, {"as", as}});
  }
  void Insert(const std::string& structure, const std::string& key, const Json& value) {
    host_.Call(structure, "Вставить", {key, value});
  }
  // The messages are one JSON text, so a test can look for several quoted messages joined by
  // commas and thereby check their order and that nothing came between them.
  std::string Messages() { return host_.Get("stand", "Messages").dump(); }

  // Must stay declared before host_: members are initialised in declaration order, and the
  // constructor passes base_ to ShopFile while it builds host_.
  const QString base_ = TestPath(u"base"_s);
  TillHost host_;
};

TEST_F(BoundMethods, DigestsAndTheirSelfTest) {
  // Arguments are hexadecimal text, two digits a byte, so this call hashes three bytes and not six
  // characters.
  EXPECT_EQ(Till(u"getsha256", {"616263"})["value"],
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231 case 2: key "Jefe", "what do ya want for nothing?".
  EXPECT_EQ(Till(u"gethmacsha256", {"4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f"},
                 true)["value"],
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(Till(u"testsha256", {}, true)["value"], "") << "the digest agrees with the configuration's hex";
}

// The steps share one open file, so each expectation depends on the calls before it; moving or
// dropping one changes the counts and texts that follow.
TEST_F(BoundMethods, TheTextFileFromCreationToDeletion) {
  const std::string folder = TestPath(u"texts"_s).toStdString();
  MakeFolders(QString::fromStdString(folder));
  const std::string path = folder + "/list.txt";
  const std::string other = folder + "/other.txt";
  EXPECT_EQ(Till(u"создатьфайл", {path})["value"], 1);
  // Lines count from 0, and 0 answers done.
  EXPECT_EQ(Till(u"открытьфайл", {path}, true)["value"], 0);
  EXPECT_EQ(Till(u"добавитьстроку", {"вторая"})["value"], 0);
  // Inserting at 0 puts the new line ahead of "вторая". With "третья" appended next the file holds
  // three lines, and index 1 is "вторая".
  EXPECT_EQ(Till(u"вставитьстроку", {0, "первая"}, true)["value"], 0);
  Till(u"добавитьстроку", {"третья"}, true);
  EXPECT_EQ(Till(u"числостроквфайле", {})["value"], 3);
  EXPECT_EQ(Till(u"получитьстроку", {1}, true)["value"], "вторая");
  EXPECT_EQ(Till(u"удалитьстроку", {2})["value"], 0);
  // Index 2, "третья", is gone, and the last remaining line ends in a line break as well.
  EXPECT_EQ(Till(u"получитьтекст", {}, true)["value"], "первая\r\nвторая\r\n");
  EXPECT_EQ(Till(u"закрытьфайл", {true})["value"], 0);
  // Reads by path after the close. The file was created empty, so this shows that the edited lines
  // reached the disk.
  EXPECT_EQ(Till(u"получитьпервуюстроку", {path}, true)["value"], "первая");
  EXPECT_EQ(Till(u"файлсуществует", {path})["value"], true);
  EXPECT_EQ(Till(u"каталогсуществует", {folder}, true)["value"], true);
  EXPECT_EQ(Till(u"каталог", {path})["value"], folder);

  ReplaceFile(QString::fromStdString(other), "\xd1\xe2\r\n");  // "св" in the single-byte code page
  Till(u"открытьфайл", {path});
  Till(u"добавитьфайл", {other, 0}, true);
  // Two lines saved earlier plus the one line of the other file.
  EXPECT_EQ(Till(u"числостроквфайле", {}, true)["value"], 3);
  Till(u"закрытьфайл", {false}, true);
  Till(u"очиститьфайл", {path}, true);
  EXPECT_EQ(ReadFile(QString::fromStdString(path)), "");
  EXPECT_EQ(Till(u"удалитьфайл", {path}, true)["value"], true);
  EXPECT_FALSE(FileExists(QString::fromStdString(path)));
}

// Run as root, another account's link to a folder or file of root's names none: the component
// looks at a folder as it opens a file, through a link only where no other account could have put it.
TEST_F(BoundMethods, AnotherAccountsLinkToRootsFolderIsNoFolder) {
  // Fails rather than skips without root, because the rule under test concerns links that belong
  // to an account other than root's.
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"others"_s));
  const std::string own = folder.Path().toStdString();
  // The same path is first told as a folder, so the false after the replacement can come only from
  // the link.
  EXPECT_EQ(Till(u"каталогсуществует", {own})["value"], true);
  folder.ReplaceByLink();
  EXPECT_EQ(Till(u"каталогсуществует", {own})["value"], false);
  // A trailing slash makes the system resolve a link in the last part of a path, so this spelling
  // needs a check of its own.
  EXPECT_EQ(Till(u"каталогсуществует", {own + "/"}, true)["value"], false);
  EXPECT_EQ(Till(u"файлсуществует", {folder.PathOf(u"secret").toStdString()})["value"], false);
  // The link's target does exist and is told when named directly; the refusals above are therefore
  // not caused by a missing folder.
  EXPECT_EQ(Till(u"каталогсуществует", {folder.RootsFolder().toStdString()}, true)["value"], true);
}

// Run as root, a folder of another account's that it replaces by a link to root's folder, or swaps
// for one in a tight loop, never has the existence of root's folders told, as a file's is not; a link
// of root's own is followed, and an empty path names no folder.
TEST_F(BoundMethods, AFolderIsNeverToldThroughAnotherAccountsLink) {
  ASSERT_TRUE(RunsAsRoot());
  const auto exists = [&](const QString& path) {
    return Till(u"каталогсуществует", {path.toStdString()}, true)["value"].get<bool>();
  };
  const QString roots_link = TestPath(u"roots.link"_s);
  {
    OthersFolder folder(TestPath(u"others"_s));
    EXPECT_TRUE(exists(folder.Path()));
    // The other account's folder has no "inner", while root's folder does. From here on, a true
    // for this path could only have come through the link.
    EXPECT_FALSE(exists(folder.PathOf(u"inner")));
    ASSERT_TRUE(QFile::link(folder.RootsFolder(), roots_link));
    EXPECT_TRUE(exists(roots_link + u"/inner"));  // root's own link
    EXPECT_FALSE(exists(u""_s));
    folder.ReplaceByLink();
    // The link is tried as the last part of the path, in the middle of it, and in the middle with
    // a trailing slash.
    for (const QString& path : {folder.Path(), folder.PathOf(u"inner"), folder.Path() + u"/inner/"})
      EXPECT_FALSE(exists(path)) << path.toStdString();
    EXPECT_EQ(Till(u"файлсуществует", {folder.PathOf(u"secret").toStdString()})["value"], false);
    EXPECT_EQ(folder.Damage(), "");
  }
  OthersFolder folder(TestPath(u"swapped"_s));
  folder.StartSwapping();
  int told = 0, rounds = 0;
  // One true among the 3000 rounds is enough to fail the test, since "inner" exists only on root's
  // side of the swap.
  for (; rounds < 3000; ++rounds) told += exists(folder.PathOf(u"inner")) ? 1 : 0;
  const int swaps = folder.StopSwapping();
  RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
  // Without a fair number of swaps during the loop, a count of 0 would prove nothing.
  EXPECT_GT(swaps, 100);
  EXPECT_EQ(told, 0) << "of " << rounds;
}

// The loopback address keeps the test independent of any network.
TEST_F(BoundMethods, PingsTheLoopback) { EXPECT_EQ(Till(u"послатьопроссети", {"127.0.0.1"})["value"], true); }

TEST_F(BoundMethods, WritesTheJournalWhenTheShopArchivesTransactions) {
  // The trailing slash matters: the journal's file name is appended to this text directly when the
  // test reads it.
  const std::string folder = TestPath(u"journal/"_s).toStdString();
  host_.Set("data", "ИспользоватьАрхивациюТранзакций", 1);
  host_.Set("data", "КаталогАрхивацииТранзакций", folder);
  New("Структура", "t");
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, Json>>{{"ДатаТранзакции", {{"date", "2026-01-05T10:00:00"}}},
                                                 {"НомерПОС", 3},
                                                 {"НомерЧека", 17},
                                                 {"КодКассира", 1},
                                                 {"КодТовара", "00001"},
                                                 {"Секция", 1},
                                                 {"Цена", {{"currency", "54.90"}}},
                                                 {"Количество", 2},
                                                 {"Сумма", {{"currency", "109.80"}}},
                                                 {"ТипТранзакции", 11},
                                                 {"Код", 5}}) {
    Insert("t", key, value);
  }
  Till(u"добавитьтранзакциювжурнал", {Object("t")}, true);
  // The file is named after the transaction's date, 2026-01-05, not the current day. The row
  // starts with the code 5, writes the year with two digits and the quantity 2 as 2.000; 109.80 is
  // 2 times 54.90.
  EXPECT_THAT(ReadFile(QString::fromStdString(folder) + u"20260105.log"_s).toStdString(),
              HasSubstr("5;05.01.26;10:00:00;11;3;17;1;00001;1;54.90;2.000;109.80;"));
}

TEST_F(BoundMethods, FlushesTheDiskOfTheInformationBase) {
  Till(u"сброситьбуфер", {});
  // No disk was named before the first flush, so the "/" was filled in by that call. The second
  // flush then uses the "/srv" set by the test.
  EXPECT_EQ(host_.Get("till", "имядискабазы"), "/") << "the configuration names the disk it flushed";
  host_.Set("till", "имядискабазы", "/srv");
  Till(u"сброситьбуфер", {}, true);
  EXPECT_THAT(Messages(), HasSubstr("\"СброситьБуферДиска: /\",\"СброситьБуферДиска: /srv\""));
}

TEST_F(BoundMethods, LoadsAnExternalProcessingOnceIntoTheList) {
  const Json answer = Till(u"загрузитьвнешнююобработку", {"FPrinters/Fiscal.epf"}, false, "fiscal");
  EXPECT_EQ(answer["value"], Object("fiscal"));
  EXPECT_EQ(host_.Call("fiscal", "ПолучитьВерсиюВнешнейОбработки"), "1.0.2");
  // The second load leaves a single Fiscal.epf row in the list, yet its message is shown again.
  Till(u"загрузитьвнешнююобработку", {"FPrinters/Fiscal.epf"}, true);
  // A processing without its version function gives "0.0.0", and one without a file nothing.
  Till(u"загрузитьвнешнююобработку", {"FPrinters/UnfiscalEx.epf", {{"null", true}}, {{"null", true}}}, true);
  EXPECT_EQ(Till(u"загрузитьвнешнююобработку", {"FPrinters/Missing.epf"})["value"], nullptr);
  EXPECT_EQ(host_.Get("till", "epflist"),
            ";Fiscal.epf;1.0.2;Фискальный регистратор;\n;UnfiscalEx.epf;0.0.0;;\n");
  // The closing bracket pins the end of the message list: the missing processing added no message
  // after UnfiscalEx.epf.
  EXPECT_THAT(Messages(), HasSubstr("\"ЗагрузитьЯзыковойПакет: FPrinters/Fiscal.epf\","
                                    "\"ЗагрузитьЯзыковойПакет: FPrinters/Fiscal.epf\","
                                    "\"ЗагрузитьЯзыковойПакет: FPrinters/UnfiscalEx.epf\"]"));
}

TEST_F(BoundMethods, DescribesAnOutputDeviceByItsProcessingWhenTheFormCannot) {
  New("Структура", "device");
  Insert("device", "ссылканаформу", Object("data"));  // a form without получитьинформациюодрайвере
  Insert("device", "номерлу", 1);
  Insert("device", "тип", "Scanner.epf");
  Till(u"fnaddoutputdev_getdriverinfo", {Object("device")}, false, "info");
  // The type "Scanner.epf" comes back without its extension.
  EXPECT_EQ(host_.Get("info", "epf"), "Scanner");
  EXPECT_EQ(host_.Call("info", "Количество"), 3);

  New("Структура", "none");
  Insert("none", "ссылканаформу", nullptr);
  EXPECT_EQ(Till(u"fnaddoutputdev_getdriverinfo", {Object("none")}, true)["value"], nullptr);
}

TEST_F(BoundMethods, HoldsTheGoodsQuantityLimitOfTheCheck) {
  host_.Set("data", "ПроверятьОграничениеМаксимальногоКоличестваТовараВЧеке", true);
  New("ТаблицаЗначений", "attributes");
  host_.Send({{"on", "attributes"}, {"get", "Колонки"}, {"as", "columns"}});
  host_.Call("columns", "Добавить", {"Код"});
  host_.Call("columns", "Добавить", {"Значение"});
  host_.Send({{"on", "attributes"}, {"call", "Добавить"}, {"as", "attribute"}});
  host_.Set("attribute", "Код", 43);
  // The limit is given as text, and the call hands it back as the number 5.
  host_.Set("attribute", "Значение", "5");
  New("Структура", "goods");
  Insert("goods", "код", "00001");
  Insert("goods", "допреквизиты", Object("attributes"));
  New("Структура", "line");
  Insert("line", "товар", Object("goods"));
  Insert("line", "тип", 0);
  Insert("line", "количествосостава_коэф", 1);
  New("Массив", "lines");
  host_.Call("lines", "Добавить", {Object("line")});
  New("Структура", "check");
  Insert("check", "текущийрежимчека", 0);
  Insert("check", "типчека_продажа", true);
  Insert("check", "составчека", Object("lines"));

  // The two zeros are output parameters, read back from "args". The check already holds 1 of these
  // goods, so under a limit of 5 there is room for 4: asking for 4 passes and asking for 5 does
  // not.
  const Json within = Till(u"условиемаксимальногоколичестватоваравчекесоблюдено",
                           {Object("goods"), 4, Object("check"), 0, 0});
  EXPECT_EQ(within["value"], true);
  EXPECT_EQ(within["args"][3], 4) << "what may still be added";
  EXPECT_EQ(within["args"][4], 5) << "the limit";
  EXPECT_EQ(Till(u"условиемаксимальногоколичестватоваравчекесоблюдено",
                 {Object("goods"), 5, Object("check"), 0, 0}, true)["value"],
            false);
}

TEST_F(BoundMethods, CompletesAShortBarcodeWhenTheShopAsks) {
  EXPECT_EQ(Till(u"извлечьштрихкодизgs1", {" 46000017 "})["value"], "46000017");
  host_.Set("data", "ДополнятьШтрихкод", true);
  // Eight digits are filled with five leading zeros to thirteen; before the setting was on, the
  // same code came back with only its spaces removed.
  EXPECT_EQ(Till(u"извлечьштрихкодизgs1", {"46000017"}, true)["value"], "0000046000017");
  // The literal is split because a hexadecimal escape takes in every hexadecimal digit after it:
  // joined, "21abc" would become part of the escape.
  const std::string separated =
      "0104600000000017\x1d"
      "21abc";
  // The code already has its separator, so it must come back unchanged and not get a second one.
  EXPECT_EQ(Till(u"добавитьразделителикм", {separated})["value"], separated);
}

TEST_F(BoundMethods, RunsTheMainPartsKeepsParametersAndFreesTheObjects) {
  EXPECT_EQ(Till(u"инициализация", {})["value"], true);
  Till(u"удалитьэлементы", {"a"}, true);
  // The flush fills in the disk name, which gives the last check a value to see emptied.
  Till(u"сброситьбуфер", {});
  EXPECT_TRUE(Locked(base_ + u"/3.xfn"));
  Till(u"ОчиститьОбъекты", {}, true);
  EXPECT_FALSE(Locked(base_ + u"/3.xfn"));
  EXPECT_EQ(host_.Get("till", "имядискабазы"), nullptr) << "the module variables are emptied";
}

// The register methods that the shift test leaves out, each once on the example shop's first
// register, in an order a cashier's day could take; a null answer is not checked. Each call must
// succeed with what the register's processing answers, and no error reaches the cashier.
TEST_F(BoundMethods, EveryOtherRegisterMethodRunsOnAnInitialisedRegister) {
  // Only a reference by name; the object itself exists once fnkkm_init below has kept its result
  // as "kkm".
  const Json kkm = Object("kkm");
  const Json null_argument = {{"null", true}};
  const auto money = [](const std::string& sum) { return Json{{"currency", sum}}; };
  const Json date = {{"date", "2026-01-05T10:00:00"}};
  Till(u"fnkkm_init", {1, null_argument, null_argument}, false, "kkm");
  // The line's tax table, as the check printing hands it over: 1.67 of tax number 2 on 10.00.
  New("ТаблицаЗначений", "taxes");
  host_.Send({{"on", "taxes"}, {"get", "Колонки"}, {"as", "tax_columns"}});
  host_.Call("tax_columns", "Добавить", {"НалогВККМ"});
  host_.Call("tax_columns", "Добавить", {"Сумма"});
  host_.Call("tax_columns", "Добавить", {"СуммаНалога"});
  host_.Send({{"on", "taxes"}, {"call", "Добавить"}, {"as", "tax"}});
  host_.Set("tax", "НалогВККМ", 2);
  host_.Set("tax", "Сумма", money("10"));
  host_.Set("tax", "СуммаНалога", money("1.67"));
  New("Структура", "marking");
  Insert("marking", "Результат", true);
  New("Структура", "correction");
  Insert("correction", "Сумма", money("5"));
  // Each entry holds the Russian name, the arguments and the expected value. The order is part of
  // the test: the session opens before the check, and the sale comes before its tax, discounts and
  // storno.
  const std::tuple<std::u16string_view, std::vector<Json>, Json> calls[] = {
      {u"fnkkm_beep", {kkm}, nullptr},
      {u"fnkkm_isready", {kkm, false}, true},
      {u"fnkkm_connect", {kkm, false}, true},
      {u"fnkkm_geterrortext", {kkm, false}, ""},
      {u"fnkkm_getdate", {kkm}, nullptr},
      {u"fnkkm_setdate", {kkm, date}, true},
      {u"fnkkm_setparam", {kkm, "БезНДС", 0}, nullptr},
      {u"fnkkm_resetparam", {kkm}, nullptr},
      {u"kkm_getparam", {kkm, "БезНДС"}, 0},
      {u"fnkkm_setsno", {kkm, 1}, true},
      {u"fnkkm_opensession", {kkm, nullptr}, true},
      // The shop's dated plan drops VAT at the shift opening; this check is one with VAT.
      {u"fnkkm_setparam", {kkm, "БезНДС", 0}, nullptr},
      {u"fnkkm_getchecknumber", {kkm, 0}, 0},
      {u"fnkkm_getdocumentstatus", {kkm}, 0},
      {u"fnkkm_getdocumentnumber", {kkm, 0}, 0},
      {u"fnkkm_getfiscaldoc", {kkm, 0}, 0},
      {u"fnkkm_beginprint", {kkm, true, 0}, true},
      {u"fnkkm_printstringblock", {kkm, {"строка"}}, true},
      {u"kkm_printstringblock_бул", {kkm, {"ещё строка"}}, true},
      {u"fnkkm_opencheck", {kkm}, true},
      {u"fnkkm_registersale", {kkm, "Хлеб", money("10"), money("1"), 1, Object("taxes"), 0}, true},
      {u"fnkkm_gettax", {kkm}, nullptr},
      {u"fnkkm_discountoncheck", {kkm, money("1"), nullptr, nullptr, false}, true},
      {u"fnkkm_discountonbuy", {kkm, nullptr, nullptr, money("1")}, true},
      {u"fnkkm_storno", {kkm, "Хлеб", money("10"), money("1"), 1, nullptr, false}, true},
      {u"fnkkm_stornodiscountonbuy", {kkm, money("1"), nullptr, nullptr}, true},
      {u"fnkkm_cancelcheck", {kkm}, true},
      {u"fnkkm_finishprint", {kkm, false}, true},
      {u"fnkkm_opendrawer", {kkm}, true},
      {u"fnkkm_getstatusofd", {kkm, nullptr, nullptr, nullptr, nullptr}, nullptr},
      {u"fnkkm_calculationstatereport", {kkm}, true},
      {u"fnkkm_geteklzparam", {kkm, 2, nullptr, 7}, 2},
      {u"fnkkm_getdriverinfo", {kkm}, nullptr},
      {u"fnkkm_fngetfiscalizationinfo", {kkm, 0}, nullptr},
      {u"fnkkm_fnbuildreregistrationreport", {kkm, nullptr, false}, nullptr},
      {u"fnkkm_exportfn", {kkm, nullptr}, true},
      {u"fnkkm_opensessionregistrationmc", {kkm}, true},
      {u"fnkkm_checkmarkingcodeinkkm",
       {kkm, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
       nullptr},
      {u"fnkkm_setmarkingcodeprocessingresult", {kkm, Object("marking")}, true},
      {u"fnkkm_closesessionregistrationmc", {kkm, false}, true},
      {u"fnkkm_correctioncheck", {kkm, Object("correction")}, true},
      {u"fnkkm_correctioncheck_1_2", {kkm, Object("correction")}, nullptr},
      {u"fnkkm_setprintmode", {kkm}, nullptr},
      {u"fnkkm_setprintmode_fiscalreports", {"1"}, nullptr},
      {u"fnkkm_settings", {"Fiscal.epf", 1, ""}, true},
      {u"kkm_disconnect_бул", {kkm, false}, true},
      {u"fnkkm_disconnect", {kkm, false}, true},
      {u"fnkkm_reboot", {kkm}, true},
      {u"fnkkm_done", {1, null_argument}, nullptr},
  };
  bool english = false;
  // The keys are views of the string literals in the table, so they stay valid after the loop.
  // fnkkm_setparam occurs twice and keeps its later answer.
  std::map<std::u16string_view, Json> answers;
  for (const auto& [name, args, expected] : calls) {
    // Only these two results are kept in the host, because their contents are queried after the
    // loop.
    const std::string as = name == u"fnkkm_gettax" || name == u"fnkkm_correctioncheck_1_2"
                               ? QString::fromUtf16(name.data(), name.size()).toStdString()
                               : std::string();
    // The flag flips on every call, starting with the English name. A method listed twice can so
    // be reached by both names, as fnkkm_setparam is in the seventh and twelfth entries; inserting
    // an entry switches the name used for all that follow.
    const Json answer = Till(name, args, english = !english, as);
    answers[name] = answer;
    if (!expected.is_null()) {
      EXPECT_EQ(answer["value"], expected) << answer.dump();
    }
  }
  // The open check's taxes, a row a tax number, for the check type the register keeps.
  EXPECT_EQ(host_.Call("fnkkm_gettax", "Количество"), 1);
  // With a single row a column's total is that row's value, so 2.00 is the tax number itself. The
  // table was returned right after the sale, before the discounts and the storno.
  EXPECT_EQ(host_.Call("fnkkm_gettax", "Итог", {"НалогВККМ"}), money("2.00"));
  EXPECT_EQ(host_.Call("fnkkm_gettax", "Итог", {"Сумма"}), money("10.00"));
  EXPECT_EQ(host_.Call("fnkkm_gettax", "Итог", {"СуммаНалога"}), money("1.67"));
  // The fiscal drive's last document is the settlement state report after the shift opening; the error flag
  // is cleared.
  EXPECT_EQ(answers[u"fnkkm_geteklzparam"]["args"][3], 0) << answers[u"fnkkm_geteklzparam"].dump();
  EXPECT_EQ(host_.Get("fnkkm_correctioncheck_1_2", "Результат"), true);
  // The third argument went in empty and comes back filled with the settings text.
  EXPECT_THAT(answers[u"fnkkm_settings"]["args"][2].get<std::string>(), HasSubstr("ффд=1.2"));
  // Covers the whole run, so an error shown by any call fails the test even where its answer was
  // not checked.
  EXPECT_THAT(Messages(), testing::Not(HasSubstr("Ошибка"))) << Messages();
}

}  // namespace
}  // namespace tillon
