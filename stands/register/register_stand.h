// The register stand: a FiscalRegister behind its wire, served on a TCP port or on a pseudo
// terminal that the driver opens as a COM port, one connection at a time, from a thread of its own.
// A test reaches the register and the wire through With, under the stand's lock.
#pragma once

#include <QImage>

#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "stands/register/fiscal_register.h"
#include "stands/register/register_wire.h"

namespace tillon {
class PseudoTerminal;
class TcpListener;
class Stream;
}  // namespace tillon

namespace tillon::stand {

struct StandOptions {
  ModelFamily family = ModelFamily::kClassic;
  LinkProtocol protocol = LinkProtocol::kV1;
  QString tape_path;  // where printed lines are appended, when set
  // On a pseudo terminal: the only speed in baud at which the register hears the line, as a real
  // one hears nothing but noise at any other; 0 hears every speed.
  int line_speed = 0;
  // A real line, on any stream: each byte either way takes ten bits at `wire_speed` baud (0: none),
  // and the register takes `command_ms` over each command before its answer leaves. The pace is
  // kept in real time, whatever the clock, since it stands for the world outside the process.
  int wire_speed = 0;
  int command_ms = 0;
  // The loader the register reboots into once, at its next restart on request: a command line
  // (run through socat, an XModem receiver for one) that has the line until it ends; then the
  // register answers again.
  QString loader;
  QString loader_folder;  // where it runs
};

// The picture of the printed dot rows: black dots on white, with a margin.
QImage TapePicture(const std::vector<QByteArray>& rows);

class RegisterStand {
 public:
  explicit RegisterStand(const StandOptions& options = {});
  ~RegisterStand();

  // Listens on loopback (`port` 0 takes a free one) and returns the port.
  uint16_t ServeTcp(uint16_t port = 0);
  // Serves a pseudo terminal linked as COM`number` in the state folder, or at `link`.
  void ServePty(int com_number);
  void ServePtyAt(const QString& link);

  // Pulls the cable of a pseudo terminal (the COM port vanishes), and puts it back.
  void Unplug();
  void Replug();

  // Switches the register off with its cable in, and on again: while off it hears the host's bytes,
  // counting them, and answers nothing; a frame begun before is lost.
  void SetSilent(bool silent);
  // The bytes that reached the register since it was last switched off.
  int HeardWhileSilent();

  // Runs one line of the stand's control language and returns its answer, "ok", a value, or
  // "error: ..." (ControlHelp lists the lines).
  QString Control(QStringView line);
  static QString ControlHelp();

  // What the line and the register took for what they did so far, each byte at the wire's speed and
  // each command at its time: the least that any host would wait for the same commands.
  std::chrono::nanoseconds LineTime();

  template <class Action>
  auto With(Action&& action) {
    std::lock_guard lock(mutex_);
    return action(device_, wire_);
  }

 private:
  using LineClock = std::chrono::steady_clock;

  void ServeStream(Stream& stream, std::stop_token stop);
  // Hands what came to the wire a byte at a time, each once the line has carried it.
  void ReceiveOnTheLine(QByteArrayView bytes);
  // Sends a transmission a byte at a time, each once the line is free for it, the first `delay`
  // after the line fell quiet.
  void SendOnTheLine(const QByteArray& bytes, std::chrono::milliseconds delay);
  void RunLoader(Stream& line, const QString& command, std::stop_token stop);
  void StartPty();
  void Stop();

  std::recursive_mutex mutex_;
  FiscalRegister device_;
  Stream* out_ = nullptr;  // where the wire's transmissions go; guarded by `mutex_`
  RegisterWire wire_;
  QString tape_path_;
  int line_speed_ = 0;
  std::chrono::nanoseconds byte_time_{0};  // on a real line: ten bits at its speed
  int command_ms_ = 0;
  LineClock::time_point received_until_{}, sent_until_{};  // when each way of the line is free
  std::chrono::nanoseconds line_time_{0};                  // the bytes' part of LineTime; guarded by `mutex_`
  QString loader_;                                         // guarded by `mutex_`
  bool silent_ = false;                                    // guarded by `mutex_`
  int heard_while_silent_ = 0;                             // guarded by `mutex_`
  QString loader_folder_;
  QString pty_link_;
  int pty_number_ = 0;
  std::unique_ptr<TcpListener> listener_;
  std::shared_ptr<PseudoTerminal> terminal_;
  std::jthread thread_;
};

}  // namespace tillon::stand
