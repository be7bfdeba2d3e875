// The test console against the built module and the loyalty processing stand.
#include <nlohmann/json.hpp>

#include "platform/core/code_page.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

QString Console(const QStringList& args) {
  const ProcessResult result = RunProcess(BuildPath(u"bin/Probecon"_s), args, "\n");
  EXPECT_EQ(result.exit_code, 0);
  return FromAnsi(result.output);
}

Json World() { return Json::parse(ReadFile(StateFolder() + u"/stands/loyalty.json").toStdString()); }

class ProbeconTest : public testing::Test {
 protected:
  ProbeconTest() {
    MakeFolders(MachineDataFolder() + u"/Midora");
    ReplaceFile(MachineDataFolder() + u"/Midora/velqterm.ini", "[Terminal]\r\n");
    MakeFolders(StateFolder() + u"/stands");
    ReplaceFile(StateFolder() + u"/stands/loyalty.json", R"({"cards": {"7700000017": 10000, "55": 100}})");
  }
};

TEST_F(ProbeconTest, RunsABalanceASaleItsReturnAndABonusPayment) {
  const QString output = Console({u"7700000017"_s, u"-s"_s, u"25"_s, u"/B"_s, u"5"_s});
  EXPECT_THAT(output.toStdString(),
              testing::StartsWith("Информация о модуле.\n\tВерсия протокола: 7\n\tИмя: \"Мидора\"\n"
                                  "\tДополнтельная информация: \n\t\tReadCardOnCash: 1\n"));
  for (const char* line :
       {"Успешно.\nИнформация о карте:\n\tНомер: 7700000017\n\tБаланс: 100\n\tСкидка: 0\n",
        "Продажа с начислением бонусов...\n\tКарта: 7700000017\n\tСумма чека: 25\n...Успешно.\n"
        "\tНачислено баллов: 1.25\n\tСообщение: Чек проведён\n\tСтрока продажи: \n"
        "\tСтрока для печати: \n*****",
        "Возврат начисленных бонусов...\n\tКарта: 7700000017\n\tСумма чека: -25\n...Успешно.\n"
        "\tНачислено баллов: -1.25\n",
        "Продажа со списанием бонусов...\n\tКарта: 7700000017\n\tСумма чека: 25\n"
        "\tБаллов для списания: 5\n...Успешно.\n\tСписано баллов: 5\n"})
    EXPECT_THAT(output.toStdString(), testing::HasSubstr(line));
  EXPECT_THAT(output.toStdString(), testing::Not(testing::HasSubstr("Error")));
  const Json cheques = World()["cheques"];
  ASSERT_EQ(cheques.size(), 3u);
  EXPECT_EQ(cheques[0]["sum"], 2500);
  EXPECT_EQ(cheques[1]["kind"], "return");
  EXPECT_EQ(cheques[2]["sum"], 2500);
  EXPECT_EQ(cheques[2]["paid"], 500);
}

TEST_F(ProbeconTest, OptionsWithoutValuesOrWithZeroKeepTheirDefaults) {
  const struct {
    QStringList args;
    int64_t sale, refund, points;
  } cases[] = {
      {{u"7700000017"_s, u"-b"_s, u"0"_s}, 1000, 1000, 500},
      // The processing refuses to let points pay for more than half of a cheque of 0.
      {{u"7700000017"_s, u"-s"_s, u"0"_s}, 0, 500, 0},
      {{u"7700000017"_s, u"-s"_s}, 1000, 1000, 500},
  };
  for (const auto& row : cases) {
    ReplaceFile(StateFolder() + u"/stands/loyalty.json", R"({"cards": {"7700000017": 10000}})");
    const QString output = Console(row.args);
    const Json cheques = World()["cheques"];
    EXPECT_EQ(cheques[0]["sum"], row.sale) << row.args.join(u' ');
    EXPECT_EQ(cheques[1]["sum"], row.refund) << row.args.join(u' ');
    ASSERT_EQ(cheques.size(), row.points ? 3u : 2u) << output;
    if (row.points) {
      EXPECT_EQ(cheques[2]["paid"], row.points) << row.args.join(u' ');
    }
  }
}

TEST_F(ProbeconTest, AModuleErrorStopsTheSequence) {
  RemoveFile(MachineDataFolder() + u"/Midora/velqterm.ini");
  EXPECT_THAT(Console({u"7700000017"_s}).toStdString(),
              testing::EndsWith("Error: Ошибка выполнения модуля (источник: Init): 2(00000002), Ошибка "
                                "инициализации: Ini файл 'velqterm.ini' не найден\n"));
  ReplaceFile(MachineDataFolder() + u"/Midora/velqterm.ini", "[Terminal]\r\n");
  EXPECT_THAT(
      Console({u"1"_s}).toStdString(),
      testing::EndsWith("Запрос информации о карте...\nError: Ошибка выполнения модуля (источник: "
                        "GetDiscountCardInfo): 3(00000003), Ошибка получения информации о карте: Карта "
                        "не найдена\n"));
}

}  // namespace
}  // namespace tillon
