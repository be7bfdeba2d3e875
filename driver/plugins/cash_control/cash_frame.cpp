#include "driver/plugins/cash_control/cash_frame.h"

#include "driver/common/string_utils.h"
#include "driver/plugins/common/receipt_text.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"

namespace tillon::driver {

void TCashControlFrame::AddSumm(double Value) { FParams.append(AmountToStr(Value)); }

void TCashControlFrame::AddQuantity(double Value) { FParams.append(QuantityToStr(Value)); }

void TCashControlFrame::AddDate(DateTime Value) { FParams.append(Value.Format(u"ddmmyyyyhhnnss")); }

QString TCashControlFrame::EncodeText() const {
  const QString body = FParams.join(u';') + u'*';
  uint8_t checksum = 0;
  for (qsizetype i = 6; i < body.size(); ++i) checksum ^= static_cast<uint8_t>(body[i].unicode() & 0xFF);
  return body + QString::asprintf("%02X", checksum) + u"\r\n"_s;
}

QByteArray TCashControlFrame::Encode() const { return Str1251To866(ToAnsi(EncodeText())); }

}  // namespace tillon::driver
