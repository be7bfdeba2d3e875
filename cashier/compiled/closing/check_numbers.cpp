/*
 * Supplies the numbers that checks carry: one kept in the data module for a new check, and one for
 * each register that still lacks its own. The settings decide whether a number comes from the
 * written transactions or from a register's counter. setchecknumber has to run first, because
 * setchecknumberkkm copies the data module's номерчека, starts counting from it or falls back on
 * it.
 */
#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/fiscal_register.h"

namespace tillon::cashier {
namespace {

// Register-based check numbers run from 1 to this and start again.
constexpr int32_t kLastCheckNumber = 9999;

Value Data() { return DataModule::Get().value(); }
bool SettingIs(QStringView name) { return GenToBoolean(Data().Get(name)); }

}  // namespace

Value getchecknumberfromtrans(int32_t next) {
  const Value data = Data();
  Value number = data.Get(u"получитьпоследнийномерчекапотранзакциям");
  if (next != 0) {
    number = GenToFloat(number) + Currency(1);
    if (GenToBoolean(data.Call(u"необходимообнулитьнумерациючеков", ByRef(number)))) number = 1;
  }
  return number;
}

void setchecknumber() {
  const Value data = Data();
  if (SettingIs(u"работаснесколькимиккм") && SettingIs(u"сквознаянумерациячеков")) {
    data.Set(u"номерчека", getchecknumberfromtrans(1));
    return;
  }
  const Register kkm(data.Get(u"получитьккм"));
  if (kkm.IsEmpty()) {
    data.Set(u"номерчека", 0);
    return;
  }
  const int32_t number = kkm_getreceiptnumber_инт(kkm, 1);
  data.Set(u"номерчека", number != 0 ? number : 1);
}

void setchecknumberkkm(const Register& kkm, const Value& form) {
  const Value k = kkm.value();
  if (GenToInteger(k.Get(u"номерчека")) != 0) return;
  const Value data = Data();
  if (!SettingIs(u"работаснесколькимиккм") || GenToBoolean(form.Get(u"просмотрчека"))) {
    k.Set(u"номерчека", data.Get(u"номерчека"));
    return;
  }
  if (!SettingIs(u"сквознаянумерациячеков")) {
    // A zero from the register falls back on the data module's number here, while setchecknumber
    // falls back on 1.
    const int32_t number = kkm_getreceiptnumber_инт(kkm, 1);
    k.Set(u"номерчека", number != 0 ? Value(number) : data.Get(u"номерчека"));
    return;
  }
  if (SettingIs(u"сквознаянумерациялогическихчеков")) {
    k.Set(u"номерчека", data.Get(u"номерчека"));
    return;
  }
  int32_t number = GenToInteger(data.Get(u"номерчека"));
  // Leaves the number above every one already held: starting from 120, with registers at 120, 121
  // and 0, it becomes 121, then 122, and stays there.
  for (const Register other : DataModule::Get().Registers()) {
    const int32_t taken = GenToInteger(other.value().Get(u"номерчека"));
    if (number <= taken) number = taken + 1;
  }
  if (number > kLastCheckNumber) number = 1;
  k.Set(u"номерчека", number);
}

}  // namespace tillon::cashier
