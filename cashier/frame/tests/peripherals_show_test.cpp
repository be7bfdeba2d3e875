// The online cash register, verification and video control by method name, through the real
// tillhost on the example shop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/testing/till_host.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
using testing::HasSubstr;
using testing::Not;

Json Object(const std::string& name) { return {{"object", name}}; }

class PeripheralsShow : public testing::Test {
 protected:
  PeripheralsShow() {
    host_.Attach("AddIn.Tallix", "till");
    host_.Send({{"on", "1c"}, {"get", "менеджеробъектов"}, {"as", "manager"}});
  }

  Json Till(const std::string& method, const std::vector<Json>& args, const std::string& as = {}) {
    Json request = {{"on", "till"}, {"call", method}, {"args", args}};
    if (!as.empty()) request["as"] = as;
    const Json answer = host_.Send(request);
    EXPECT_EQ(answer["ok"], true) << method << ": " << answer.dump();
    return answer;
  }
  void Shared(const std::string& name, const std::string& as) {
    host_.Send({{"on", "manager"}, {"call", "получитьобщийобъект"}, {"args", {name}}, {"as", as}});
  }
  std::string Messages() { return host_.Get("stand", "Messages").dump(); }
  int Reads() { return host_.Get("stand", "AppDispatchReads").get<int>(); }

  TillHost host_;
};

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
  Shared("МЛ.ОнлайнКассаУЗБ", "uzb");
  EXPECT_EQ(host_.Send({{"on", "uzb"}, {"get", "ЗапросыОператору"}, {"as", "requests"}})["ok"], true);
  EXPECT_EQ(host_.Call("requests", "Количество"), 1);
  EXPECT_THAT(Messages(), HasSubstr("ОнлайнКасса: реквизиты чека"));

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
  const int before = Reads();
  Till("fnvc_storno", {1, 0});
  Till("_fnvc_addbuy", {3, 1, 10, 10, "4600000000017", 0});
  Till("fnvc_sendevent", {"ПередНачаломПечати", {{"null", true}}});
  Till("fnvc_pushcheck", {{{"currency", "54.90"}}});
  EXPECT_EQ(Till("fnvc_isinited", {})["value"], false);
  EXPECT_EQ(Reads(), before) << "no processing, no call into 1C";

  EXPECT_EQ(Till("fnvc_init", {"Camera.epf", "Камера 1"})["value"], true);
  Till("_fnvc_addbuy", {3, 2, {{"currency", "54.90"}}, {{"currency", "109.80"}}, "0104600000000017", 0});
  const Json event = Till("fnvc_sendevent", {"ПередНачаломПечати", {{"null", true}}});
  EXPECT_TRUE(event["args"][1].contains("object")) << "a Null datum comes back as the map that was sent";
  Till("fnvc_pushcheck", {"54.9"});
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: ДобавитьПокупку(3; 2; 54,9; 109,8; 4600000000017; 0)"));
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: ОтправитьСобытие(ПередНачаломПечати; {})"));
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: ОтложитьЧек(54,9)"));
  EXPECT_EQ(Till("fnvc_done", {})["value"], true);
  EXPECT_THAT(Messages(), HasSubstr("Видеоконтроль: деинициализация"));
}

}  // namespace
}  // namespace tillon
