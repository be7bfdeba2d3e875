/*
 * Translates the result codes of display operations into the Russian texts that
 * ResultCodeDescriptor returns, by a plain switch without state.
 */
#include "devices/small/display/result_codes.h"

namespace tillon::glintel {

QString ResultText(int code) {
  switch (code) {
    case kOk: return u"Ошибок нет"_s;
    case kNoLink: return u"Нет связи"_s;
    case kBadValue: return u"Некорректное значение в одном из параметров"_s;
    case kPortNotReady: return u"Порт не инициализирован "_s;
    case kNotForModel: return u"Не реализуется драйвером на данном типе оборудования"_s;
    case kCannotChange: return u"Нельзя изменить параметр"_s;
    case kCannotAdd: return u"Невозможно добавить устройство"_s;
    case kCannotDelete: return u"Невозможно удалить устройство"_s;
    case kNoSuchDevice: return u"Логическое устройство не найдено"_s;
    case kHidWriteFailed: return u"Ошибка записи в HID-устройство"_s;
    case kHidNotFound: return u"HID-устройство не найдено"_s;
    case kTempFileFailed: return u"Ошибка записи во временный файл"_s;
    // Codes without a case of their own end here, kNotSent (-99) among them, so this function
    // never fails on an unfamiliar number.
    default: return u"Неизвестная ошибка"_s;
  }
}

}  // namespace tillon::glintel
