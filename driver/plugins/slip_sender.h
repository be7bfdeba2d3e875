// The electronic slips of receipts, queued for the operator's slip service and sent by a thread of
// their own. A slip is an STLV document (tag 1000) after a 30-byte header; any answer of the
// service counts as delivery, after which the slip leaves the queue. A slip that got no answer
// stays first and is tried again, at the earliest a pause after its last try began; Stop
// interrupts that pause. Slips still queued when the sender ends are lost: the queue lives in
// memory only.
#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "driver/common/logger.h"
#include "platform/core/clock.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

class TOFDClient;

struct TOFDSlipItem {
  DateTime FDDateAfter;  // never filled
  int32_t SessionNumber = 0;
  int32_t FDNumberBefore = 0;  // the fiscal document of the receipt
  int32_t FDNumberAfter = 0;   // never filled
  DateTime FDDateBefore;
  QString FNNumber;
  QString Text;
  QString RNM;
  int32_t FFD = 0;
  QString INN;
  QString ID;  // a new GUID in braces, given by the queue
};

// The document and the whole message of one slip.
QByteArray EncodeDocument(const TOFDSlipItem& Item);
QByteArray EncodeSlipMessage(const TOFDSlipItem& Item);
// Sends one slip through `Client` and returns the service's answer; every failure is logged and
// gives an empty answer.
QByteArray SendSlip(TOFDClient& Client, const TOFDSlipItem& Item);

class TOFDYaSlipSender {
 public:
  TOFDYaSlipSender();
  // Stops the thread and waits for the pass in progress.
  ~TOFDYaSlipSender();
  TOFDYaSlipSender(const TOFDYaSlipSender&) = delete;
  TOFDYaSlipSender& operator=(const TOFDYaSlipSender&) = delete;

  void Start();
  void Stop();

  // Where the following passes send, and how long they wait for an answer.
  void SetTarget(const QString& Host, uint32_t Port, int32_t Timeout);
  // Queues a copy of `Item` with a new ID, which it returns. Any thread.
  QString Add(TOFDSlipItem Item);
  int Count() const;
  // The shortest time from the start of one try at a slip to the start of the next: a try that
  // waited as long for its answer is followed by the next at once.
  void SetRetryPause(Milliseconds Pause) { FRetryPause = Pause; }

 private:
  void ThreadProc(const std::stop_token& Stop);

  mutable std::mutex FLock;  // the queue and the target
  std::condition_variable_any FAdded;
  std::deque<TOFDSlipItem> FItems;
  QString FHost;
  uint32_t FPort = 0;
  int32_t FTimeout = 0;
  Milliseconds FRetryPause = 1000ms;
  TLogger FLogger{u"TOFDYaSlipSender"_s};
  std::jthread FThread;
};

}  // namespace tillon::driver
