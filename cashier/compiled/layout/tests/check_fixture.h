// A check on the 1C stand for the receipt procedures: registers, the registration form, the
// check's temporary transactions, and small builders of 1C values.
#pragma once

#include <gtest/gtest.h>

#include "cashier/runtime/views.h"
#include "platform/testing/testing.h"
#include "stands/onec/stand.h"

namespace tillon::cashier {

class CheckFixture : public testing::Test {
 protected:
  explicit CheckFixture(const char* shop);
  ~CheckFixture() override;

  // A value table with `columns` ("А,Б") and a row for each list of values.
  static Value Table(QStringView columns, std::initializer_list<std::initializer_list<Value>> rows = {});
  static Value Structure(QStringView keys, std::initializer_list<Value> values);
  static Value Array(std::initializer_list<Value> items);
  // A tax group: a tax a rate, codes from `first_code` on.
  static Value TaxGroup(int32_t group_code, std::initializer_list<int32_t> rates, int32_t first_code = 1);

  Value Form() const;
  Register Kkm(int32_t number) const;
  void SetForm(QStringView name, const Value& value) const { Form().Set(name, value); }
  // A temporary transaction of the check: key, type, секция, кодтовара, цена, количество, сумма,
  // register.
  void Transaction(int32_t key, int32_t type, const Value& section, const Value& good, const Value& price,
                   const Value& quantity, const Value& sum, int32_t kkm) const;
  // The discounts, payments and certificate of the check with discounts, a bonus, two VAT rates and
  // a gift certificate, as the configuration records them: an automatic discount on the milk (line
  // 1), the card's on the cheese (line 2) with bonuses credited, the rounding of the total, and 200
  // paid in cash and 400 by the certificate C-500-01, on register 1 as `kkm`. Returns the table of
  // payment kinds, whose rows the payments hold: it must live as long as they are read.
  Value RecordTheDiscountedCheck(const Register& kkm) const;

  std::shared_ptr<onec::Stand> stand_;
};

}  // namespace tillon::cashier
