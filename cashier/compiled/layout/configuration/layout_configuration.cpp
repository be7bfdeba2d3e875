/*
 * Forwards the layout's requests to the global context of 1C, by name, and turns the results into
 * the types that the callers expect. Most functions make a single call and hand back its result,
 * so an empty result reaches the caller unchanged where the return type is Value. The data module
 * and the indicator manager are wrapped in views, through which their members are then called.
 */
#include "cashier/compiled/layout/configuration/layout_configuration.h"

#include "cashier/runtime/library.h"

namespace tillon::cashier {

LayoutData LayoutData::Get() { return AppDispatch().Get(u"тиллон5_dataaccess"); }

void WriteLayoutLog(const QString& text, LogLevel level) {
  // Indexed by the numeric value of LogLevel, so the names must stay in the order of that
  // enumeration, and a new level needs an entry here.
  static constexpr QStringView kLevels[] = {u"ошибка", u"предупреждение", u"информация"};
  const Value levels = AppDispatch().Get(u"уровеньжурналарегистрации");
  AppDispatch().Call(u"общзаписатьвжурналрегистрации", text, levels.Get(kLevels[static_cast<int>(level)]));
}

QString FormatNumber(const Value& number, QStringView format) {
  return GenString(AppDispatch().Call(u"глФормат", number, format));
}

Value StoredFormParameters() { return AppDispatch().Call(u"получитьпараметрыформыаиизрегистра", kOmitted); }

void ScreenSize(Value& width, Value& height) {
  // Both variables go by reference because the call answers through them.
  AppDispatch().Call(u"получитьразрешениеэкрана", ByRef(width), ByRef(height));
}

Value PictureByCode(int32_t code) { return AppDispatch().Call(u"получитькартинкупокоду", code); }

Value ColourOfText(const QString& text) { return AppDispatch().Call(u"строкувцвет", text); }

Value FontOfText(const QString& text, const Value& size) {
  return AppDispatch().Call(u"строкувшрифт", text, size);
}

QString TitleCase(const QString& text) {
  return GenString(AppDispatch().Call(u"титульныйрегистрслова", text));
}

Value ButtonProperties(const Value& own) {
  // The omitted first argument keeps its place, so that the own properties arrive as the second.
  return AppDispatch().Call(u"установитьсвойствакнопки", kOmitted, own);
}

QString AdaptPath(const QString& path) {
  return GenString(
      AppDispatch().Get(u"альтернативныефункциинасервере").Call(u"адаптироватьописаниепутиподтекос", path));
}

Value TypeByName(QStringView name) { return AppDispatch().Call(u"получитьтиппоимени", name); }

Value PlatformEnum(QStringView name) { return AppDispatch().Get(name); }

Value SharedObject(QStringView name) {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", name);
}

IndicatorManager IndicatorManager::Get() { return SharedObject(u"МенеджерОбъектов.МенеджерИндикаторов"); }

}  // namespace tillon::cashier
