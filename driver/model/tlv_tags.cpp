#include "driver/model/tlv_tags.h"

#include <algorithm>
#include <array>

#include "driver/common/bin_utils.h"
#include "driver/common/driver_utils.h"
#include "driver/common/resources.h"
#include "driver/model/format_tlv.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

struct CatalogueRow {
  int32_t number;
  uint32_t type;
  int32_t length;
  bool fixed;
  const char16_t* short_name;  // {rate} and {rate2} stand for the two rate texts
  const char16_t* description;
};

// In the order the documents list them. The second markup row after the discount amount bears
// 1035: it once repeated 1034, which lookups by number never reached.
constexpr CatalogueRow kCatalogue[] = {
    {1000, 7, 0, false, u"НАИМ. ДОК.", u"наименование документа"},
    {1001, 0, 1, false, u"АВТОМАТ. РЕЖИМ", u"признак автоматического режима"},
    {1002, 0, 1, false, u"АВТОНОМН. РЕЖИМ", u"признак автономного режима"},
    {1005, 7, 256, false, u"АДР. ОП. ПЕРЕВОДА", u"адрес оператора перевода"},
    {1008, 7, 64, false, u"ТЕЛ. ИЛИ EMAIL ПОКУПАТЕЛЯ", u"телефон или электронный адрес покупателя"},
    {1009, 7, 256, false, u"АДР.РАСЧЕТОВ", u"адрес расчетов"},
    {1010, 3, 8, false, u"РАЗМЕР ВОЗНАГР. БАНК. АГЕНТА", u"размер вознаграждения банковского агента"},
    {1011, 3, 8, false, u"РАЗМЕР ВОЗНАГР. ПЛАТ. АГЕНТА", u"размер вознаграждения платежного агента"},
    {1012, 6, 4, false, u"ДАТА, ВРЕМЯ", u"дата, время"},
    {1013, 7, 20, false, u"ЗН ККТ", u"заводской номер ККТ"},
    {1016, 7, 12, true, u"ИНН ОП. ПЕРЕВОДА", u"ИНН оператора перевода"},
    {1017, 7, 12, true, u"ИНН ОФД", u"ИНН ОФД"},
    {1018, 7, 12, true, u"ИНН", u"ИНН пользователя"},
    {1020, 3, 6, false, u"ИТОГ", u"сумма расчета, указанного в чеке (БСО)"},
    {1021, 7, 64, false, u"КАССИР", u"кассир"},
    {1022, 0, 1, false, u"КОД ОТВЕРА ОФД", u"код ответа ОФД"},
    {1023, 11, 8, false, u"КОЛ-ВО ПРЕДМ. РАСЧЕТА", u"количество предмета расчета"},
    {1026, 7, 64, false, u"ОПЕРАТОР ПЕРЕВОДА", u"наименование оператора перевода"},
    {1030, 7, 128, false, u"НАИМЕН. ПРЕДМ. РАСЧЕТА", u"наименование предмета расчета"},
    {1031, 3, 6, false, u"НАЛИЧНЫМИ", u"сумма по чеку (БСО) наличными"},
    {1036, 7, 20, false, u"АВТОМАТ", u"номер автомата"},
    {1037, 7, 20, true, u"РН ККТ", u"регистрационный номер ККТ"},
    {1038, 2, 4, false, u"СМЕНА", u"номер смены"},
    {1040, 2, 4, false, u"ФД", u"номер ФД"},
    {1041, 7, 16, true, u"ФН", u"номер ФН"},
    {1042, 2, 4, false, u"НОМЕР ЧЕКА ЗА СМЕНУ", u"номер чека за смену"},
    {1043, 3, 6, false, u"СТОИМ. ПРЕДМ. РАСЧЕТА", u"стоимость предмета расчета"},
    {1044, 7, 24, false, u"ОП. АГЕНТА", u"операция платежного агента"},
    {1045, 7, 24, false, u"ОПЕРАЦИЯ БАНК. СУБАГЕНТА", u"операция банковского субагента"},
    {1046, 7, 256, false, u"ОФД", u"наименование ОФД"},
    {1048, 7, 256, false, u"НАИМЕН. ПОЛЬЗ.", u"наименование пользователя"},
    {1050, 0, 1, false, u"РЕСУРС ФН МЕНЕЕ 30 ДНЕЙ", u"признак исчерпания ресурса ФН"},
    {1051, 0, 1, false, u"РЕСУРС ФН МЕНЕЕ 3 ДНЕЙ", u"признак необходимости срочной замены ФН"},
    {1052, 0, 1, false, u"ПАМЯТЬ ФН ЗАПОЛНЕНА", u"признак переполнения памяти ФН"},
    {1053, 0, 1, false, u"ОФД НЕ ОТВЕЧАЕТ", u"признак превышения времени ожидания ответа ОФД"},
    {1054, 0, 1, false, u"ПРИЗН. РАСЧЕТА", u"признак расчета"},
    {1055, 0, 1, false, u"СНО", u"применяемая система налогообложения"},
    {1056, 0, 1, false, u"ШФД", u"признак шифрования"},
    {1057, 0, 1, false, u"ПРИЗН. ПЛАТ. АГЕНТА", u"признак платежного агента"},
    {1059, 8, 1024, false, u"ПРЕДМ. РАСЧЕТА", u"предмет расчета"},
    {1060, 7, 256, false, u"САЙТ ФНС", u"адрес сайта ФНС"},
    {1062, 0, 1, false, u"СНО", u"системы налогообложения"},
    {1068, 8, 9, false, u"СООБЩ. ОПЕРАТОРА ДЛЯ ФН", u"сообщение оператора для ФН"},
    {1073, 7, 19, false, u"ТЛФ. ПЛ. АГЕНТА", u"телефон платежного агента"},
    {1074, 7, 19, false, u"ТЛФ. ОП. ПР. ПЛАТЕЖА", u"телефон оператора по приему платежей"},
    {1075, 7, 19, false, u"ТЛФ. ОП. ПЕРЕВОДА", u"телефон оператора перевода"},
    {1077, 9, 6, false, u"ФП", u"ФП документа"},
    {1078, 9, 16, false, u"ФП ОПЕРАТОРА", u"ФП оператора"},
    {1079, 3, 6, false, u"ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.", u"цена за единицу предмета расчета"},
    {1080, 7, 16, false, u"ШК EAN 13", u"штриховой код EAN 13"},
    {1081, 3, 6, false, u"БЕЗНАЛИЧНЫМИ", u"сумма по чеку (БСО) безналичными"},
    {1082, 7, 19, false, u"ТЕЛ. БАНК. СУБАГЕНТА", u"телефон банковского субагента"},
    {1083, 7, 19, false, u"ТЕЛ. ПЛАТ. СУБАГЕНТА", u"телефон платежного субагента"},
    {1084, 8, 320, false, u"ДОП. РЕКВИЗИТ ПОЛЬЗОВ.", u"дополнительный реквизит пользователя"},
    {1085, 7, 64, false, u"НАИМЕН. ДОП. РЕКВИЗИТ. ПОЛЬЗОВ.",
     u"наименование дополнительного реквизита пользователя"},
    {1086, 7, 256, false, u"ЗНАЧ. ДОП. РЕКВИЗИТ. ПОЛЬЗОВ.",
     u"значение дополнительного реквизита пользователя"},
    {1097, 2, 4, false, u"НЕПЕРЕДАННЫХ ФД", u"количество непереданных ФД"},
    {1098, 6, 4, false, u"ФД НЕ ПЕРЕДАНЫ С", u"дата и время первого из непереданных ФД"},
    {1101, 0, 1, false, u"ИЗМ. СВЕД. О ККТ", u"код причины перерегистрации"},
    {1102, 3, 6, false, u"СУММА НДС {rate}%", u"сумма НДС чека по ставке {rate}%"},
    {1103, 3, 6, false, u"СУММА НДС 10%", u"сумма НДС чека по ставке 10%"},
    {1104, 3, 6, false, u"СУММА С НДС 0%", u"сумма расчета по чеку с НДС по ставке 0%"},
    {1105, 3, 6, false, u"СУММА БЕЗ НДС", u"сумма расчета по чеку без НДС"},
    {1106, 3, 6, false, u"СУММА НДС {rate2}", u"сумма НДС чека по расч. ставке {rate2}"},
    {1107, 3, 6, false, u"СУММА НДС 10/110", u"сумма НДС чека по расч. ставке 10/110"},
    {1108, 0, 1, false, u"ККТ ДЛЯ ИНТЕРНЕТ", u"признак ККТ для расчетов только в Интернет"},
    {1109, 0, 1, false, u"ККТ ДЛЯ УСЛУГ", u"признак расчетов за услуги"},
    {1110, 0, 1, false, u"АС БСО", u"признак АС БСО"},
    {1111, 2, 4, false, u"ФД ЗА СМЕНУ", u"общее количество ФД за смену"},
    {1112, 8, 160, false, u"СКИДКА/НАЦЕНКА", u"скидка/наценка"},
    {1113, 7, 64, false, u"НАИМ.СКИДКИ", u"наименование скидки"},
    {1114, 7, 64, false, u"НАИМ.НАЦЕНКИ", u"наименование наценки"},
    {1063, 11, 8, false, u"СКИДКА(СТАВКА)", u"скидка (ставка)"},
    {1034, 11, 8, false, u"НАЦЕНКА(СТАВКА)", u"наценка (ставка)"},
    {1064, 3, 8, false, u"СКИДКА(СУММА)", u"скидка (сумма)"},
    {1035, 3, 8, false, u"НАЦЕНКА(СУММА)", u"наценка (сумма)"},
    {1116, 2, 4, false, u"ПЕРВЫЙ НЕПЕРЕДАННЫЙ ФД", u"номер первого непереданного документа"},
    {1117, 7, 64, false, u"АДР. ЭЛ. ПОЧТЫ ОТПРАВ. ЧЕКА", u"адрес электронной почты отправителя чека"},
    {1118, 2, 4, false, u"ЧЕКОВ ЗА СМЕНУ", u"количество чеков (БСО) за смену"},
    {1119, 7, 19, false, u"ТЛФ. ОПЕР. ПО ПРИЕМУ ПЛАТ.", u"телефон оператора по приему платежей"},
    {1126, 0, 1, false, u"ПРОВЕДЕНИЕ ЛОТЕРЕИ", u"признак проведения лотереи"},
    {1129, 8, 116, false, u"СЧЕТЧИКИ ОПЕР. \"ПРИХОД\"", u"счетчики операций \"приход\""},
    {1130, 8, 116, false, u"СЧЕТЧИКИ ОПЕР. \"ВОЗВР. ПРИХОДА\"", u"счетчики операций \"возврат прихода\""},
    {1131, 8, 116, false, u"СЧЕТЧИКИ ОПЕР. \"РАСХОД\"", u"счетчики операций \"расход\""},
    {1132, 8, 116, false, u"СЧЕТЧИКИ ОПЕР. \"ВОЗВР. РАСХОДА\"", u"счетчики операций \"возврат расхода\""},
    {1133, 8, 216, false, u"ЧЕКИ (БСО) КОРРЕКЦИИ", u"счетчики операций по чекам коррекции"},
    {1134, 2, 4, false, u"ВСЕГО ЧЕКОВ", u"количество чеков (БСО) со всеми признаками расчетов"},
    {1135, 2, 4, false, u"КОЛ.ЧЕКОВ ПО ПРИЗН.РАСЧ.", u"количество чеков по признаку расчетов"},
    {1136, 3, 8, false, u"СУММА НАЛИЧН.В ЧЕКАХ(БСО)", u"итоговая сумма в чеках (БСО) наличными"},
    {1138, 3, 8, false, u"СУММА БЕЗНАЛИЧН.В ЧЕКАХ(БСО)", u"итоговая сумма в чеках (БСО) безналичными"},
    {1139, 3, 8, false, u"СУММА НДС {rate}%", u"сумма НДС по ставке {rate}%"},
    {1140, 3, 8, false, u"СУММА НДС 10%", u"сумма НДС по ставке 10%"},
    {1141, 3, 8, false, u"СУМ. НДС РАСЧ. {rate2}", u"сумма НДС по расч. ставке {rate2}"},
    {1142, 3, 8, false, u"СУМ. НДС РАСЧ. 10/110", u"сумма НДС по расч. ставке 10/110"},
    {1143, 3, 8, false, u"ОБОРОТ С НДС 0%", u"сумма расчетов с НДС по ставке 0%"},
    {1144, 2, 4, false, u"ЧЕКОВ(БСО)", u"количество чеков (БСО) со всеми признаками расчетов"},
    {1145, 8, 100, false, u"СЧЕТЧ. ПО ПРИЗН. \"ПРИХОД\"", u"счетчики по признаку \"приход\""},
    {1146, 8, 100, false, u"СЧЕТЧ. ПО ПРИЗН. \"РАСХОД\"", u"счетчики по признаку \"расход\""},
    {1148, 2, 4, false, u"КОЛ-ВО САМОСТ. КОРРЕКТИРОВОК", u"количество самостоятельных корректировок"},
    {1149, 2, 4, false, u"КОЛ-ВО КОРРЕКТИРОВОК ПО ПРЕДПИС.", u"количество корректировок по предписанию"},
    {1151, 3, 8, false, u"СУММА КОРРЕКЦИЙ НДС {rate}%", u"сумма коррекций НДС по ставке {rate}%"},
    {1152, 3, 8, false, u"СУММА КОРРЕКЦИЙ НДС 10%", u"сумма коррекций НДС по ставке 10%"},
    {1153, 3, 8, false, u"СУММА КОРРЕКЦИЙ НДС ПО РАСЧ. СТ. {rate2}",
     u"сумма коррекций НДС по расч. ставке {rate2}"},
    {1154, 3, 8, false, u"СУММА КОРРЕКЦИЙ НДС ПО РАС. СТ. 10/110",
     u"сумма коррекций НДС расч. ставке 10/110"},
    {1155, 3, 8, false, u"СУММА КОРРЕКЦИЙ НДС 0%", u"сумма коррекций с НДС по ставке 0%"},
    {1157, 8, 708, false, u"СЧЕТЧИКИ ИТОГОВ ФН", u"счетчики итогов ФН"},
    {1158, 8, 708, false, u"НЕПЕРЕДАНО", u"счетчики итогов непереданных ФД"},
    {1162, 9, 32, false, u"КТ", u"код товара"},
    {1171, 7, 19, false, u"ТЛФ. ПОСТ.", u"телефон поставщика"},
    {1173, 0, 1, false, u"ТИП КОРРЕКЦИИ", u"тип коррекции"},
    {1174, 8, 292, false, u"ОСН. ДЛЯ КОРР.", u"основание для коррекции"},
    {1177, 7, 256, false, u"НАИМЕН. ОСН. ДЛЯ КОРРЕКЦ", u"наименование основания для коррекции"},
    {1178, 6, 4, false, u"ДАТА СОВЕРШ. КОРРЕКТ. РАСЧ.", u"дата совершения корректируемого расчета"},
    {1179, 7, 32, false, u"НОМЕР ПРЕДПИС. НАЛОГ. ОРГ.", u"номер предписания налогового органа"},
    {1183, 3, 8, false, u"ОБОРОТ БЕЗ НДС", u"сумма расчетов без НДС"},
    {1184, 3, 8, false, u"КОР.ОБОРОТА БЕЗ НДС", u"сумма коррекций без НДС"},
    {1187, 7, 256, false, u"МЕСТО РАСЧЕТОВ", u"место расчетов"},
    {1188, 7, 8, false, u"ВЕР. ККТ", u"версия ККТ"},
    {1189, 0, 1, false, u"ФФД ККТ", u"версия ФФД ККТ"},
    {1190, 0, 1, false, u"ФФД ФН", u"версия ФФД ФН"},
    {1191, 7, 64, false, u"ДОП. РЕКВ. ПРЕДМ. РАСЧЕТА", u"дополнительный реквизит предмета расчета"},
    {1192, 7, 16, false, u"ДОП. РЕКВ. ЧЕКА БСО", u"дополнительный реквизит чека (БСО)"},
    {1193, 0, 1, false, u"ПРОВЕДЕНИЕ АЗАРТНОЙ ИГРЫ", u"признак проведения азартных игр"},
    {1194, 8, 708, false, u"СЧЕТЧИКИ ИТОГОВ СМЕНЫ", u"счетчики итогов смены"},
    {1196, 7, 0, false, u"QR-КОД", u"QR-код"},
    {1197, 7, 16, false, u"ЕД. ИЗМЕР. ПРЕДМЕТА РАСЧ.", u"единица измерения предмета расчета"},
    {1198, 3, 6, false, u"РАЗМ. НДС ЗА ЕД. ПРЕДМ. РАСЧ.", u"размер НДС за единицу предмета расчета"},
    {1199, 0, 1, false, u"СТАВКА НДС", u"ставка НДС"},
    {1200, 3, 6, false, u"СУММА НДС ЗА ПРЕДМ. РАСЧ.", u"сумма НДС за предмет расчета"},
    {1201, 3, 8, false, u"СУММА ВСЕГО", u"общая итоговая сумма в чеках (БСО)"},
    {1203, 7, 12, true, u"ИНН КАССИРА", u"ИНН кассира"},
    {1205, 2, 4, false, u"ИЗМ. СВЕД. О ККТ", u"коды причин изменения сведений о ККТ"},
    {1206, 0, 1, false, u"СООБЩ. ОПЕР.", u"сообщение оператора"},
    {1207, 0, 1, false, u"ПОДАКЦИЗНЫЕ ТОВАРЫ", u"признак торговли подакцизными товарами"},
    {1208, 7, 256, false, u"САЙТ ЧЕКОВ", u"сайт чеков"},
    {1209, 0, 1, false, u"ВЕРСИЯ ФФД", u"версия ФФД"},
    {1212, 0, 1, false, u"ПРИЗН. ПРЕДМЕТА РАСЧ.", u"признак предмета расчета"},
    {1213, 1, 2, false, u"РЕСУРС КЛЮЧЕЙ", u"ресурс ключей ФП"},
    {1214, 0, 1, false, u"ПРИЗН. СПОСОБА РАСЧ.", u"признак способа расчета"},
    {1215, 3, 6, false, u"ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)",
     u"сумма по чеку (БСО) предоплатой (зачетом аванса))"},
    {1216, 3, 6, false, u"ПОСЛЕДУЮЩАЯ ОПЛАТА (КРЕДИТ)", u"сумма по чеку (БСО) постоплатой (в кредит)"},
    {1217, 3, 6, false, u"ИНАЯ ФОРМА ОПЛАТЫ", u"сумма по чеку (БСО) встречным предоставлением"},
    {1218, 3, 8, false, u"СУММА ПРЕДВАРИТЕЛЬНЫХ ОПЛАТ (АВАНСОВ)",
     u"итоговая сумма в чеках (БСО) предоплатами (авансами)"},
    {1219, 3, 8, false, u"СУММА ПОСЛЕДУЮЩИХ ОПЛАТ (КРЕДИТОВ)",
     u"итоговая сумма в чеках (БСО) постоплатами (кредитами)"},
    {1220, 3, 8, false, u"СУММА ИНОЙ ФОРМОЙ ОПЛАТЫ",
     u"итоговая сумма в чеках (БСО) встречными предоставлениями"},
    {1221, 0, 1, false, u"ПРИНТЕР В АВТОМАТЕ", u"признак установки принтера в автомате"},
    {1222, 0, 1, false, u"ПРИЗН. АГ. ПО ПРЕДМ. РАСЧ", u"признак агента по предмету расчета"},
    {1223, 8, 512, false, u"ДАННЫЕ АГЕНТА", u"данные агента"},
    {1224, 8, 512, false, u"ДАННЫЕ ПОСТАВЩИКА", u"данные поставщика"},
    {1225, 7, 256, false, u"НАИМЕН. ПОСТАВЩИКА", u"наименование поставщика"},
    {1226, 7, 12, true, u"ИНН ПОСТАВЩИКА", u"ИНН поставщика"},
    {1227, 7, 128, false, u"ПОКУПАТЕЛЬ", u"покупатель (клиент)"},
    {1228, 7, 12, true, u"ИНН ПОКУПАТЕЛЯ", u"ИНН покупателя (клиента)"},
    {1229, 3, 6, false, u"АКЦИЗ", u"акциз"},
    {1230, 7, 3, true, u"КОД СТРАНЫ", u"код страны происхождения"},
    {1231, 7, 32, false, u"ДЕКЛАРАЦИЯ", u"номер декларации на товар"},
    {1232, 8, 32, false, u"СЧЕТЧ. ПО ПРИЗН. ВОЗВР.ПРИХ.", u"счетчики по признаку \"возврат прихода\""},
    {1233, 8, 32, false, u"СЧЕТЧ. ПО ПРИЗН. ВОЗВР.РАСХ.", u"счетчики по признаку \"возврат расхода\""},
    {1163, 8, 64, false, u"КТ", u"код товара"},
    {1243, 7, 10, true, u"ДР ПОКУПАТЕЛЯ", u"дата рождения покупателя (клиента)"},
    {1244, 7, 3, true, u"ГРАЖДАНСТВО", u"гражданство"},
    {1245, 7, 32, true, u"КОД ВИДА ДОК. УДОСТ. ЛИЧН.", u"код вида документа, удостоверяющего личность"},
    {1246, 7, 64, false, u"ДАННЫЕ ДОК. УДОСТ. ЛИЧН.", u"данные документа, удостоверяющего личность"},
    {1254, 7, 256, false, u"АДРЕС ПОКУПАТ.", u"адрес покупателя (клиента)"},
    {1256, 8, 1024, false, u"СВЕД. О ПОКУПАТ.", u"сведения о покупателе (клиенте)"},
    {1260, 8, 302, false, u"ОТРАСЛ. РЕКВ. ПРЕДМ. РАСЧ.", u"отраслевой реквизит предмета расчета"},
    {1261, 8, 302, false, u"ОТРАСЛ. РЕКВ. ЧЕКА", u"отраслевой реквизит чека"},
    {1262, 7, 3, false, u"ИД. ФОИВ", u"идентификатор ФОИВ"},
    {1263, 7, 10, true, u"ДАТА ДОК. ОСН.", u"дата документа основания"},
    {1264, 7, 32, false, u"НОМЕР ДОК. ОСН.", u"номер документа основания"},
    {1265, 7, 265, false, u"ЗНАЧ. ОТР. РЕКВ.", u"значение отраслевого реквизита"},
    {1270, 8, 144, false, u"ОПЕРАЦ. РЕКВ. ЧЕКА", u"операционный реквизит чека"},
    {1271, 0, 1, false, u"ИДЕНТИФ. ОПЕРАЦ.", u"идентификатор операции"},
    {1272, 7, 64, false, u"ДАННЫЕ ОПЕРАЦ.", u"данные операции"},
    {1273, 6, 4, false, u"ДАТА. ОПЕРАЦ.", u"дата, время операции"},
    {1274, 7, 32, false, u"ДОП. РЕКВ. OP", u"дополнительный реквизит ОР"},
    {1275, 9, 32, false, u"ДОП. ДАННЫЕ OP.", u"дополнительные данные ОР"},
    {1276, 7, 32, false, u"ДОП. РЕКВ. ООС", u"дополнительный реквизит ООС"},
    {1277, 9, 32, false, u"ДОП. ДАННЫЕ ООС", u"дополнительные данные ООС"},
    {1278, 7, 32, false, u"ДОП. РЕКВ. ОЗС", u"дополнительный реквизит ОЗС"},
    {1279, 9, 32, false, u"ДОП. ДАННЫЕ ОЗС", u"дополнительные данные ОЗС"},
    {1280, 7, 32, false, u"ДОП. РЕКВ. ОТР\t", u"дополнительный реквизит ОТР"},
    {1281, 9, 32, false, u"ДОП. ДАННЫЕ ОТР", u"дополнительные данные ОТР"},
    {1282, 7, 32, false, u"ДОП. РЕКВ. ОЗФН", u"дополнительный реквизит ОЗФН"},
    {1283, 9, 32, false, u"ДОП. ДАННЫЕ ОЗФН", u"дополнительные данные ОЗФН"},
    {1290, 2, 1, false, u"ПРИЗН. УСЛОВИЙ ПРИМЕН. ККТ", u"признаки условий применения ККТ"},
    {1291, 8, 52, false, u"ДРОБН. КОЛ-ВО МАРКИР. ТОВАРА", u"дробное количество маркированного товара"},
    {1292, 7, 24, false, u"ДРОБНАЯ ЧАСТЬ", u"дробная часть"},
    {1293, 3, 8, false, u"ЧИСЛИТЕЛЬ", u"числитель"},
    {1294, 3, 8, false, u"ЗНАМЕНАТЕЛЬ", u"знаменатель"},
    {1300, 7, 32, false, u"НЕРАСПОЗН. КОД ТОВАРА", u"нераспознанный код товара"},
    {1301, 7, 8, true, u"КТ EAN-8", u"КТ EAN-8"},
    {1302, 7, 13, true, u"КТ EAN-13", u"КТ EAN-13"},
    {1303, 7, 14, true, u"КТ ITF-14", u"КТ ITF-14"},
    {1304, 7, 38, false, u"КТ GS1.0", u"КТ GS1.0"},
    {1305, 7, 38, false, u"КТ GS1.М", u"КТ GS1.М"},
    {1306, 7, 38, false, u"КТ КМК", u"КТ КМК"},
    {1307, 7, 20, true, u"КТ МИ", u"КТ МИ"},
    {1308, 7, 33, true, u"КТ ЕГАИС-2.0", u"КТ ЕГАИС-2.0"},
    {1309, 7, 14, true, u"КТ ЕГАИС-3.0", u"КТ ЕГАИС-3.0"},
    {1320, 7, 32, false, u"КТ Ф.1", u"КТ Ф.1"},
    {1321, 7, 32, false, u"КТ Ф.2", u"КТ Ф.2"},
    {1322, 7, 32, false, u"КТ Ф.3", u"КТ Ф.3"},
    {1323, 7, 32, false, u"КТ Ф.4", u"КТ Ф.4"},
    {1324, 7, 32, false, u"КТ Ф.5", u"КТ Ф.5"},
    {1325, 7, 32, false, u"КТ Ф.6", u"КТ Ф.6"},
    {2000, 7, 256, false, u"КМ", u"код маркировки"},
    {2001, 2, 4, false, u"НОМЕР ЗАПРОСА", u"номер запроса"},
    {2002, 2, 4, false, u"НОМЕР УВЕДОМЛ.", u"номер уведомления"},
    {2003, 0, 1, false, u"ПЛАНИР. СТАТУС ТОВАРА", u"планируемый статус товара"},
    {2004, 0, 1, false, u"РЕЗ-Т ПРОВЕРКИ КМ", u"результат проверки КМ"},
    {2005, 0, 1, false, u"РЕЗ-ТЫ ОБР. ЗАПРОСА", u"результаты обработки запроса"},
    {2006, 0, 1, false, u"РЕЗ-ТЫ ОБР. УВЕДОМЛ.", u"результаты обработки уведомления"},
    {2007, 8, 512, false, u"ДАННЫЕ О МАРКИР. ТОВ.", u"данные о маркированном товаре"},
    {2100, 0, 1, false, u"ТИП КМ", u"тип кода маркировки"},
    {2101, 7, 34, false, u"ИД. ТОВАРА", u"идентификатор товара"},
    {2102, 0, 1, false, u"РЕЖ. ОБРАБОТКИ КМ", u"режим обработки кода маркировки"},
    {2104, 2, 4, false, u"НЕПЕРЕДАНО УВЕДОМЛЕНИЙ", u"количество непереданных уведомлений"},
    {2105, 0, 1, false, u"КОДЫ ОБР. ЗАПРОСА", u"коды обработки запроса"},
    {2106, 0, 1, false, u"РЕЗ-Т ПРОВ. СВЕД. О ТОВ.", u"результат проверки сведений о товаре"},
    {2107, 0, 1, false, u"РЕЗ-ТЫ ПРОВ. СВЕД О МАРК. ТОВ", u"результаты проверки маркированных товаров"},
    {2108, 0, 1, false, u"МЕРА КОЛ-ВА ПРЕДМ. РАСЧ.", u"мера количества предмета расчета"},
    {2109, 0, 1, false, u"ОТВ. ОИСМ О СТАТ. ТОВ.", u"ответ ОИСМ о статусе товара"},
    {2110, 0, 1, false, u"ПРИСВ. СТАТ. ТОВ.", u"присвоенный статус товара"},
    {2111, 0, 1, false, u"КОДЫ ОБР. УВЕДОМЛ.", u"коды обработки уведомления"},
    {2112, 0, 1, false, u"ПРИЗН. НЕКОРР. КМ", u"признак некорректных кодов маркировки"},
    {2113, 0, 1, false, u"ПРИЗН. НЕКОРР. ЗАПР. И УВЕД.", u"признак некорректных запросов и уведомлений"},
    {2114, 6, 4, false, u"ДАТА И ВР. ЗАПР.", u"дата и время запроса"},
    {2115, 7, 4, true, u"КОНТРОЛЬНЫЙ КОД КМ", u"контрольный код КМ"},
    {65001, 8, 0, false, u"АВТ.РЕЖИМ, ФФД 1.0, 1.05",
     u"Фискальные данные фискального документа, сформированного в автономном режиме и имеющего формат фискальных данных версии 1.0 или 1.05"},
    {65002, 8, 0, false, u"ОНЛАЙН РЕЖИМ, ФФД 1.0, 1.05",
     u"Фискальные данные фискального документа, сформированного в режиме передачи данных и подтверждение оператора для этого фискального документа и имеющего формат фискальных данных версии 1.0 или 1.05"},
    {65011, 8, 0, false, u"АВТ.РЕЖИМ, ФФД 1.1",
     u"Фискальные данные фискального документа, сформированного в автономном режиме и имеющего формат фискальных данных версии 1.1"},
    {65012, 8, 0, false, u"ОНЛАЙН РЕЖИМ, ФФД 1.1",
     u"Фискальные данные фискального документа, сформированного в режиме передачи данных и подтверждение оператора для этого фискального документа и имеющего формат фискальных данных версии 1.1"},
    {1, 8, 0, false, u"Отчет о регистрации", u"Отчет о регистрации"},
    {2, 8, 0, false, u"Отчет об открытии смены", u"Отчет об открытии смены"},
    {3, 8, 0, false, u"Кассовый чек", u"Кассовый чек"},
    {4, 8, 0, false, u"БСО", u"БСО"},
    {5, 8, 0, false, u"Отчет о закрытии смены", u"Отчет о закрытии смены"},
    {6, 8, 0, false, u"Отчет о закрытии фискального накопителя", u"Отчет о закрытии фискального накопителя"},
    {7, 8, 0, false, u"Подтверждение оператора", u"Подтверждение оператора"},
    {11, 8, 0, false, u"Отчет об изменении параметров регистрации",
     u"Отчет об изменении параметров регистрации"},
    {21, 8, 0, false, u"Отчет о текущем состоянии расчетов", u"Отчет о текущем состоянии расчетов"},
    {31, 8, 0, false, u"Кассовый чек коррекции", u"Кассовый чек коррекции"},
    {41, 8, 0, false, u"БСО коррекции", u"БСО коррекции"},
    {81, 8, 0, false, u"Запрос о коде маркировки", u"Запрос о коде маркировки"},
    {82, 8, 0, false, u"Уведомление о реализации маркированного товара",
     u"Уведомление о реализации маркированного товара"},
    {83, 8, 0, false, u"Ответ на запрос", u"Ответ на запрос"},
    {84, 8, 0, false, u"Квитанция на уведомление", u"Квитанция на уведомление"},
};

