#include "driver/common/command_names.h"

#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(CommandNames, ACodeGivesTheDevicesOwnName) {
  const std::pair<uint16_t, QString> cases[] = {
      {0x1F, u"Чтение таблицы"_s},
      {0xFF01, u"Запрос статуса ФН"_s},
      {0x44, u"Отчёт по кассирам"_s},
      {0xFF39, u"Получить статус информационного  обмена"_s},
      {0xFF60, u"Запрос параметра фискализации "_s},
      {0xFE, u"Сервисная команда"_s},
      {0x01FF, QString()},
      {0x6A, QString()},
      {0, QString()},
      {0xFFFF, QString()},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(GetCommandName(code), name) << std::hex << code;
}

TEST(CommandNames, TimeOutsAreThirtySecondsSaveForTheLongAndShortOnes) {
  const std::pair<uint16_t, uint32_t> cases[] = {
      {0x10, 5000},    {0x26, 5000},   {0x61, 20000},   {0x66, 35000},  {0xE0, 40000},
      {0xFF61, 40000}, {0x16, 60000},  {0xB9, 100000},  {0xB6, 150000}, {0xFF01, 30000},
      {0xFFFF, 30000}, {0x0011, 5000}, {0x1100, 30000},
  };
  for (const auto& [code, timeout] : cases) EXPECT_EQ(GetCommandTimeout(code), timeout) << std::hex << code;
}

}  // namespace
}  // namespace tillon::driver
