// The goods picture and the customer display of a sale, by method name through the real tillhost
// on the example sale shop: three lines whose goods have their pictures on a local path, on a share
// and at a "/"-style address, each activated as the cashier moves the cursor, and the check closed.
#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_form.h"
#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/core/currency.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"
#include "stands/display/virtual_display.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using testing::HasSubstr;

Json Object(const std::string& name) { return {{"object", name}}; }
const Json kNull = {{"null", true}};
constexpr int kCom = 5;

// A PNG header of that size, which is all the client reads before it shows a picture.
QByteArray Png(int width, int height) {
  QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const int side : {width, height})
    for (const int shift : {24, 16, 8, 0}) bytes.append(char(side >> shift & 0xff));
  return bytes + QByteArray(17, '\0');
}

void Write(const QString& path, const QByteArray& bytes) {
  MakeFolders(QFileInfo(path).path());
  ReplaceFile(path, bytes);
}

// The example sale shop whose first three scanned goods have pictures: bread on a local path of
// the till's own system ("\"-separated), milk on the share \\pics\goods (a folder stands for it),
// juice at a "/"-style address. A customer display processing lies in the external-components
// folder.
QString PictureShop() {
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/closing_sale_shop.json"_s)).toStdString());
  const QString local = TestPath(u"local/bread.png"_s);
  Write(local, Png(10, 20));
  Write(TestPath(u"share/milk.jpg"_s), Png(30, 40));
  Write(TestPath(u"address/juice.png"_s), Png(50, 60));
  shop["shares"] = {{"\\\\pics\\goods", TestPath(u"share"_s).toStdString()}};
  for (Json& goods : shop["goods"]) {
    const std::string code = goods["код"];
    if (code == "00001") goods["описаниерасширенное"] = QString(local).replace(u'/', u'\\').toStdString();
    if (code == "00002") goods["описаниерасширенное"] = "\\\\pics\\goods\\milk.jpg";
    if (code == "00006") {
      goods["описаниерасширенное"] = TestPath(u"address/juice.png"_s).toStdString();
      goods["остаток"] = 10;
    }
  }
  shop["settings"]["используемыеустройствадопвывода"] = nullptr;
  shop["processings"]["Displays/Customer.epf"] = {{"kind", "display"}, {"prog_id", "Glintel.v1_2"}};
  const QString path = TestPath(u"picture_shop.json"_s);
  ReplaceFile(path, QByteArray::fromStdString(shop.dump()));
  return path;
}

class GoodsPictureShow : public testing::Test {
 protected:
  GoodsPictureShow() : host_({u"--shop"_s, PictureShop()}) {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
    host_.Send({{"on", "1c"}, {"call", "МенеджерОбъектов"}, {"as", "objects"}});
    host_.Send({{"on", "objects"},
                {"call", "получитьобщийобъект"},
                {"args", {"Регистрация.Форма"}},
                {"as", "form"}});
    host_.Send({{"on", "form"}, {"get", "составчека"}, {"as", "lines"}});
    host_.Send({{"on", "form"}, {"get", "элементыформы"}, {"as", "elements"}});
    host_.Send({{"on", "form"}, {"get", "элементыотображениякартинки"}, {"as", "fields"}});
    host_.Send({{"on", "1c"}, {"call", "получитьтиппоимени"}, {"args", {"ПолеКартинки"}}, {"as", "type"}});
    // The layout's two goods picture fields, as the adaptive layout marks them.
    for (const char* name : {"Картинка_1", "Картинка_2"}) {
      host_.Send({{"on", "elements"}, {"call", "Добавить"}, {"args", {Object("type"), name}}, {"as", name}});
      host_.Call("fields", "Добавить", {Object(name)});
    }
    host_.Send({{"on", "form"}, {"get", "оплатыуслуг"}, {"as", "services"}});
    host_.Call("services", "Очистить");
    host_.Send({{"on", "form"}, {"get", "видыоплаты"}, {"as", "pays"}});
    host_.Send({{"on", "pays"}, {"call", "Получить"}, {"args", {0}}, {"as", "cash"}});
    OpenRegister();
    cache_ = QString::fromStdString(host_.Send({{"on", "1c"}, {"call", "каталогвременныхфайлов"}})["value"]) +
             u"Tillon5_Cache";
    QDir(cache_).removeRecursively();
  }

