// A serial scanner, card reader or POS keypad on a virtual serial cable, for tests. It frames what
// it sends as its kind is set up to (a prefix and a suffix around each barcode or key code, the
// ISO sentinels around each card track), and it can be unplugged and plugged in again under
// another port number with the same hardware id, as a USB adapter comes back. Like a real device
// it sends at its own speed: a driver listening at another gets only garbage.
#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/io/pseudo_terminal.h"

namespace tillon {

struct ScannerFraming {
  QByteArray prefix;         // before each barcode, card or key code
  QByteArray suffix = "\r";  // after it
};

class SerialScannerStand {
 public:
  using Framing = ScannerFraming;

  // Plugged in at COM`com`; with a hardware id, the id leads to it as an adapter's would.
  SerialScannerStand(int com, const QString& hardware_id = {}, int speed = 9600,
                     Framing framing = ScannerFraming());
  ~SerialScannerStand();

  void SetFraming(Framing framing) { framing_ = std::move(framing); }

  // A barcode, or a keypad's key code, inside the framing. Raises when unplugged.
  void Scan(const QByteArray& data);
  // A magnetic card: "%" track 1 "?", ";" track 2 "?", ";" track 3 "?" for each track given,
  // inside the framing.
  void Swipe(const QByteArray& track1, const QByteArray& track2, const QByteArray& track3 = {});
  // Bytes as they stand, split where the caller splits them.
  void SendRaw(const QByteArray& bytes);

  // The port's link goes, and with it the hardware id's.
  void Unplug();
  // Back under another number, as a new device with the same hardware id.
  void PlugIn(int com);
  bool Plugged() const;

  int Sent() const;  // whole frames sent
  // Every byte that the driver wrote to the device.
  QByteArray Received() const;
  bool AwaitReceived(qsizetype count) const;

 private:
  void Listen(std::stop_token stop);
  void Attach(int com);

  QString hardware_id_;
  int speed_;
  Framing framing_;
  mutable std::mutex mutex_;
  mutable std::condition_variable received_changed_;
  std::unique_ptr<PseudoTerminal> port_;
  std::jthread listener_;
  QByteArray received_;
  int sent_ = 0;
};

}  // namespace tillon
