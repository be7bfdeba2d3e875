// register-stand: a fiscal register for trying the driver by hand, on a TCP port or on a pseudo
// terminal that the driver opens as a serial port.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "stands/register/register_stand.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::atomic<bool> g_stop{false};

constexpr char16_t kUsage[] =
    uR"(Usage: register-stand (--tcp PORT | --pty LINK) [options]

A fiscal register that speaks link protocol 1 (with plain transfer) or 2.

  --tcp PORT         listen on the loopback port PORT (0 takes a free one and prints it)
  --pty LINK         make a pseudo terminal and link it at LINK (a path, or COMn for the
                     state folder's port link)
  --protocol 1|2     the link protocol (default 1)
  --family classic|second
                     the family of device models it reports (default classic)
  --tape FILE        append every printed line to FILE
  --wire-speed BAUD  carry each byte either way as a serial line of BAUD baud would (ten bits
                     a byte), on a pseudo terminal or TCP alike (default: as fast as it comes)
  --command-time MS  take MS milliseconds over each command before answering (default 0)
  --loader COMMAND   at its next restart on request the register boots once into COMMAND (an
                     XModem receiver such as "rx -c FILE", run in the current folder), which
                     has the line until it ends
  --help             show this text

Each line on standard input is a control line, answered by one line on standard output:

)";

int Fail(const QString& text) {
  std::fprintf(stderr, "register-stand: %s\n", text.toLocal8Bit().constData());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

  tillon::stand::StandOptions options;
  std::optional<int> tcp_port;
  QString pty_link;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    auto value = [&]() -> std::optional<QString> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (arg == u"--help") {
      std::fputs((QString::fromUtf16(kUsage) + tillon::stand::RegisterStand::ControlHelp())
                     .toLocal8Bit()
                     .constData(),
                 stdout);
      return 0;
    }
    static const QStringList kOptions = {u"--tcp"_s,      u"--pty"_s,        u"--tape"_s,
                                         u"--protocol"_s, u"--wire-speed"_s, u"--command-time"_s,
                                         u"--loader"_s,   u"--family"_s};
    if (!kOptions.contains(arg)) return Fail(u"неизвестный параметр: "_s + arg);
    const auto next = value();
    if (!next) return Fail(u"параметру %1 нужно значение"_s.arg(arg));
    if (arg == u"--tcp") {
      bool ok = false;
      tcp_port = next->toInt(&ok);
      if (!ok || *tcp_port < 0 || *tcp_port > 65535) return Fail(u"неверный порт: "_s + *next);
    } else if (arg == u"--pty") {
      pty_link = *next;
    } else if (arg == u"--tape") {
      options.tape_path = *next;
    } else if (arg == u"--protocol") {
      if (*next != u"1" && *next != u"2") return Fail(u"неверный протокол: "_s + *next);
      options.protocol = *next == u"2" ? tillon::stand::LinkProtocol::kV2 : tillon::stand::LinkProtocol::kV1;
    } else if (arg == u"--wire-speed" || arg == u"--command-time") {
      bool ok = false;
      const int number = next->toInt(&ok);
      if (!ok || number < 0 || (arg == u"--wire-speed" && number > 10'000'000))
        return Fail(u"неверное значение %1: "_s.arg(arg) + *next);
      (arg == u"--wire-speed" ? options.wire_speed : options.command_ms) = number;
    } else if (arg == u"--loader") {
      options.loader = *next;
    } else if (arg == u"--family") {
      if (*next != u"classic" && *next != u"second") return Fail(u"неверное семейство моделей: "_s + *next);
      options.family =
          *next == u"second" ? tillon::stand::ModelFamily::kSecond : tillon::stand::ModelFamily::kClassic;
    }
  }
  if (tcp_port.has_value() == !pty_link.isEmpty())
    return Fail(u"укажите одно из --tcp PORT и --pty LINK (см. --help)"_s);

  std::signal(SIGINT, [](int) { g_stop = true; });
  std::signal(SIGTERM, [](int) { g_stop = true; });
  try {
    tillon::stand::RegisterStand stand(options);
    if (tcp_port) {
      const uint16_t port = stand.ServeTcp(static_cast<uint16_t>(*tcp_port));
      std::printf("listening on %u\n", port);
    } else {
      if (pty_link.startsWith(u"COM", Qt::CaseInsensitive)) {
        stand.ServePty(pty_link.mid(3).toInt());
      } else {
        stand.ServePtyAt(pty_link);
      }
      std::printf("serving %s\n", pty_link.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    // Control lines from standard input; its end leaves the stand running. The reader outlives the
    // stand, so it asks for it under a lock.
    struct Shared {
      std::mutex mutex;
      tillon::stand::RegisterStand* stand;
    };
    auto shared = std::make_shared<Shared>();
    shared->stand = &stand;
    std::thread([shared] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard lock(shared->mutex);
        if (!shared->stand) return;
        const QString answer = shared->stand->Control(QString::fromStdString(line));
        std::printf("%s\n", answer.toLocal8Bit().constData());
        std::fflush(stdout);
      }
    }).detach();
    struct Forget {
      std::shared_ptr<Shared> shared;
      ~Forget() {
        std::lock_guard lock(shared->mutex);
        shared->stand = nullptr;
      }
    } forget{shared};
    while (!g_stop) tillon::Sleep(100ms);
  } catch (const std::exception& error) {
    return Fail(tillon::ErrorText(error));
  }
  return 0;
}
