// Apart from the other video blocks: the bottom block is the one that check closing sends.
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/video_blocks.h"

namespace tillon::cashier {

void vc_printbottomcheckblock(const Register& kkm, const Value& form) {
  if (!VideoTakesPrintBlocks()) return;
  Currency check_discount, pay_discount;
  vc_printstringblock(getbottomcheckblock(kkm, check_discount, pay_discount, VideoCheckTemplate(), form));
}

}  // namespace tillon::cashier
