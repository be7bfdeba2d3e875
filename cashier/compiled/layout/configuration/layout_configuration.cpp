#include "cashier/compiled/layout/configuration/layout_configuration.h"

namespace tillon::cashier {

LayoutData LayoutData::Get() { return AppDispatch().Get(u"тиллон5_dataaccess"); }

void WriteLayoutLog(const QString& text, LogLevel level) {
  static constexpr QStringView kLevels[] = {u"ошибка", u"предупреждение", u"информация"};
  const Value levels = AppDispatch().Get(u"уровеньжурналарегистрации");
  AppDispatch().Call(u"общзаписатьвжурналрегистрации", text, levels.Get(kLevels[static_cast<int>(level)]));
}

QString FormatNumber(const Value& number, QStringView format) {
  return GenString(AppDispatch().Call(u"глФормат", number, format));
}

Value TypeByName(QStringView name) { return AppDispatch().Call(u"получитьтиппоимени", name); }

Value PlatformEnum(QStringView name) { return AppDispatch().Get(name); }

Value SharedObject(QStringView name) {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", name);
}

IndicatorManager IndicatorManager::Get() { return SharedObject(u"МенеджерОбъектов.МенеджерИндикаторов"); }

}  // namespace tillon::cashier
