// Goods upload to label-printing scales by method name, through the real tillhost, against the
// label-scale stand's driver and a loader's file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// Refers to an object the host already holds under this name, so an earlier step must have stored
// it with "as".
Json Object(const std::string& name) { return {{"object", name}}; }

class ScalesUploadShow : public testing::Test {
 protected:
  // The stand must answer 1 to AddScale, because the tests pass 1 as the scale's number in every
  // later question to "scales".
  ScalesUploadShow() {
    host_.Attach("AddIn.Tallix", "till");
    host_.New("Tillon.LabelScalesStand", "scales");
    EXPECT_EQ(host_.Call("scales", "AddScale", {"10.0.0.21"}), 1);
  }

  // Uses Send rather than Call to get the whole answer: "value" is the method's result and "args"
  // holds the arguments as they stand after the call, where the error text comes back. "ok" only
  // says that the call ran; a refused upload still has "ok" true and "value" false.
  Json Till(const std::string& method, const std::vector<Json>& args) {
    const Json answer = host_.Send({{"on", "till"}, {"call", method}, {"args", args}});
    EXPECT_EQ(answer["ok"], true) << method << ": " << answer.dump();
    return answer;
  }
  void New(const std::string& type, const std::string& as) {
    host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {type}}, {"as", as}});
  }
  // The goods table of the configuration: two goods, the second sold by the piece.
  void Goods() {
    New("ТаблицаЗначений", "goods");
    host_.Send({{"on", "goods"}, {"get", "Колонки"}, {"as", "columns"}});
    // The order matters: each row below gives its values by position in this list, so a new column
    // needs a value at the same place in both rows.
    const std::vector<std::string> columns = {"Код",          "PLU",  "Наименование", "Цена",
                                              "СрокХранения", "Тара", "ВесовойТовар", "Секция"};
    for (const std::string& column : columns) host_.Call("columns", "Добавить", {column});
    // What the maker's own scales read besides; the dates stay empty.
    const std::vector<std::pair<std::string, Json>> marks = {
        {"ПечатьРостест", false}, {"НомерЗнакаРостеста", 0}, {"КодРостеста", ""}};
    for (const auto& [column, value] : marks) host_.Call("columns", "Добавить", {column});
    for (const char* column : {"ДатаРеализации", "ДатаПроизводства"})
      host_.Call("columns", "Добавить", {column});
    const std::vector<std::vector<Json>> rows = {
        {41, 4, "Сёмга слабосолёная", {{"currency", "1890.00"}}, 10, {{"currency", "0.01"}}, true, 2},
        {42, 5, "Икра кеты", {{"currency", "450.50"}}, 30, 0, false, 0}};
    for (const auto& values : rows) {
      // Each pass gives the name "row" to the new row, so after Goods() it means the second one,
      // PLU 5, and a test can still change that row.
      host_.Send({{"on", "goods"}, {"call", "Добавить"}, {"as", "row"}});
      for (size_t i = 0; i < columns.size(); ++i) host_.Set("row", columns[i], values[i]);
      for (const auto& [column, value] : marks) host_.Set("row", column, value);
    }
    New("Структура", "data");
    host_.Call("data", "Вставить", {"ТаблицаТоваров", Object("goods")});
    New("ТаблицаЗначений", "messages");
    host_.Send({{"on", "messages"}, {"get", "Колонки"}, {"as", "message_columns"}});
    for (const char* column : {"КодТовара", "НомерСообщения", "Сообщение"})
      host_.Call("message_columns", "Добавить", {column});
    host_.Call("data", "Вставить", {"ТаблицаСообщений", Object("messages")});
  }
  // With autonomous set, the upload goes to the file at path and the test passes no driver. The
  // driver tests give false and an empty path.
  void Settings(bool autonomous, const std::string& path) {
    New("Структура", "settings");
    const std::vector<std::pair<std::string, Json>> members = {{"Наименование", "Весы рыбного отдела"},
                                                               {"РаботатьАвтономно", autonomous},
                                                               {"IPАдрес", "10.0.0.21"},
                                                               {"Разделитель", "#"},
                                                               {"ЛогическийНомер", 2},
                                                               {"ПутьФайлаТоваров", path}};
    // Вставить on a key that is already there replaces its value, so a test may call it again
    // after Settings() to override a member.
    for (const auto& [key, value] : members) host_.Call("settings", "Вставить", {key, value});
  }

  TillHost host_;
};