bool IsArchiveContainer(int32_t number) {
  return number == 65001 || number == 65002 || number == 65011 || number == 65012;
}

QString WithRates(const char16_t* text, const QString& rate, const QString& rate2) {
  QString result = QString::fromUtf16(text);
  result.replace(u"{rate2}"_s, rate2);
  result.replace(u"{rate}"_s, rate);
  return result;
}

// The first `width` bytes read little-endian, missing bytes counting as zero.
uint64_t LowBytes(const QByteArray& data, int width) {
  return TFormatTLV::ValueTLV2Int(QByteArrayView(data).first(std::min<qsizetype>(data.size(), width)));
}

QString Decimal(uint64_t value) { return QString::number(value); }

QString WithMeaning(uint64_t value, const QString& meaning) {
  return Decimal(value) + u" ("_s + meaning + u")"_s;
}

}  // namespace

TTLVTags::~TTLVTags() = default;

TTLVTags& TTLVTags::operator=(const TTLVTags& other) {
  if (this != &other) {
    Assign(other);
    tax_value_ = other.tax_value_;
    tax_value2_ = other.tax_value2_;
  }
  return *this;
}

void TTLVTags::Clear() { list_.clear(); }

TTLVTag& TTLVTags::AddTag(const TTagInfo& info) {
  list_.push_back(std::make_unique<TTLVTag>(info));
  return *list_.back();
}

