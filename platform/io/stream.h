// Byte streams with blocking calls, so that a protocol runs unchanged over a serial port, a socket
// or a test's double. One thread may read while another writes; Close must overlap neither, so a
// waiting thread is ended through its stop token first.
#pragma once

#include <QByteArray>
#include <stop_token>

#include "platform/core/clock.h"
#include "platform/core/error.h"

namespace tillon {

// The peer ended the stream, the device vanished, or the stream was closed on this side.
class StreamClosedError : public Error {
 public:
  using Error::Error;
  ~StreamClosedError() override;
};

// The deadline passed before the work was done.
class TimeoutError : public Error {
 public:
  using Error::Error;
  ~TimeoutError() override;
};

// The stop token ended a wait before the work was done.
class StoppedError : public Error {
 public:
  StoppedError();
  ~StoppedError() override;
};

class Stream {
 public:
  virtual ~Stream();

  // Writes all of `bytes`, or raises TimeoutError, StoppedError or StreamClosedError with an unknown
  // share of them sent.
  virtual void Write(QByteArrayView bytes, Deadline deadline = Deadline::Never(),
                     std::stop_token stop = {}) = 0;

  // Returns 1 to `max` bytes as soon as there are any, even past the deadline; empty on time-out or
  // stop. Raises StreamClosedError once everything that came before the end has been read.
  virtual QByteArray ReadSome(qsizetype max, Deadline deadline, std::stop_token stop = {}) = 0;

  // Returns `count` bytes, or raises TimeoutError, StoppedError or StreamClosedError and drops those
  // that did come.
  QByteArray ReadExactly(qsizetype count, Deadline deadline, std::stop_token stop = {});

  // Drops whatever has arrived and was not read. Never waits.
  virtual void DiscardInput() = 0;

  // Harmless when already closed.
  virtual void Close() = 0;
};

}  // namespace tillon