TEST_F(ScalesUploadShow, AnAclasScaleIsLoadedThroughItsDriverAndItsFailureComesBackAsFailure) {
  // The driver comes from the stand itself, so what the component sends through it can be read
  // back with PluCount and PluField.
  host_.Send({{"on", "scales"}, {"call", "AclasDriver"}, {"as", "aclas"}});
  Goods();
  Settings(false, "");
  const Json loaded =
      Till("выполнитьзагрузкувесов", {"ВесыAclas", Object("aclas"), Object("settings"), Object("data"), ""});
  EXPECT_EQ(loaded["value"], true);
  EXPECT_EQ(loaded["args"][4], "");
  EXPECT_EQ(host_.Call("scales", "PluCount", {1}), 2);
  EXPECT_EQ(host_.Call("scales", "PluField", {1, 4, "plu_name"}), "Сёмга слабосолёная");
  EXPECT_EQ(host_.Call("scales", "PluField", {1, 4, "plu_dep"}), 2);
  // PLU 5 has ВесовойТовар false, and goods sold by the piece arrive with unit 10.
  EXPECT_EQ(host_.Call("scales", "PluField", {1, 5, "plu_weightunit"}), 10);
  EXPECT_EQ(host_.Call("scales", "PluField", {1, 5, "plu_price"}), (Json{{"currency", "450.50"}}));

  host_.Call("scales", "SetReachable", {1, false});
  // The same method as above, now called by its Latin name; both spellings must lead to one
  // upload.
  const Json refused = Till("_vypolnitmzzagruzkuvesov",
                            {"ВесыAclas", Object("aclas"), Object("settings"), Object("data"), ""});
  EXPECT_EQ(refused["value"], false);
  EXPECT_EQ(refused["args"][4], "Ошибка весов:Весы рыбного отдела - Нет связи с весами 10.0.0.21");
  // Clearing takes no goods data, so its error text is the fourth argument, args[3], and not
  // args[4] as in the upload.
  const Json not_cleared =
      Till("выполнитьочисткувесов", {"ВесыAclas", Object("aclas"), Object("settings"), ""});
  EXPECT_TRUE(not_cleared["value"].is_null()) << "the clearing gives back only its error text";
  EXPECT_EQ(not_cleared["args"][3],
            "Весы Aclas:Весы рыбного отдела Не были очищены. Ошибка - Нет связи с весами 10.0.0.21");
  host_.Call("scales", "SetReachable", {1, true});
  EXPECT_EQ(Till("выполнитьочисткувесов", {"ВесыAclas", Object("aclas"), Object("settings"), ""})["args"][3],
            "");
  EXPECT_EQ(host_.Call("scales", "PluCount", {1}), 0);
  // The error text goes in as "было" and must come back unchanged: the method does not blank the
  // caller's string when it has nothing to report.
  EXPECT_EQ(Till("выполнитьзагрузкувесов",
                 {"весыaclas", Object("aclas"), Object("settings"), Object("data"), "было"})["args"][4],
            "было");
}

TEST_F(ScalesUploadShow, ABizerbaGoodsFileIsWrittenForItsLoader) {
  const QString path = TempFolder() + u"/bizerba_show.txt";
  // The folder for temporary files may keep a file from an earlier run; with it gone, the text
  // read below can only come from this upload.
  QFile::remove(path);
  Goods();
  Settings(true, path.toStdString());
  const Json loaded =
      Till("выполнитьзагрузкувесов", {"ВесыBizerba", nullptr, Object("settings"), Object("data"), ""});
  EXPECT_EQ(loaded["value"], true) << loaded.dump();
  // In the second line, PLU 5 has price 450.50 written as 450.5, shelf life 30, code 42, then 1 as
  // the mark of piece goods where the weighed salmon has 0. Both lines end in 2, the
  // ЛогическийНомер of the settings, though the second row's own section is 0. The text is in the
  // single-byte code page, and a missing file shows as "<нет файла>" instead of ending the test.
  EXPECT_EQ(TryReadFile(path).value_or("<нет файла>"),
            ToAnsi(u"4#Сёмга слабосолёная#1890#10#41#0##0#2\r\n5#Икра кеты#450.5#30#42#0##1#2\r\n"));
  // The loader gets the same separator and number as the settings, since it has to split the lines
  // the way they were joined.
  host_.Call("scales", "RunBizerbaLoader", {1, path.toStdString(), "#", 2});
  EXPECT_EQ(host_.Call("scales", "PluField", {1, 4, "name"}), "Сёмга слабосолёная");

  // A name that holds the separator and a line break, and upload data without a message table.
  host_.Set("row", "Наименование", "Икра#кеты\r\nкрасная");
  New("Структура", "goods_only");
  host_.Call("goods_only", "Вставить", {"ТаблицаТоваров", Object("goods")});
  const Json again =
      Till("выполнитьзагрузкувесов", {"ВесыBizerba", nullptr, Object("settings"), Object("goods_only"), ""});
  EXPECT_EQ(again["value"], true) << again.dump();
  host_.Call("scales", "RunBizerbaLoader", {1, path.toStdString(), "#", 2});
  // The separator, the carriage return and the line feed each become one space, which is why two
  // spaces stand before "красная". Left as they were, they would split the name into extra fields
  // and lines.
  EXPECT_EQ(host_.Call("scales", "PluField", {1, 5, "name"}), "Икра кеты  красная");
}

TEST_F(ScalesUploadShow, ABlockTheScaleLosesIsAFailure) {
  // The 30 given to the driver is repeated below as Пароль in the settings.
  host_.Send({{"on", "scales"}, {"call", "KorvelDriver"}, {"args", {30}}, {"as", "driver"}});
  host_.Call("scales", "SetAccepting", {1, false});
  Goods();
  Settings(false, "");
  // Replaces the 2 that Settings() put there; the error text expected below names device №1 from
  // this value.
  host_.Call("settings", "Вставить", {"ЛогическийНомер", 1});
  host_.Call("settings", "Вставить", {"Пароль", 30});
  host_.Call("settings", "Вставить", {"КоличествоPLU", 1800});
  host_.Call("settings", "Вставить", {"ТаблицаВесовДляШироковещательнойЗагрузки", nullptr});
  const Json refused = Till("выполнитьзагрузкувесов",
                            {"ВесыКорвелПринт3", Object("driver"), Object("settings"), Object("data"), ""});
  EXPECT_EQ(refused["value"], false) << refused.dump();
  EXPECT_EQ(refused["args"][4], "Ошибка весов, логическое устройство №1 - Нет связи с весами");
  // The failure must also leave nothing behind: none of the two goods may be counted on the scale.
  EXPECT_EQ(host_.Call("scales", "PluCount", {1}), 0);
}

}  // namespace
}  // namespace tillon
