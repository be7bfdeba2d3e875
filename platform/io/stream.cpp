/*
 * Builds an exact read from the partial ones of ReadSome, passing the same deadline to each, so
 * that it bounds the whole read.
 */
#include "platform/io/stream.h"

namespace tillon {

StreamClosedError::~StreamClosedError() = default;
TimeoutError::~TimeoutError() = default;
StoppedError::StoppedError() : Error(u"Ожидание прервано") {}
StoppedError::~StoppedError() = default;

Stream::~Stream() = default;

QByteArray Stream::ReadExactly(qsizetype count, Deadline deadline, std::stop_token stop) {
  QByteArray bytes;
  while (bytes.size() < count) {
    const QByteArray more = ReadSome(count - bytes.size(), deadline, stop);
    // Empty stands for time-out and stop alike, so the token tells them apart; a stop wins when
    // both happened.
    if (more.isEmpty()) {
      if (stop.stop_requested()) throw StoppedError();
      throw TimeoutError(u"Таймаут чтения данных");
    }
    bytes += more;
  }
  return bytes;
}

}  // namespace tillon
