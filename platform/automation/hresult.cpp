/*
 * Maps status codes to Russian messages and builds AutomationError on top of them. HResultText
 * searches a fixed table of pairs and falls back to the code in hexadecimal. An error made from a
 * code alone takes its message from there, while one given a message keeps it, and both store the
 * code for Code().
 */
#include "platform/automation/hresult.h"

#include "platform/core/format.h"

namespace tillon {

QString HResultText(HResult status) {
  // The table is built at compile time and holds views of literals, so looking up a code allocates
  // nothing until the text found is copied into the result.
  static constexpr std::pair<HResult, QStringView> kTexts[] = {
      {hr::kOk, u"Операция выполнена"},
      {hr::kFalse, u"Операция не дала результата"},
      {hr::kNotImplemented, u"Не реализовано"},
      {hr::kNoInterface, u"Интерфейс не поддерживается"},
      {hr::kPointer, u"Значение не является объектом"},
      {hr::kFail, u"Неопознанная ошибка"},
      {hr::kUnexpected, u"Непредвиденный сбой"},
      {hr::kMemberNotFound, u"Член объекта не найден"},
      {hr::kParamNotFound, u"Параметр не найден"},
      {hr::kTypeMismatch, u"Несовпадение типов"},
      {hr::kUnknownName, u"Неизвестное имя"},
      {hr::kException, u"Исключение при вызове"},
      {hr::kOverflow, u"Значение вне допустимого диапазона"},
      {hr::kBadIndex, u"Неверный индекс"},
      {hr::kBadParamCount, u"Неверное число параметров"},
      {hr::kParamNotOptional, u"Параметр является обязательным"},
      {hr::kDivideByZero, u"Деление на ноль"},
      {hr::kClassNotAvailable, u"Модуль не содержит такого класса"},
      {hr::kClassNotRegistered, u"Класс не зарегистрирован"},
      {hr::kBadClassString, u"Неизвестное имя класса"},
      {hr::kModuleNotFound, u"Модуль не найден"},
      {hr::kAccessDenied, u"Отказано в доступе"},
      {hr::kInvalidArgument, u"Неверный параметр"},
      {hr::kServerUnavailable, u"Сервер недоступен"},
  };
  for (const auto& [code, text] : kTexts) {
    if (code == status) return text.toString();
  }
  // A code without a row still gets a message that identifies it, padded to eight digits: status 5
  // reads as 0x00000005.
  return Format(u"Ошибка 0x%.8x", status);
}

AutomationError::AutomationError(HResult code) : AutomationError(code, HResultText(code)) {}
AutomationError::AutomationError(HResult code, QStringView message) : Error(message), code_(code) {}
AutomationError::~AutomationError() = default;

}  // namespace tillon