TTLVTag& TTLVTags::AddTag(int32_t number, const QString& description, const QString& short_description,
                          uint32_t type, int32_t length, bool fixed) {
  return AddTag(TTagInfo{number, length, type, fixed, description, short_description});
}

TTLVTag& TTLVTags::Add(const TTLVTag& tag) {
  list_.push_back(std::make_unique<TTLVTag>(tag));
  return *list_.back();
}

std::unique_ptr<TTLVTag> TTLVTags::RemoveItem(const TTLVTag& tag) {
  const auto found =
      std::find_if(list_.begin(), list_.end(), [&](const auto& item) { return item.get() == &tag; });
  if (found == list_.end()) return nullptr;
  std::unique_ptr<TTLVTag> result = std::move(*found);
  list_.erase(found);
  return result;
}

void TTLVTags::CreateTags() {
  Clear();
  list_.reserve(std::size(kCatalogue));
  for (const CatalogueRow& row : kCatalogue) {
    QString short_name = WithRates(row.short_name, tax_value_, tax_value2_);
    if (!IsArchiveContainer(row.number)) short_name = GetRes(short_name);
    AddTag(row.number, GetRes(WithRates(row.description, tax_value_, tax_value2_)), short_name, row.type,
           row.length, row.fixed);
  }
}

