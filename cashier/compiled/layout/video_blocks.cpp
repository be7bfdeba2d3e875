/*
 * Lays out receipt blocks from the template of the video-control processing and hands the result
 * to vc_printstringblock. Each function first asks VideoTakesPrintBlocks and returns before
 * touching a template when the answer is no. The header has no trigger of its own among the lines:
 * the buy block sends it when the line number is 1.
 */
#include "cashier/compiled/layout/video_blocks.h"

#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/layout/neighbours.h"
#include "cashier/compiled/layout/print_array.h"
#include "cashier/compiled/layout/receipts.h"
#include "cashier/compiled/layout/template_sections.h"

namespace tillon::cashier {

void vc_printheader(const Register& kkm, const Value& form) {
  if (!VideoTakesPrintBlocks()) return;
  const QString& model = VideoCheckTemplate();
  const QString header = gettxtmodelpath(model, u"top_block"_s, kkm.value(), form);
  // A template that yields no top block sends nothing, rather than an empty block.
  if (header.isEmpty()) return;
  // The layout call needs both discounts; nothing here reads them afterwards.
  Currency check_discount, pay_discount;
  vc_printstringblock(replacetegsintopbottmblocks(header, kkm, check_discount, pay_discount, model, form));
}

void vc_printbuy(const Register& kkm, const Value& line, const Value& form) {
  if (!VideoTakesPrintBlocks()) return;
  if (GenToInteger(line.Get(u"строкиномер")) == 1) vc_printheader(kkm, form);
  vc_printstringblock(getbuyblock(line, kkm, VideoCheckTemplate(), form));
}

void vc_printdiscountonbuy(const Register& kkm, const Value& line, const Value& form) {
  if (!VideoTakesPrintBlocks()) return;
  Currency total;
  vc_printstringblock(
      convertkkmstringtoptintarray(getdiscountonbuy_стр(kkm, line, total, VideoCheckTemplate(), form)));
}

void vc_printbottomcheckblock(const Register& kkm, const Value& form) {
  if (!VideoTakesPrintBlocks()) return;
  Currency check_discount, pay_discount;
  vc_printstringblock(getbottomcheckblock(kkm, check_discount, pay_discount, VideoCheckTemplate(), form));
}

}  // namespace tillon::cashier
