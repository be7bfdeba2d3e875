/*
 * Fetches the shared check form and the data module through AppDispatch, and picks a register by
 * number, where a given 0 still counts as a number.
 */
#include "cashier/runtime/views.h"

namespace tillon::cashier {

Check Check::Get() {
  return AppDispatch().Get(u"менеджеробъектов").Call(u"получитьобщийобъект", u"Регистрация.Форма");
}

DataModule DataModule::Get() { return AppDispatch().Get(u"тиллон5_dataaccess"); }

Register DataModule::GetRegister(std::optional<int32_t> number) const {
  return number ? value_.Call(u"получитьккм", *number) : value_.Get(u"получитьккм");
}

}  // namespace tillon::cashier
