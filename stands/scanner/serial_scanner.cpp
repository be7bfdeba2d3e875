#include "stands/scanner/serial_scanner.h"

#include <QFile>
#include <QFileInfo>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/serial_port.h"
#include "platform/storage/files.h"

namespace tillon {

SerialScannerStand::SerialScannerStand(int com, const QString& hardware_id, int speed, Framing framing)
    : hardware_id_(hardware_id), speed_(speed), framing_(std::move(framing)) {
  Attach(com);
}

SerialScannerStand::~SerialScannerStand() { Unplug(); }

void SerialScannerStand::Attach(int com) {
  auto port = std::make_unique<PseudoTerminal>();
  port->LinkAsCom(com);
  if (!hardware_id_.isEmpty()) {
    const QString link = SerialHardwareIdLinkPath(hardware_id_);
    MakeFolders(QFileInfo(link).path());
    QFile::remove(link);
    if (!QFile::link(port->DevicePath(), link)) throw Error(u"The stand cannot make " + link);
  }
  const std::lock_guard guard(mutex_);
  port_ = std::move(port);
  listener_ = std::jthread([this](std::stop_token stop) { Listen(stop); });
}

void SerialScannerStand::Unplug() {
  listener_ = {};
  const std::lock_guard guard(mutex_);
  if (!port_) return;
  port_->Close();
  port_.reset();
  if (!hardware_id_.isEmpty()) QFile::remove(SerialHardwareIdLinkPath(hardware_id_));
}

void SerialScannerStand::PlugIn(int com) {
  Unplug();
  Attach(com);
}

bool SerialScannerStand::Plugged() const {
  const std::lock_guard guard(mutex_);
  return port_ != nullptr;
}

void SerialScannerStand::SendRaw(const QByteArray& bytes) {
  const std::lock_guard guard(mutex_);
  if (!port_) throw Error(u"The scanner stand is unplugged"_s);
  QByteArray line = bytes;
  // Read at a wrong speed, every byte comes out as a framing error's 0xFF.
  if (port_->PeerSpeed() != speed_) line.fill('\xff');
  port_->Write(line, Deadline::After(10s));
}

void SerialScannerStand::Scan(const QByteArray& data) {
  SendRaw(framing_.prefix + data + framing_.suffix);
  const std::lock_guard guard(mutex_);
  ++sent_;
}

void SerialScannerStand::Swipe(const QByteArray& track1, const QByteArray& track2, const QByteArray& track3) {
  QByteArray card;
  if (!track1.isEmpty()) card += '%' + track1 + '?';
  if (!track2.isEmpty()) card += ';' + track2 + '?';
  if (!track3.isEmpty()) card += ';' + track3 + '?';
  Scan(card);
}

int SerialScannerStand::Sent() const {
  const std::lock_guard guard(mutex_);
  return sent_;
}

QByteArray SerialScannerStand::Received() const {
  const std::lock_guard guard(mutex_);
  return received_;
}

bool SerialScannerStand::AwaitReceived(qsizetype count) const {
  std::unique_lock lock(mutex_);
  return received_changed_.wait_for(lock, 10s, [&] { return received_.size() >= count; });
}

void SerialScannerStand::Listen(std::stop_token stop) {
  PseudoTerminal* port = nullptr;
  {
    const std::lock_guard guard(mutex_);
    port = port_.get();
  }
  while (!stop.stop_requested()) {
    QByteArray bytes;
    try {
      bytes = port->ReadSome(256, Deadline::Never(), stop);
    } catch (const std::exception&) {
      return;
    }
    const std::lock_guard guard(mutex_);
    received_ += bytes;
    received_changed_.notify_all();
  }
}

}  // namespace tillon
