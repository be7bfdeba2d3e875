// A customer display on a virtual serial cable, for tests: it keeps its lines and cursor as the
// command set of its model says, and refuses (counts, and otherwise ignores) every byte that the
// set does not know. Two models: Datecs (positions by ESC H p) and Epson (by US $ col row), which
// share the rest. Text is kept as the bytes received.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <mutex>
#include <thread>

#include "platform/io/pseudo_terminal.h"

namespace tillon {

class VirtualDisplay {
 public:
  enum class Model { kDatecs, kEpson };

  VirtualDisplay(int com, Model model, int width = 20, int lines = 2);
  ~VirtualDisplay();

  // The lines as shown, each `width` bytes.
  QByteArrayList Lines() const;
  int Cursor() const;
  int Refused() const;
  int Brightness() const;
  // Every byte that came, in order.
  QByteArray Received() const;
  // Waits in real time until `count` bytes have come in all.
  bool AwaitReceived(qsizetype count) const;
  int PeerSpeed() const { return port_.PeerSpeed(); }

 private:
  void Run(std::stop_token stop);
  // Takes one command from the front of `pending_`; false when it is not complete yet.
  bool Interpret();
  void Put(char byte);
  void Clear();

  const Model model_;
  const int width_;
  const int lines_;
  PseudoTerminal port_;
  mutable std::mutex mutex_;
  QByteArray screen_;
  QByteArray received_;
  QByteArray pending_;
  int cursor_ = 0;
  int refused_ = 0;
  int brightness_ = 4;
  std::jthread reader_;
};

}  // namespace tillon