TTLVTag* TTLVTags::FindTag(int32_t number) const {
  for (const auto& tag : list_) {
    if (tag->TagID() == number) return tag.get();
  }
  return nullptr;
}

bool TTLVTags::TagExists(int32_t number) const {
  return std::any_of(list_.begin(), list_.end(), [number](const auto& tag) {
    return tag->TagID() == number || tag->Items().TagExists(number);
  });
}

QByteArray TTLVTags::GetBinData() const {
  QByteArray result;
  for (const auto& tag : list_) result += tag->GetBinData();
  return result;
}

void TTLVTags::Assign(const TTLVTags& source) {
  if (this == &source) return;
  std::vector<std::unique_ptr<TTLVTag>> copy;
  copy.reserve(source.list_.size());
  for (const auto& tag : source.list_) copy.push_back(std::make_unique<TTLVTag>(*tag));
  list_ = std::move(copy);
}

QString TTLVTags::GetText2(bool show_numbers, const QString& indent) const {
  QString result;
  for (const auto& tag : list_) {
    result += indent + tag->GetText2(show_numbers) + u"\r\n"_s;
    result += tag->Items().GetText2(show_numbers, indent + u"  "_s);
  }
  return result;
}

uint64_t TTLVTag::AsInteger() const { return TFormatTLV::ValueTLV2Int(data_); }

