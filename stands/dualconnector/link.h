// The stand's link: opens the terminal's resources, takes port settings and runs one exchange of a
// request packet against a terminal of the stand's world, filling the response packet. Like the
// real connector it refuses what a terminal or the bank would refuse: an exchange before the
// resources are open, an unknown terminal, a cancellation or refund beyond what was paid, a copy of
// a receipt that never was.
#pragma once

#include "platform/automation/member_table.h"

namespace tillon::stand {

class Link : public Automated<Link> {
 public:
  static const MemberTable<Link>& Members();

  int32_t InitResources();
  int32_t SetPortSettings(int64_t port, int64_t baud_rate, int64_t byte_size, int64_t parity,
                          int64_t stop_bits, int64_t flow);
  int32_t Exchange(Variant& request, Variant& response, int32_t timeout_ms);
  int32_t FreeResources();

  int32_t error_code_ = 0;
  QString error_description_;

 private:
  int32_t Fail(int32_t code, QString description);

  bool open_ = false;
  bool chip_card_taken_out_ = false;  // once the cashier has taken it out, the card is read otherwise
};

}  // namespace tillon::stand
