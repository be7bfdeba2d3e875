// The online cash register, verification and video control by method name, through the real
// tillhost on the example shop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using testing::HasSubstr;
using testing::Not;

// Refers to an object the host already holds under a name given earlier by "as", so that it can be
// passed as an argument.
Json Object(const std::string& name) { return {{"object", name}}; }

class PeripheralsShow : public testing::Test {
 protected:
  // The manager must be fetched before Shared is used, since Shared calls it by that name.
  PeripheralsShow() {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"get", "менеджеробъектов"}, {"as", "manager"}});
  }

  // Returns the whole reply: "value" is the method's result and "args" the arguments as they stand
  // after the call, which is how the tests see parameters the method changed.
  Json Till(const std::string& method, const std::vector<Json>& args, const std::string& as = {}) {
    return host_.Expect("till", method, args, as);
  }
  void Shared(const std::string& name, const std::string& as) {
    host_.Send({{"on", "manager"}, {"call", "получитьобщийобъект"}, {"args", {name}}, {"as", as}});
  }
  std::string Messages() { return host_.Get("stand", "Messages").dump(); }
  // Counts the calls into 1C made so far. Tests compare two readings, as the attaching may already
  // have added some.
  int Reads() { return host_.Get("stand", "AppDispatchReads").get<int>(); }

  TillHost host_;
};

// Sends a check with one line, then cancels it. The request count goes from 1 to 2, because the
// cancelling is a request of its own, and afterwards no check is left in the database. The cancel
// is called by its transliterated name, so both ways of naming a method are covered.
TEST_F(PeripheralsShow, AnOnlineCashCheckIsSentAndCancelled) {
  host_.Send({{"on", "till"}, {"call", "fnkkm_init"}, {"args", {1, {{"null", true}}, {{"null", true}}}}});
  Shared("Регистрация.Форма", "form");
  host_.Send({{"on", "form"}, {"get", "составчека"}, {"as", "lines"}});
  host_.Send({{"on", "lines"}, {"call", "Добавить"}, {"as", "line"}});
  host_.Set("line", "номерлуккм", 1);
  host_.Set("line", "наименование", "Хлеб «Бородинский»");
  host_.Set("line", "цена", {{"currency", "54.90"}});
  host_.Set("line", "сумма", {{"currency", "54.90"}});

  const Json sent = Till("узб_создатьиотправитьчек", {Object("form"), ""});
  EXPECT_EQ(sent["value"], true);
  EXPECT_EQ(sent["args"][1], "");
  // Fetched only after the sending, so the requests read from it are those which the method made
  // through the same shared object.
  Shared("МЛ.ОнлайнКассаУЗБ", "uzb");
  EXPECT_EQ(host_.Send({{"on", "uzb"}, {"get", "ЗапросыОператору"}, {"as", "requests"}})["ok"], true);
  EXPECT_EQ(host_.Call("requests", "Количество"), 1);
  EXPECT_THAT(Messages(), HasSubstr("ОнлайнКасса: реквизиты чека"));

  // The cancel takes the check as an object, so it is first fetched from the database of the cash
  // register's module.
  host_.Send({{"on", "uzb"}, {"call", "sqlite_получитьтекущийчек"}, {"as", "current"}});
  EXPECT_EQ(Till("_uzb_otmenitmzchek", {Object("current"), true})["value"], true);
  EXPECT_EQ(host_.Call("requests", "Количество"), 2);
  EXPECT_EQ(host_.Get("uzb", "ЧековВБД"), 0);
}

TEST_F(PeripheralsShow, AVerificationGivesANumberAndTakesTheCode) {
  host_.Send({{"on", "1c"},
              {"call", "NewObject"},
              {"args", {"Структура", "name,settings,displayName", "Sms.epf", "", "Код по СМС"}},
              {"as", "parameters"}});
  EXPECT_EQ(Till("вериф_инициализировать", {Object("parameters")})["value"], true);
  const Json number = Till("_verif_poluchitmznomerdljatranzakcii", {"Sms.epf"});
  EXPECT_EQ(number["value"], 1);
  // The code goes in as the second argument and the answer's text comes back in its place. The
  // wrong code does not use up the number: the right one is accepted for the same number just
  // after.
  const Json wrong = Till("вериф_отправитькодподтверждения", {"Sms.epf", "0000", number["value"]});
  EXPECT_EQ(wrong["value"], false);
  EXPECT_EQ(wrong["args"][1], "Неверный код");
  const Json right = Till("вериф_отправитькодподтверждения", {"Sms.epf", "1234", number["value"]});
  EXPECT_EQ(right["value"], true);
  EXPECT_EQ(right["args"][1], "Подтверждено");
  EXPECT_EQ(right["args"][2], 1) << "the third value went as a copy";
  EXPECT_EQ(Till("вериф_деинициализировать", {"Sms.epf"})["value"], true);
  EXPECT_THAT(Messages(), Not(HasSubstr("Ошибка")));
}

