#include "payments/manager/errors.h"
#include "platform/core/text.h"

#include <array>
#include <utility>

#include "platform/core/code_page.h"

namespace tillon::tendora {
namespace {

constexpr std::array<std::pair<int32_t, const char16_t*>, 33> kTexts{{
    {1001, u"Ошибка инициализации"},
    {1002, u"Не найден файл Tendora.ini"},
    {1003, u"Указанный тип оплаты недоступен"},
    {1004, u"Для выбранного типа платежа не найдена точка входа в процедуру Pay"},
    {1005, u"Для выбранного типа платежа не найдена точка входа в процедуру CancelLastTransaction"},
    {1006, u"Для выбранного типа платежа не найдена точка входа в процедуру ServicePay"},
    {1007, u"Для выбранного типа платежа не найдена точка входа в процедуру CloseDay"},
    {1008, u"Ошибка деинициализации"},
    {1009, u"Метод зарезервирован"},
    {1010, u"Не заполнено поле CardNumber"},
    {1011, u"Для данного типа платежа отмена оплаты не разрешена"},
    {1012, u"Не заполнено поле Amount"},
    {1013, u"Неверная версия компоненты"},
    {1015, u"Не поддерживается голосовая авторизация"},
    {1016, u"Не поддерживаниеся получение номинала"},
    {1017, u"Не поддерживаниеся активация подарочных карт"},
    {1018, u"Не поддерживается получение баланса"},
    {1019, u"Не поддерживается корректировка дисконтных карт"},
    {1020, u"Не поддерживается печать отчетов"},
    {1021, u"Не поддерживается печать копии чека"},
    {1022, u"Не поддерживается работа с подарочными картами"},
    {1023, u"Проверка соединения не поддерживается"},
    {1024, u"Не доддерживается получение информации по дисконтными картами"},
    {1025, u"Не доддерживается работа с дисконтными картами"},
    {1026, u"Не поддерживается активация подарочных карт произвольного номинала"},
    {1027, u"Не поддерживается работа с внешним дисконтным процессингом"},
    {1028, u"Не поддерживается печать пре-активационных слипов для подарочных карт"},
    {1030, u"Не поддерживается списание с баллов учётом состава чека"},
    {1031, u"Не поддерживается скидка с учётом состава чека"},
    {1032, u"Не поддерживается получение начисленных балов"},
    {1033, u"Не поддерживается конвертация дисконтных карт"},
    {1034, u"Для выбранного типа платежа не найдена точка входа в процедуру PrePay"},
    {-99, u"Неизвестная ошибка"},
}};

QString MessageOf(int32_t code, const QString& text) {
  return text.isEmpty() ? GetErrorDescription(code) : text;
}

}  // namespace

EKorvelException::EKorvelException(int32_t code, const QString& text)
    : Error(MessageOf(code, text)), code_(code) {}

EKorvelException::~EKorvelException() = default;

QString GetErrorDescription(int32_t code) {
  for (const auto& [known, text] : kTexts) {
    if (known == code) return QString::fromUtf16(text);
  }
  return {};
}

void RaiseError(int32_t code, const QString& text) { throw EKorvelException(code, text); }

void RaiseError(const TErrorStruct& error) {
  RaiseError(error.Error, error.ErrorMsg ? FromAnsi(error.ErrorMsg) : QString());
}

}  // namespace tillon::tendora
