#include "cashier/compiled/closing/closing.h"

namespace tillon::cashier {

QString получитьпутьвкаталогкэш() {
  const Value global = AppDispatch();
  const QString folder = GenString(global.Get(u"каталогвременныхфайлов")) + u"Tillon5_Cache\\";
  return GenString(
      global.Get(u"альтернативныефункциинасервере").Call(u"адаптироватьописаниепутиподтекос", folder));
}

void очиститькэшкартинок() { AppDispatch().Call(u"удалитьфайлы", получитьпутьвкаталогкэш(), u"*.*"); }

}  // namespace tillon::cashier