  // Register 1 of the workplace, the stand's fiscal processing, with its shift open and its check
  // fields as the configuration starts a check.
  void OpenRegister() {
    Till("fnkkm_init", {1, kNull, kNull}, "kkm");
    ASSERT_EQ(Till("fnkkm_opensession", {Object("kkm"), nullptr})["value"], true);
    host_.Send({{"on", "form"}, {"get", "образецоплатккм"}, {"as", "sample"}});
    host_.Send({{"on", "sample"}, {"call", "СкопироватьКолонки"}, {"as", "kkmrows"}});
    StartCheckFields(host_, "kkm", "kkmrows");
    for (const std::string card : {"bonus", "external"}) {
      host_.Send({{"on", "1c"},
                  {"call", "NewObject"},
                  {"args", {"Структура", "ЕстьОплата, Подтверждение", false, 0}},
                  {"as", card}});
    }
    host_.Set("kkm", "дисконтнобонуснаякарта", Object("bonus"));
    host_.Set("kkm", "картавнешнегопроцессинга", Object("external"));
    host_.Set("kkm", "секции", Json::array({1}));
  }

  Json Till(const std::string& method, const std::vector<Json>& args, const std::string& as = {}) {
    return host_.Expect("till", method, args, as);
  }
  // Activates line `n` of the check (from 0) and gives what each picture field shows: the
  // picture's size, or "" for the empty picture.
  std::vector<std::string> Activate(int n) {
    host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {n}}, {"as", "row"}});
    Till("приактивизациистрокитаблицызначений", {Object("form"), Object("row")});
    std::vector<std::string> shown;
    for (const char* name : {"Картинка_1", "Картинка_2"}) {
      host_.Send({{"on", name}, {"get", "Картинка"}, {"as", "picture"}});
      const int width = host_.Call("picture", "Ширина");
      const int height = host_.Call("picture", "Высота");
      shown.push_back(width == 0 ? "" : std::to_string(width) + "x" + std::to_string(height));
    }
    return shown;
  }
  int Copies() {
    const Json messages = host_.Get("stand", "Messages");
    return int(std::ranges::count_if(
        messages, [](const Json& m) { return m.get<std::string>().starts_with("КопироватьФайл"); }));
  }
  QStringList Cached() const { return QDir(cache_).entryList(QDir::Files, QDir::Name); }
  std::string Messages() { return host_.Get("stand", "Messages").dump(); }

  TillHost host_;
  QString cache_;
};

TEST_F(GoodsPictureShow, EachActivatedLineShowsItsGoodsPictureAndTheCloseEmptiesTheCache) {
  for (const char* barcode : {"4600000000017", "4600000000024", "4600000000062"})
    ASSERT_EQ(Till("добавитьпозициюпоштрихкоду", {barcode, -1, kNull, true, true, 0})["value"], true)
        << Messages();
  ASSERT_EQ(host_.Call("lines", "Количество"), 3);

  EXPECT_EQ(Activate(0), (std::vector<std::string>{"10x20", "10x20"})) << "opened in place";
  EXPECT_THAT(Cached(), testing::IsEmpty());
  EXPECT_EQ(Activate(1), (std::vector<std::string>{"30x40", "30x40"})) << "copied from the share";
  EXPECT_EQ(Activate(2), (std::vector<std::string>{"50x60", "50x60"})) << "copied from the address";
  EXPECT_EQ(Activate(1), (std::vector<std::string>{"30x40", "30x40"}));
  EXPECT_EQ(Copies(), 2) << "the share's picture once for both activations, and the address's";
  EXPECT_EQ(Cached(), (QStringList{u"00002.jpg"_s, u"00006.png"_s}));

  // The bread's picture file gone from where its goods says it lies.
  host_.Send({{"on", "lines"}, {"call", "Получить"}, {"args", {0}}, {"as", "row"}});
  host_.Send({{"on", "row"}, {"get", "Товар"}, {"as", "bread"}});
  host_.Set("bread", "ОписаниеРасширенное",
            QString(TestPath(u"local/gone.png"_s)).replace(u'/', u'\\').toStdString());
  EXPECT_EQ(Activate(0), (std::vector<std::string>{"", ""})) << "a missing file";

  host_.Set("kkm", "сумма", Json{{"currency", "263.90"}});
  host_.Set("cash", "Сумма", Json{{"currency", "300.00"}});
  host_.Call("stand", "AnswerNext", {Json{{"currency", "36.10"}}});
  ASSERT_EQ(Till("закрытьчек", {0, kNull})["value"], true) << Messages();
  EXPECT_THAT(Cached(), testing::IsEmpty());
  EXPECT_TRUE(QDir(cache_).exists());
}

