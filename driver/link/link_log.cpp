/*
 * Both functions take the command code from the front of the data passed in; an answer also brings
 * its request.
 */
#include "driver/link/link_log.h"

namespace tillon::driver {

QByteArray MaskCommandForLog(const QByteArray& data) {
  return MaskFrameForLog(CommandCodeOf(data), data, FrameDirection::kSent);
}

QByteArray MaskAnswerForLog(const QByteArray& data, const QByteArray& request) {
  return MaskFrameForLog(CommandCodeOf(data), data, FrameDirection::kReceived, 0, 0, request);
}

}  // namespace tillon::driver