void TTLVTag::SetAsInteger(uint64_t value) {
  if (info_.TagLen < 1 || info_.TagLen > 8) throw Error(u"Invalid data length"_s);
  data_ = TFormatTLV::Int2ValueTLV(info_.TagLen, static_cast<int64_t>(value));
}

QByteArray TTLVTag::GetBinData() const {
  const QByteArray value = info_.TagType == ttSTLV ? items_.GetBinData() : data_;
  if (value.size() > 0xFFFF) {
    throw Error(u"TLV length error: tag %1 holds %2 bytes"_s.arg(info_.TagID).arg(value.size()));
  }
  return TFormatTLV::Int2ValueTLV(2, info_.TagID) + TFormatTLV::Int2ValueTLV(2, value.size()) + value;
}

QString TTLVTag::GetText() const {
  const int32_t id = info_.TagID;
  switch (info_.TagType) {
    case ttByte: {
      const uint64_t value = LowBytes(data_, 1);
      if (id == 1054) return WithMeaning(value, CalcTypeToStr(static_cast<int32_t>(value)));
      if (id == 1055 || id == 1062) return WithMeaning(value, TaxSystemToStr(static_cast<uint32_t>(value)));
      if (id == 1189 || id == 1209) return WithMeaning(value, FFDVerToStr(static_cast<int32_t>(value)));
      return Decimal(value);
    }
    case ttUint16: return Decimal(LowBytes(data_, 2));
    case ttUInt32: {
      const uint64_t value = LowBytes(data_, 4);
      if (id == 1205) return ReasonCodeToStr(static_cast<uint32_t>(value));
      return Decimal(value);
    }
    case ttVLN: {
      const uint64_t value = AsInteger();
      if (id == 1293 || id == 1294) return Decimal(value);
      // Kopecks shown as roubles, exactly.
      return Decimal(value / 100) + u'.' + u"%1"_s.arg(value % 100, 2, 10, QChar(u'0'));
    }
    case ttFVLN:
    case ttFVLND: return TFormatTLV::ValueTLV2FVLNstr(data_);
    case ttUnixTime: {
      const DateTime value = TFormatTLV::ValueTLV2UnixTime(data_);
      if (id == 1098 || id == 1178) return value.DateText();
      return value.ToString();
    }
    case ttString: return Trim2(TFormatTLV::ValueTLV2ASCII(data_));
    case ttByteArray: {
      if (id == 1077) {
        uint64_t sign = 0;
        for (int i = 2; i < 6; ++i)
          sign = (sign << 8) | (i < data_.size() ? static_cast<uint8_t>(data_[i]) : 0);
        return WithMeaning(sign, StrToHex2(data_));
      }
      return StrToHex(data_);
    }
    default: return {};
  }
}

