// The main form's rebuild as 1C calls it: "перегрузитьэлементы" and "разместитьэлементы" of the
// real component through tillhost, on the shop of the classic layout.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// The example shop with the settings and the form layout of the classic or the adaptive layout's
// own shop.
QString ShopFile(bool adaptive) {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  const Json own = Json::parse(
      ReadFile(SourcePath(adaptive ? u"cashier/compiled/layout/rebuild/tests/adaptive_shop.json"_s
                                   : u"cashier/compiled/layout/rebuild/tests/classic_shop.json"_s))
          .toStdString());
  for (const auto& [key, value] : own["settings"].items()) shop["settings"][key] = value;
  shop["layout"] = own["layout"];
  shop["settings"]["использоватьадаптивныйинтерфейс"] = adaptive;
  const QString file = TestPath(u"shop.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  return file;
}

class FormLayout : public testing::Test {
 protected:
  void Start(bool adaptive) {
    host_ = std::make_unique<TillHost>(QStringList{u"--shop"_s, ShopFile(adaptive)});
    host_->Attach("AddIn.Tallix", "till");
    host_->Send({{"on", "1c"}, {"get", "МенеджерОбъектов"}, {"as", "manager"}});
    host_->Send({{"on", "manager"},
                 {"call", "получитьобщийобъект"},
                 {"args", {"Регистрация.Форма"}},
                 {"as", "form"}});
    host_->Send({{"on", "form"}, {"get", "элементыформы"}, {"as", "elements"}});
  }
  Json Till(const std::string& method, const std::vector<Json>& args) {
    return host_->Send({{"on", "till"}, {"call", method}, {"args", args}});
  }
  // An element's left, top, width and height.
  std::vector<int> Geometry(const std::string& element) {
    host_->Send({{"on", "elements"}, {"call", "Найти"}, {"args", {element}}, {"as", "element"}});
    std::vector<int> geometry;
    for (const char* side : {"Лево", "Верх", "Ширина", "Высота"})
      geometry.push_back(host_->Get("element", side));
    return geometry;
  }

  std::unique_ptr<TillHost> host_;
};

TEST_F(FormLayout, RebuildOfTheRegistrationFormThroughTheComponent) {
  Start(false);
  // A Null form is the registration form.
  const Json answer = Till("ПЕРЕГРУЗИТЬЭЛЕМЕНТЫ", {Json{{"null", true}}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["value"], true);
  EXPECT_EQ(host_->Get("form", "перегружатьэлементы"), false);
  EXPECT_EQ(Geometry("Часы"), (std::vector{515, 457, 120, 18}));
  EXPECT_EQ(Geometry("гкподложка"), (std::vector{98, 198, 155, 84}));
  EXPECT_EQ(Geometry("дкл_14_0000"), (std::vector{100, 200, 50, 40}));
  const int count = host_->Call("elements", "Количество");

  // The placer by its English name, on the form it is given, in the layout editor: it adds the
  // editor's separators and strips to what is there.
  host_->Send({{"on", "elements"}, {"get", "СоставЧека"}, {"as", "table"}});
  host_->Send({{"on", "table"}, {"get", "Колонки"}, {"as", "columns"}});
  host_->Call("columns", "Очистить");
  const Json placed = Till("_razmestitmzehlementy", {Json{{"object", "form"}}, true});
  ASSERT_EQ(placed["ok"], true) << placed.dump();
  EXPECT_EQ(placed["value"], true);
  EXPECT_GT(host_->Call("elements", "Количество").get<int>(), count);
  EXPECT_EQ(Geometry("Разделитель3_в")[0], 8);
}

TEST_F(FormLayout, AdaptiveRebuildThroughTheComponent) {
  Start(true);
  const Json answer = Till("перегрузитьэлементы", {Json{{"null", true}}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["value"], true);
  EXPECT_EQ(host_->Get("form", "перегружатьэлементы"), false);
  EXPECT_EQ(Geometry("СоставЧека"), (std::vector{10, 10, 600, 400}));
  EXPECT_EQ(Geometry("Часы"), (std::vector{620, 10, 300, 30}));

  // The layout by its English name in the by-name mode, with the rows taken as they are: the main
  // elements are found and moved (the table's columns made anew), the areas' cells added once more
  // beside the first ones.
  host_->Send({{"on", "1c"}, {"call", "получитьпараметрыформыаиизрегистра"}, {"as", "rows"}});
  host_->Send({{"on", "rows"}, {"call", "Найти"}, {"args", {"Часы", "Имя"}}, {"as", "clock"}});
  host_->Send({{"on", "clock"}, {"set", "Лево"}, {"value", 700}});
  host_->Send({{"on", "elements"}, {"get", "СоставЧека"}, {"as", "table"}});
  host_->Send({{"on", "table"}, {"get", "Колонки"}, {"as", "columns"}});
  host_->Call("columns", "Очистить");
  const int count = host_->Call("elements", "Количество");
  const Json placed =
      Till("_raspolozhitmzehlementynaforme", {Json{{"object", "form"}}, 2, Json{{"object", "rows"}}, -1});
  ASSERT_EQ(placed["ok"], true) << placed.dump();
  EXPECT_EQ(Geometry("Часы")[0], 700);
  EXPECT_GT(host_->Call("elements", "Количество").get<int>(), count);

  // A mode the layout does not have is refused.
  const Json refused =
      Till("расположитьэлементынаформе", {Json{{"object", "form"}}, 5, Json{{"object", "rows"}}, 1});
  EXPECT_EQ(refused["ok"], false);
}

}  // namespace
}  // namespace tillon
