/*
 * Starts tillhost on a shop file and checks the objects that stand in for 1C, through the names
 * "1c" and "stand" which the host knows from the start. The shops are the example one, taken when
 * no --shop is given, and small files written by the tests. What the modules say to 1C is read
 * back from the stand's Messages.
 */
#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

TEST(HostShop, TheExampleShopStandsIn1CsPlace) {
  TillHost host;
  // The first result without a name of its own is called "#1", and the next request uses that name
  // as its target.
  EXPECT_EQ(host.Call("1c", "Метаданные", {})["object"], "#1");
  EXPECT_EQ(host.Call("#1", "Имя"), "Тиллон5");
  host.Send({{"on", "1c"}, {"call", "тиллон5_dataaccess"}, {"as", "data"}});
  EXPECT_EQ(host.Get("data", "Версия"), "Тиллон 5.1.7.19");
  EXPECT_EQ(host.Call("1c", "глФормат", {0, "ЧДЦ=0; ЧН=0; ЧГ="}), "0");
  EXPECT_EQ(host.Send({{"on", "data"}, {"get", "НетТакого"}})["hresult"], "0x80020006");

  host.Call("1c", "Сообщить", {"Касса открыта"});
  // The reply is set before the question is asked, as the call that asks returns it straight away.
  // Messages then holds both texts in the order in which they were raised.
  host.Call("stand", "AnswerNext", {"Да"});
  EXPECT_EQ(host.Call("1c", "интерфвопросданет", {"Закрыть смену?"}), "Да");
  EXPECT_EQ(host.Get("stand", "Messages"), Json({"Сообщить: Касса открыта", "Вопрос: Закрыть смену?"}));

  host.Attach("AddIn.TestAddIn", "addin");
  EXPECT_EQ(host.Get("addin", "Подключен"), true);
}

TEST(HostShop, AnotherShopComesFromTheCommandLine) {
  const QString shop = TestPath(u"магазин.json"_s);
  ReplaceFile(shop, R"({"metadata": {"name": "Другая", "version": "1.0"}, "rights": {"Продажа": true}})");
  TillHost host({u"--shop"_s, shop});
  host.Send({{"on", "1c"}, {"call", "тиллон5_dataaccess"}, {"as", "data"}});
  // The right is written "Продажа" in the file and asked for as "продажа": the case of its name
  // does not count.
  EXPECT_EQ(host.Call("data", "праводоступно", {"продажа"}), true);
  host.Send({{"on", "1c"}, {"call", "Метаданные"}, {"as", "m"}});
  EXPECT_EQ(host.Call("m", "Версия"), "1.0");
}

TEST(HostShop, AShopThatDoesNotReadStopsTheHost) {
  // Valid JSON that lacks a key which every shop needs, as against the next file, which breaks off
  // in the middle.
  const QString shop = TestPath(u"broken.json"_s);
  ReplaceFile(shop, R"({"settings": {}})");
  const QString unparsed = TestPath(u"обрыв.json"_s);
  ReplaceFile(unparsed, R"({"settings":)");
  const std::pair<QStringList, QString> cases[] = {
      {{u"--shop"_s, shop}, u"Cannot read the shop file " + shop + u": key 'metadata' not found"},
      {{u"--shop"_s, unparsed}, u"Cannot read the shop file " + unparsed + u": parse error"},
      {{u"--shop"_s, TestPath(u"нет.json"_s)},
       u"Cannot read the shop file " + TestPath(u"нет.json"_s) + u": Нет такого файла или каталога"},
      {{u"--shop"_s, TestPath()}, u"Cannot read the shop file " + TestPath() + u": Это каталог"},
      {{u"--shop"_s}, u"--shop needs a file"_s},
  };
  for (const auto& [args, text] : cases) {
    const ProcessResult run = RunProcess(BuildPath(u"bin/tillhost"_s), args, "");
    EXPECT_EQ(run.exit_code, 1) << args.join(u' ');
    // Only the start is compared, since the text of a parse error goes on with details of the
    // place.
    EXPECT_TRUE(QString::fromUtf8(run.error_output).startsWith(u"tillhost: " + text))
        << run.error_output.toStdString();
  }
}

// The cashier component on the stand: the example shop is a configuration it serves, and a version
// that does not match is told to the configuration in its own words.
TEST(HostShop, TheCashierComponentStartsOnTheExampleShopOnly) {
  {
    TillHost host;
    host.Attach("AddIn.Tallix", "till");
    EXPECT_EQ(host.Call("till", "инициализация"), true);
    EXPECT_EQ(host.Call("till", "testsha256"), "") << "the digest of the stand's UTF-8 hex is right";
    EXPECT_EQ(host.Get("stand", "Messages"),
              Json({"IAsyncEvent: SetEventBufferDepth 10000",
                    "IPropertyProfile: RegisterProfileAs External equipment component"}));
  }
  const QString shop = TestPath(u"old.json"_s);
  ReplaceFile(shop, R"({"metadata": {"name": "Тиллон5", "version": "5.1.7.18"},
                        "language": {"163": "База %п1, компонента %п2"}})");
  TillHost host({u"--shop"_s, shop});
  // Sent as a plain request because Attach would raise an Error. The refusal leaves the host
  // running, so the stand can still be asked for its messages.
  EXPECT_EQ(host.Send({{"attach", "AddIn.Tallix"}, {"as", "till"}})["hresult"], "0x80004005");
  const Json messages = host.Get("stand", "Messages");
  EXPECT_EQ(messages.back(), "ЯзыковаяПоддержка: База 5.1.7.18, компонента 5.1.7.19") << messages.dump();
}

}  // namespace
}  // namespace tillon
