#include "driver/common/device_errors.h"

#include "driver/common/register_names.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TEST(DeviceErrors, AnErrorByteGivesTheDevicesText) {
  struct Case {
    int32_t code;
    bool cap_fn;
    QString text;
  };
  const Case cases[] = {
      {0x00, false, u"Ошибок нет"_s},
      {0x01, false, u"Неисправен накопитель ФП 1, ФП 2 или часы"_s},
      {0x01, true, u"Неизвестная команда, неверный формат посылки или неизвестные параметры"_s},
      {0x4F, false, u"Неверный пароль"_s},
      {0x4F, true, u"Неверный пароль"_s},
      {0x45, false, u"Cумма всех типов оплаты меньше итога чека"_s},
      {0x51, false, u"переполнение накоплений наличными в смене"_s},
      {0x21, true, u"Нет связи с ФН. Фатальная ошибка !!!"_s},
      {0xAC, true, u"В реквизите 2007 содержится КМ, который ранее не проверялся в ФН"_s},
      {0xF5, true, u"Переполнение кадра ответа"_s},
      {0x0C, false, u"Неизвестный код ошибки"_s},
      {0xFF, true, u"Неизвестный код ошибки"_s},
      {-1, false, u"Неизвестный код ошибки"_s},
  };
  for (const Case& c : cases) EXPECT_EQ(TPrinterError::GetDescription(c.code, c.cap_fn), c.text) << c.code;
  EXPECT_EQ(TPrinterError::GetDescription(0x45, false)[0], u'C');  // the device's own Latin letter
}

TEST(DeviceErrors, ModesAndSubmodesHaveTextsAndFallbacks) {
  EXPECT_EQ(GetECRModeDescription(0x04), u"Закрытая смена");
  EXPECT_EQ(GetECRModeDescription(0x88), u"Открытый документ: продажа. (Чек коррекции)");
  EXPECT_EQ(GetECRModeDescription(0x6E), u"Ожидание извлечения ПД");
  EXPECT_EQ(GetECRModeDescription(0), u"Неизвестный режим: 0");
  EXPECT_EQ(GetECRModeDescription(0x90), u"Неизвестный режим: 144. (Чек коррекции)");
  EXPECT_EQ(GetAdvancedModeDescription(3), u"После активного отсутствия бумаги");
  EXPECT_EQ(GetAdvancedModeDescription(6), u"Неизвестный подрежим устройства (6)");
  EXPECT_EQ(GetDeviceCodeDescription(4), u"VNRAM");
  EXPECT_EQ(GetDeviceCodeDescription(0), u"Неизвестный код устройства (0)");
}

TEST(DeviceErrors, PollBytesDescribeTheBillValidator) {
  EXPECT_EQ(PollToDescription(27, 5), u"Устройство занято. Освобождение через: 500 мс");
  EXPECT_EQ(PollToDescription(28, 104), u"Купюра не принята. Причина: Запрещенный номинал купюры");
  EXPECT_EQ(PollToDescription(28, 107), u"Купюра не принята. Причина: Неизвестная причина");
  EXPECT_EQ(PollToDescription(71, 95), u"Ошибка датчика ёмкости");
  EXPECT_EQ(PollToDescription(71, 1), u"Неизвестное значение Poll2");
  EXPECT_EQ(PollToDescription(129, 7), u"Купюра принята в хранилище. Тип купюры: 7");
  EXPECT_EQ(PollToDescription(20, 0), u"Ожидание купюры");
  EXPECT_EQ(PollToDescription(22, 0), u"Неизвестное значение Poll1");
}

TEST(DeviceErrors, BaudIndexesWordsAndLanguages) {
  EXPECT_EQ(BaudRateToStr(0), u"2400");
  EXPECT_EQ(BaudRateToStr(9), u"921600");
  EXPECT_EQ(BaudRateToStr(10), u"");
  EXPECT_EQ(BaudRateToStr(-1), u"");
  EXPECT_EQ(WordToStr(0x1234), Hex("34 12"));
  EXPECT_EQ(GetLanguageName(9), u"Туркменская");
  EXPECT_EQ(GetLanguageName(11), u"Неизвестная");
}