TEST_F(PeripheralsShow, VideoEventsReachALoadedProcessingAndNoneAskOneCWithout) {
  // Taken before the first video call, so that the comparison below covers these calls alone.
  const int before = Reads();
  Till("fnvc_storno", {1, 0});
  Till("_fnvc_addbuy", {3, 1, 10, 10, "4600000000017", 0});
  Till("fnvc_sendevent", {"ПередНачаломПечати", {{"null", true}}});
  Till("fnvc_pushcheck", {{{"currency", "54.90"}}});
  // Still false after four calls: sending events does not load a processing by itself, and the
  // calls succeed without one.
  EXPECT_EQ(Till("fnvc_isinited", {})["value"], false);
  EXPECT_EQ(Reads(), before) << "no processing, no call into 1C";

  EXPECT_EQ(Till("fnvc_init", {"Camera.epf", "Камера 1"})["value"], true);
  // The barcode is sent with a leading 01 and reaches the processing as 4600000000017, without it.
  // The currency 54.90 appears there as 54,9.
  Till("_fnvc_addbuy", {3, 2, {{"currency", "54.90"}}, {{"currency", "109.80"}}, "0104600000000017", 0});
  const Json event = Till("fnvc_sendevent", {"ПередНачаломПечати", {{"null", true}}});
  EXPECT_TRUE(event["args"][1].contains("object")) << "a Null datum comes back as the map that was sent";
  // The sum is given as text here, yet arrives as the number 54,9, like the currency value would.
  Till("fnvc_pushcheck", {"54.9"});
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: ДобавитьПокупку(3; 2; 54,9; 109,8; 4600000000017; 0)"));
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: ОтправитьСобытие(ПередНачаломПечати; {})"));
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: ОтложитьЧек(54,9)"));
  EXPECT_EQ(Till("fnvc_done", {})["value"], true);
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: деинициализация"));
}

// The example shop with a check whose customer wrote a condition block into his own data.
QString HostileShop() {
  // Starts from the example shop and replaces only what the advertising block reads: the terminal,
  // register 1 with check number 5, and fields of the form. The condition named in the model is
  // set to true there, so its text must print.
  Json shop = Json::parse(ReadFile(SourcePath(u"examples/shop.json"_s)).toStdString());
  shop["settings"]["получитьпостерминал"] = {{"код", 2}, {"наименование", "Касса 2"}};
  shop["registers"] = Json::array({{{"номер", 1},
                                    {"номерчека", 5},
                                    {"сумма", {{"currency", "89.00"}}},
                                    {"суммаскидки", 0},
                                    {"штрихкодчека", "2000005"},
                                    {"причинавнесения", nullptr}}});
  const Json fields = {{"дисконтнаякарта", nullptr},
                       {"режим", 1},
                       {"просмотрчека", false},
                       {"датачека", {{"date", "2026-03-02T12:30:00"}}},
                       {"текущийрежимчека", 0},
                       {"типзакрываемогочека", 0},
                       {"платкарта", nullptr},
                       {"получитьданныепокупателя", "Иванов <cond [ОткрытьЯщик()]>!</cond>"},
                       {"дисконтнобонусныйпроцессинг_кодкарты", nullptr},
                       {"условия", {{"Реклама", true}}}};
  // Set one by one, so that the form's other fields in the example shop stay; assigning the whole
  // object would drop them.
  for (const auto& [key, value] : fields.items()) shop["form"][key] = value;
  const QString file = TestPath(u"hostile.json"_s);
  ReplaceFile(file, QByteArray::fromStdString(shop.dump()));
  return file;
}

// The model's own condition is worked out, while the same notation inside the customer's data must
// come out as text, with its call never asked of the configuration. This holds only if values are
// put in without being read as part of the model again.
TEST(PeripheralsShowText, ACustomersConditionBlockPrintsAsText) {
  TillHost host({u"--shop"_s, HostileShop()});
  host.Attach("AddIn.Tallix", "till");
  host.Send({{"on", "1c"}, {"get", "тиллон5_dataaccess"}, {"as", "data"}});
  // Gets the register with number 1, whose check number 5 fills the first line of the block.
  host.Send({{"on", "data"}, {"call", "получитьккм"}, {"args", {1}}, {"as", "kkm"}});
  const std::string model =
      "<ad_block>Чек <НомерЧека>¶<ДанныеПокупателя>¶<cond [Реклама]>Скидки завтра</cond></ad_block>";
  const Json block = host.Send({{"on", "till"},
                                {"call", "получитьблокрекламы"},
                                {"args", {Object("kkm"), model, {{"null", true}}}},
                                {"as", "block"}});
  ASSERT_EQ(block["ok"], true) << block.dump();
  std::vector<std::string> texts;
  // The paragraph signs split the model into three lines, so three elements are expected in that
  // order. The text of an element is its value at index 5.
  for (int i = 0; i < host.Call("block", "Количество").get<int>(); ++i) {
    host.Send({{"on", "block"}, {"call", "Получить"}, {"args", {i}}, {"as", "element"}});
    texts.push_back(host.Call("element", "Получить", {5}).get<std::string>());
  }
  // The space after the customer's opening cond has become a no-break space (U+00A0), so the
  // expected text must hold that character and not a plain space.
  EXPECT_THAT(texts,
              testing::ElementsAre("Чек 5", "Иванов <cond\u00a0[ОткрытьЯщик()]>!</cond>", "Скидки завтра"))
      << "the configuration was asked only of its own condition";
}

}  // namespace
}  // namespace tillon
