#include "stands/register/register_stand.h"

#include <QFile>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/tcp.h"

namespace tillon::stand {

RegisterStand::RegisterStand(const StandOptions& options)
    : device_(options.family),
      wire_(device_, options.protocol,
            [this](const QByteArray& bytes, int delay_ms) {
              if (delay_ms > 0) Sleep(Milliseconds(delay_ms));
              if (!out_) return;
              try {
                out_->Write(bytes, Deadline::After(5s));
              } catch (const std::exception&) {
                // The host went away; the next connection starts afresh.
              }
            }),
      tape_path_(options.tape_path) {
  if (!tape_path_.isEmpty()) {
    device_.OnPrint([this](const QString& line) {
      QFile tape(tape_path_);
      if (tape.open(QIODevice::Append)) tape.write(line.toUtf8() + '\n');
    });
  }
}

RegisterStand::~RegisterStand() { Stop(); }

void RegisterStand::Stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void RegisterStand::ServeStream(Stream& stream, std::stop_token stop) {
  {
    std::lock_guard lock(mutex_);
    out_ = &stream;
    wire_.NewConnection();
  }
  for (;;) {
    QByteArray bytes;
    try {
      bytes = stream.ReadSome(4096, Deadline::After(50ms), stop);
    } catch (const std::exception&) {
      break;  // the host hung up
    }
    if (stop.stop_requested()) break;
    std::lock_guard lock(mutex_);
    if (bytes.isEmpty()) {
      wire_.LineIdle();
      continue;
    }
    wire_.Receive(bytes);
    if (wire_.HangUpWanted()) {
      wire_.ClearHangUp();
      break;
    }
  }
  std::lock_guard lock(mutex_);
  out_ = nullptr;
}

uint16_t RegisterStand::ServeTcp(uint16_t port) {
  Stop();
  listener_ = std::make_unique<TcpListener>(port);
  thread_ = std::jthread([this](std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::unique_ptr<TcpSocket> socket = listener_->Accept(Deadline::After(200ms), stop);
      if (!socket) continue;
      ServeStream(*socket, stop);
      socket->Close();
    }
  });
  return listener_->Port();
}

void RegisterStand::ServePty(int com_number) {
  pty_number_ = com_number;
  pty_link_.clear();
  StartPty();
}

void RegisterStand::ServePtyAt(const QString& link) {
  pty_number_ = 0;
  pty_link_ = link;
  StartPty();
}

void RegisterStand::StartPty() {
  Stop();
  terminal_ = std::make_shared<PseudoTerminal>();
  if (pty_number_ > 0) {
    terminal_->LinkAsCom(pty_number_);
  } else {
    terminal_->LinkAs(pty_link_);
  }
  thread_ = std::jthread([this, terminal = terminal_](std::stop_token stop) {
    while (!stop.stop_requested()) {
      ServeStream(*terminal, stop);
      // A hang-up on a terminal is a pulled cable; it stays pulled until Replug.
      if (!stop.stop_requested()) {
        terminal->Close();
        return;
      }
    }
  });
}

void RegisterStand::Unplug() {
  Stop();
  if (terminal_) terminal_->Close();
}

void RegisterStand::Replug() { StartPty(); }

}  // namespace tillon::stand
