#include "cashier/compiled/layout/block_tags.h"

namespace tillon::cashier {

// The blank of an opening "<cond [" becomes a no-break space, which the condition resolver does not
// take for one and the register prints the same; so does a closing blank that the block's next text
// could complete.
QString OutsideText(const Value& value) {
  QString text = GenStrReplace(GenString(value), u"<cond ["_s, u"<cond\u00a0["_s);
  if (text.endsWith(u"<cond ")) text.back() = u'\u00a0';
  return text;
}

}  // namespace tillon::cashier