QString TTLVTag::GetText2(bool show_number) const {
  QString line;
  if (info_.TagType == ttStringNotFixed) {
    line = GetRes(u"НЕИЗВЕСТНЫЙ ТЕГ");
  } else if (data_.size() < data_len_) {
    line = info_.ShortDescription + u':' + GetRes(u"Ошибка! Некорректная длина");
  } else {
    line = info_.ShortDescription + u':' + GetText();
  }
  if (show_number) line = QString::number(info_.TagID) + u',' + line;
  return line;
}

QString TLVDocTypeToStr(int32_t type) {
  switch (type) {
    case 1: return GetRes(u"ОТЧЕТ О РЕГИСТРАЦИИ");
    case 2: return GetRes(u"ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ");
    case 3: return GetRes(u"КАССОВЫЙ ЧЕК");
    case 4: return GetRes(u"БЛАНК СТРОГОЙ ОТЧЕТНОСТИ");
    case 5: return GetRes(u"ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ");
    case 6: return GetRes(u"ОТЧЕТ О ЗАКРЫТИИ ФН");
    case 7: return GetRes(u"ПОДТВЕРЖДЕНИЕ ОПЕРАТОРА");
    case 11: return GetRes(u"ОТЧЕТ ОБ ИЗМЕНЕНИИ ПАРАМЕТРОВ РЕГИСТРАЦИИ");
    case 21: return GetRes(u"ОТЧЕТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЕТОВ");
    case 31: return GetRes(u"КАССОВЫЙ ЧЕК КОРРЕКЦИИ");
    case 41: return GetRes(u"БЛАНК СТРОГОЙ ОТЧЕТНОСТИ КОРРЕКЦИИ");
    default: return GetRes(u"Неизвестный тип документа: ") + QString::number(type);
  }
}

