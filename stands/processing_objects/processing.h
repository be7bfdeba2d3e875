// The stand's processing object. Like the bank's, it must be initialised, connected to the
// authorisation channel (and, for a card read on the PIN pad, to the pad's control channel, serial
// line and the opened pad) before it runs an exchange, and it says what went wrong through its last
// error code and text. It keeps the terminal's batch in the stand's world and refuses a cancel of an
// operation it does not hold, a cancel for another amount than paid, or a request of a terminal it
// does not know.
//
// The world, JSON in the state folder ("stands/processing_objects.json"), also holds the faults a test sets:
//   "decline": a message: every purchase, cancel and refund is declined with it
//   "error": {"code": 5, "text": "..."}: the next exchange reports that error
//   "fail_initialise": the initialisation reports error 2
//   "pin": 1 or 2: the customer entered a PIN
//   "no_rrn": the answers carry no RRN
//   "holder", "card_name": what the bank's receipt text says
//   "card_on_pad": the card the PIN pad reads
#pragma once

#include "platform/automation/dispatch.h"

namespace tillon::stand {

class Processing : public Dispatch {
 public:
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;

 private:
  int32_t Fail(int32_t code, QString text);
  int32_t RunExchange(Args args);

  bool initialised_ = false, authorisation_ = false, control_ = false, serial_ = false, pad_open_ = false;
  int32_t error_code_ = 0;
  QString error_text_;
};

}  // namespace tillon::stand