// The customer display processing of the configuration, on the Epson display of a virtual cable:
// a scanned line shows through the component's own call, and "вывестинадисплейпокупателя" puts the
// close's lines on it through the same device form.
TEST_F(GoodsPictureShow, TheCustomerDisplayShowsWhatTheMethodSends) {
  VirtualDisplay display(kCom, VirtualDisplay::Model::kEpson);
  UpdateRegistry(RegistryRoot::kCurrentUser, u"software\\KorvelT\\Drivers\\CustomersDisplay",
                 [](RegistryKey& root) {
                   RegistryKey& key = root.Create(u"Device0"_s);
                   for (const auto& [name, value] : std::map<QString, RegistryValue>{{u"ComPort"_s, kCom},
                                                                                     {u"DisplType"_s, 6},
                                                                                     {u"Enabled"_s, 0},
                                                                                     {u"Number"_s, 1},
                                                                                     {u"Name"_s, u"Касса"_s},
                                                                                     {u"XMax"_s, 20},
                                                                                     {u"YMax"_s, 2},
                                                                                     {u"SymConv"_s, 1}})
                     key.SetValue(name, value);
                 });
  host_.Send({{"on", "1c"}, {"get", "ВнешниеОбработки"}, {"as", "processings"}});
  host_.Send({{"on", "processings"},
              {"call", "Создать"},
              {"args", {"/addins/Displays/Customer.epf"}},
              {"as", "display"}});
  host_.Send({{"on", "1c"},
              {"call", "NewObject"},
              {"args", {"Структура", "ССылкаНаФорму, НомерЛУ", Object("display"), 1}},
              {"as", "device"}});
  host_.Send({{"on", "1c"}, {"call", "NewObject"}, {"args", {"Массив"}}, {"as", "devices"}});
  host_.Call("devices", "Добавить", {Object("device")});
  host_.Set("data", "используемыеустройствадопвывода", Object("devices"));

  ASSERT_EQ(Till("добавитьпозициюпоштрихкоду", {"4600000000024", -1, kNull, true, true, 0})["value"], true)
      << Messages();
  EXPECT_TRUE(Eventually([&] { return display.Lines().value(1).trimmed() == ToOem(u"Итого: 89"); }))
      << display.Lines().join('|').toStdString();
  EXPECT_EQ(display.Lines().value(0), ToOem(u"Молоко 3,2%").leftJustified(20));

  host_.Send({{"on", "1c"},
              {"call", "NewObject"},
              {"args", {"Структура", "ПромежуточныйИтог", Json{{"currency", "89.00"}}}},
              {"as", "total"}});
  Till("вывестинадисплейпокупателя", {9, Object("total")});
  EXPECT_TRUE(Eventually([&] { return display.Lines().value(1).trimmed() == ToOem(u"Спасибо за покупку!"); }))
      << display.Lines().join('|').toStdString();
  EXPECT_EQ(display.Lines().value(0).trimmed(), ToOem(u"Итого: 89"));
  EXPECT_EQ(display.Refused(), 0);
  EXPECT_THAT(Messages(), HasSubstr("Дисплей покупателя 1: 9"));

  // The close sends its own lines; a form that no layout gave a list of picture fields closes
  // as well, with no cache to empty.
  host_.Set("form", "элементыотображениякартинки", Json());
  host_.Set("kkm", "сумма", Json{{"currency", "89.00"}});
  host_.Set("cash", "Сумма", Json{{"currency", "100.00"}});
  host_.Call("stand", "AnswerNext", {Json{{"currency", "11.00"}}});
  ASSERT_EQ(Till("закрытьчек", {0, kNull})["value"], true) << Messages();
}

}  // namespace
}  // namespace tillon