QString CalcTypeToStr(int32_t sign) {
  switch (sign) {
    case 1: return GetRes(u"Приход");
    case 2: return GetRes(u"Возврат прихода");
    case 3: return GetRes(u"Расход");
    case 4: return GetRes(u"Возврат расхода");
    default: return GetRes(u"Неизв. тип: ") + QString::number(sign);
  }
}

QString ReasonCodeToStr(uint32_t mask) {
  if (mask == 0) return u"0"_s;
  QStringList numbers;
  for (int bit = 0; bit < 32; ++bit) {
    if ((mask >> bit) & 1U) numbers.append(QString::number(bit + 1));
  }
  return numbers.join(u',');
}

QString TaxSystemToStr(uint32_t mask) {
  if (mask == 0) return GetRes(u"Нет");
  static constexpr std::array<const char16_t*, 6> kNames = {u"ОБЩ.", u"УД", u"УДМР", u"ЕНВД", u"ЕСН", u"ПСН"};
  QStringList names;
  for (size_t bit = 0; bit < kNames.size(); ++bit) {
    if ((mask >> bit) & 1U) names.append(GetRes(kNames[bit]));
  }
  return names.join(u'+');
}

QString FFDVerToStr(int32_t version) {
  switch (version) {
    case 1: return u"1.0"_s;
    case 2: return u"1.05"_s;
    case 3: return u"1.1"_s;
    case 4: return u"1.2"_s;
    default: return QString::number(version);
  }
}

const TTagInfo* FindCatalogueTag(int32_t number) {
  static const TTLVTags catalogue = [] {
    TTLVTags tags;
    tags.CreateTags();
    return tags;
  }();
  const TTLVTag* tag = catalogue.FindTag(number);
  return tag != nullptr ? &tag->Info() : nullptr;
}

}  // namespace tillon::driver
