#include "devices/scanners/core/key_control.h"

#include "platform/core/text.h"
#include "platform/io/serial_port.h"

namespace tillon::scanners {
namespace {

QStringList PresentPorts() {
  QStringList ports;
  try {
    for (const int number : PresentSerialPorts()) ports << u"COM" + QString::number(number);
    for (const SerialPortIdentity& port : SerialPortIdentities()) ports << port.hardware_id;
  } catch (const std::exception&) {
    // Looked at again on the next pass.
  }
  return ports;
}

}  // namespace

TThKvKeyControl::TThKvKeyControl(std::function<void()> update, std::function<void()> pass,
                                 Milliseconds period, Milliseconds after_error)
    : update_(std::move(update)),
      pass_(std::move(pass)),
      present_(PresentPorts()),
      last_look_(Ticks()),
      period_(period),
      after_error_(after_error),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

TThKvKeyControl::~TThKvKeyControl() {
  thread_.request_stop();
  thread_.join();
}

void TThKvKeyControl::UpdateDeviceEnabledReconnectComPort() {
  const std::lock_guard guard(mutex_);
  arrival_ = Ticks();
}

bool TThKvKeyControl::ArrivalPending() {
  const std::lock_guard guard(mutex_);
  return arrival_.has_value();
}

void TThKvKeyControl::LookForArrivals() {
  if (Ticks() - last_look_ < kLookEvery) return;
  last_look_ = Ticks();
  const QStringList present = PresentPorts();
  const bool arrived =
      std::ranges::any_of(present, [&](const QString& port) { return !present_.contains(port); });
  present_ = present;
  if (arrived) UpdateDeviceEnabledReconnectComPort();
}

void TThKvKeyControl::Run(std::stop_token stop) {
  while (Sleep(period_, stop)) {
    try {
      if (pass_) pass_();
      LookForArrivals();
      bool settled = false;
      {
        const std::lock_guard guard(mutex_);
        if (arrival_ && Ticks() - *arrival_ > kSettleTime) {
          arrival_.reset();
          settled = true;
        }
      }
      if (settled && update_) update_();
    } catch (const std::exception&) {
      // The loop goes on; the next arrival tries again.
      if (after_error_ > 0ms && !Sleep(after_error_, stop)) break;
    }
  }
}

}  // namespace tillon::scanners