int CountNamed(QString (*name)(int32_t, bool), int32_t last) {
  int count = 0;
  for (int32_t number = -1; number <= last + 1; ++number)
    count += name(number, false) != u"Описание недоступно";
  return count;
}

TEST(RegisterNames, EveryRegisterOfTheSchemeHasItsName) {
  EXPECT_EQ(CountNamed(GetCashRegisterName, 5000), 585);
  EXPECT_EQ(CountNamed(GetOperRegisterName, 300), 198);
  const std::tuple<int32_t, bool, QString> cash[] = {
      {0, false, u"Накопление продаж в 1 отдел в чеке"_s},
      {63, false, u"Накопление возврата покупок в 16 отдел в чеке"_s},
      {69, false, u"Накопление надбавок на покупок в чеке"_s},
      {121 + 77, false, u"Накопление оплат покупок видом оплаты 2 в смене"_s},
      {121 + 119, false, u"Накопления по налогу Г с возврата покупок в смене"_s},
      {120, false, u"Наличность в кассе на момент закрытия чека"_s},
      {246, false, u"Сумма покупок в смене из ЭКЛЗ "_s},
      {253, false, u"Описание недоступно"_s},
      {255, false, u"Накопления по аннулированиям в смене"_s},
      {255, true, u"Не используется"_s},
      {244, true, u"Не используется"_s},
      {249, true, u"Сумма аннулированных продаж в смене"_s},
      {4143, false, u"Накопление оплат возврата покупок видом оплаты 16 в чеке"_s},
      {4144, false, u"Накопление оплат продаж видом оплаты 5 в смене"_s},
      {4205, false, u"Накопления по налогу 10/110 с покупок в чеке"_s},
      {4228, false, u"Итоги ФН: кол-во смен"_s},
      {4230, false, u"Итоги ФН: Кол-во операций с признаком расчета «приход»"_s},
      {4242, false, u"Итоги ФН: Итоговая сумма НДС чека по расч. ставке 10/110 (приход)"_s},
      {4282, false, u"Итоги ФН: Кол-во чеков коррекций со всеми признаками расчётов"_s},
      {4290, false, u"Итоги ФН: Итоговая сумма по чекам коррекции с признаком расчета «возврат расхода»"_s},
      {4319, false, u"Итоги смены ФН: Кол-во операций с признаком расчета «расход»"_s},
      {4332, false, u"Итоги смены ФН: Кол-во операций признака расчета возврат расхода"_s},
      {4362, false,
       u"Непереданные чеки ФН: Итоговая сумма по чекам и чекам коррекции с признаком расчета «Возврат расхода»"_s},
      {4426, false, u"Накопление по чекам коррекции возврата расхода в смене по типу оплаты 16"_s},
      {4427, false, u"Описание недоступно"_s},
  };
  for (const auto& [number, cap_fn, name] : cash)
    EXPECT_EQ(GetCashRegisterName(number, cap_fn), name) << number;
  const std::tuple<int32_t, bool, QString> operation[] = {
      {72, false, u"Количество продаж в 1 отдел в смене"_s},
      {69, false, u"Количество надбавок на покупок в чеке"_s},
      {141, false, u"Количество надбавок на покупки в смене"_s},
      {139, false, u"Количество скидок с возврата покупок в смене"_s},
      {170, false, u"Количество отчетов по  номеру КПК  из ЭКЛЗ"_s},
      {185, false, u"Сквозной номер документа"_s},
      {185, true, u"Сквозной номер документа (младшее слово)"_s},
      {191, false, u"Описание недоступно"_s},
      {191, true, u"Не используется"_s},
      {203, true, u"Количество чеков коррекции расхода за смену"_s},
      {144, true, u"Количество чеков продаж в смене"_s},
  };
  for (const auto& [number, cap_fn, name] : operation)
    EXPECT_EQ(GetOperRegisterName(number, cap_fn), name) << number;
}

}  // namespace
}  // namespace tillon::driver
