/*
 * Puts the simulated register on a TCP socket or a pseudo terminal and lets text commands steer it
 * while it runs. A single serving thread reads the host's bytes in ServeStream and passes them to
 * wire_, whose answers return through the constructor's callback to out_, the stream being served.
 * mutex_ guards out_ and the thread's calls into wire_, and is let go during reads and other long
 * waits. With a wire speed set, bytes are spread over time as on a serial line. Each new start of
 * serving first stops and joins the previous thread.
 */
#include "stands/register/register_stand.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/io/system.h"
#include "platform/io/tcp.h"

namespace tillon::stand {

// Without a connection out_ is null and the callback drops the bytes. byte_time_ is ten seconds in
// nanoseconds divided by wire_speed: 9600 gives 1041666 ns a byte, and a speed of 0 leaves the
// timing off.
RegisterStand::RegisterStand(const StandOptions& options)
    : device_(options.family),
      wire_(device_, options.protocol,
            [this](const QByteArray& bytes, int delay_ms) {
              // Only for the untimed line; with a byte time, SendOnTheLine counts the delay on the
              // line's own clock, and sleeping here too would add it twice.
              if (byte_time_.count() == 0 && delay_ms > 0) Sleep(Milliseconds(delay_ms));
              if (!out_) return;
              try {
                if (byte_time_.count() > 0) {
                  SendOnTheLine(bytes, Milliseconds(delay_ms));
                } else {
                  out_->Write(bytes, Deadline::After(5s));
                }
              } catch (const std::exception&) {
                // The host went away; the next connection starts afresh.
              }
            }),
      tape_path_(options.tape_path),
      line_speed_(options.line_speed),
      byte_time_(options.wire_speed > 0 ? std::chrono::nanoseconds(10'000'000'000LL / options.wire_speed)
                                        : std::chrono::nanoseconds(0)),
      command_ms_(options.command_ms),
      loader_(options.loader),
      loader_folder_(options.loader_folder) {
  wire_.SetCommandTime(options.command_ms);
  if (!tape_path_.isEmpty()) {
    // The file is opened anew and appended to for each line, so it is complete after every line
    // and an older tape is continued. If it cannot be opened, the line is missing from the file
    // only.
    device_.OnPrint([this](const QString& line) {
      QFile tape(tape_path_);
      if (tape.open(QIODevice::Append)) tape.write(line.toUtf8() + '\n');
    });
    // The pictures printed go into a picture of the tape beside it.
    device_.OnDraw([this] {
      // For a tape at out/tape.txt the picture is out/tape.png, written whole again after each
      // draw.
      const QFileInfo text(tape_path_);
      TapePicture(device_.PictureRows()).save(text.path() + u'/' + text.completeBaseName() + u".png");
    });
  }
}

// The thread works on the members through `this`, so it must have ended before they are destroyed.
RegisterStand::~RegisterStand() { Stop(); }

QImage TapePicture(const std::vector<QByteArray>& rows) {
  // A white margin all round, as the paper has.
  constexpr int kMargin = 16;
  // In bytes, at least 40. Narrower rows stay white on the right, and with no rows at all the
  // result is a blank picture of 352 by 32 dots, margins included.
  qsizetype width = 40;
  for (const QByteArray& row : rows) width = std::max(width, row.size());
  QImage picture(static_cast<int>(width * 8) + 2 * kMargin, static_cast<int>(rows.size()) + 2 * kMargin,
                 QImage::Format_Grayscale8);
  picture.fill(255);
  for (size_t y = 0; y < rows.size(); ++y) {
    const QByteArray& row = rows[y];
    for (qsizetype x = 0; x < row.size() * 8; ++x) {
      // The lowest bit is the leftmost dot, the same order in which DrawRange builds the rows.
      if ((static_cast<uint8_t>(row[x / 8]) >> (x % 8)) & 1) {
        picture.setPixel(kMargin + static_cast<int>(x), kMargin + static_cast<int>(y), qRgb(0, 0, 0));
      }
    }
  }
  return picture;
}

// Can be called again, or before anything was served, since the thread is then not joinable. It
// must not be called from the serving thread, which would be joining itself.
void RegisterStand::Stop() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

// Serves one connection until the host hangs up, a stop is asked for or the wire wants to hang up.
// The stream belongs to the caller and must outlive the call.
void RegisterStand::ServeStream(Stream& stream, std::stop_token stop) {
  // A real line carries its bytes back to back: the kernel's default slack, 50 us over each of
  // the thread's sleeps, would hold each transmission's last byte back and count as the host's.
  if (byte_time_.count() > 0) WakeOnTime();
  {
    std::lock_guard lock(mutex_);
    out_ = &stream;
    wire_.NewConnection();
  }
  for (;;) {
    QByteArray bytes;
    try {
      // Waits at most 50 ms and without the mutex, so control calls get their turn. An empty
      // result means that the line was quiet and becomes LineIdle below.
      bytes = stream.ReadSome(4096, Deadline::After(50ms), stop);
    } catch (const std::exception&) {
      break;  // the host hung up
    }
    if (stop.stop_requested()) break;
    std::unique_lock lock(mutex_);
    if (bytes.isEmpty()) {
      wire_.LineIdle();
      continue;
    }
    // A silent register counts the bytes and drops them before wire_ sees them, so nothing
    // answers.
    if (silent_) {
      heard_while_silent_ += static_cast<int>(bytes.size());
      continue;
    }
    // Bytes sent at another speed are lost, as if unreadable. The test applies only to a pseudo
    // terminal, since the cast gives null for a TCP socket, and a line_speed_ of 0 turns it off.
    if (const auto* terminal = dynamic_cast<PseudoTerminal*>(&stream);
        terminal && line_speed_ != 0 && terminal->PeerSpeed() != line_speed_) {
      continue;
    }
    // Remembered so that the comparison below can tell whether these very bytes made the register
    // restart.
    const int restarts = device_.Restarts();
    if (byte_time_.count() > 0) {
      // ReceiveOnTheLine sleeps for each byte and takes the mutex itself, so it must not be held
      // here.
      lock.unlock();
      ReceiveOnTheLine(bytes);
      lock.lock();
    } else {
      wire_.Receive(bytes);
    }
    if (wire_.HangUpWanted()) {
      // Cleared before leaving, otherwise the next connection would end after its first bytes.
      wire_.ClearHangUp();
      break;
    }
    if (device_.Restarts() != restarts && !loader_.isEmpty()) {
      // Taking the command out of loader_ makes it run for the first restart only. out_ is null
      // meanwhile, so an answer from the register cannot mix with the loader's bytes, and the
      // mutex is free because the loader may run for long.
      const QString loader = std::exchange(loader_, QString());
      out_ = nullptr;
      lock.unlock();
      RunLoader(stream, loader, stop);
      lock.lock();
      // The register takes up its firmware only after the loader is done, and the wire then starts
      // afresh on the same stream.
      device_.TakeNewFirmware();
      out_ = &stream;
      wire_.NewConnection();
    }
  }
  // The caller closes the stream next, so out_ must let go of it under the lock first.
  std::lock_guard lock(mutex_);
  out_ = nullptr;
}

// received_until_ is the moment the last byte ended. Starting from the later of it and now keeps
// bursts back to back without crediting idle time: at 1 ms a byte, three bytes read together on a
// quiet line are handed over after 1, 2 and 3 ms.
void RegisterStand::ReceiveOnTheLine(QByteArrayView bytes) {
  // The host's bytes reached us at once; on the line each arrives a byte's time after the one before.
  received_until_ = std::max(received_until_, LineClock::now());
  for (const char byte : bytes) {
    received_until_ += byte_time_;
    std::this_thread::sleep_until(received_until_);
    // Locked byte by byte, after the sleep, so other threads can get in between bytes.
    std::lock_guard lock(mutex_);
    line_time_ += byte_time_;
    wire_.Receive(QByteArrayView(&byte, 1));
  }
}

// Takes no lock itself: mutex_ has to be held by whoever is driving wire_, as line_time_ and out_
// are used here. Sleeping until fixed moments keeps a late wake-up from adding to the next. If the
// last byte came in at 100 ms, a delay of 20 ms and 1 ms a byte put the first answer byte at 121
// ms.
void RegisterStand::SendOnTheLine(const QByteArray& bytes, std::chrono::milliseconds delay) {
  // The register's time runs from the last byte that went either way on the line, however long
  // the stand itself took over the command.
  sent_until_ = std::max(sent_until_, received_until_) + delay;
  for (const char byte : bytes) {
    sent_until_ += byte_time_;
    std::this_thread::sleep_until(sent_until_);
    line_time_ += byte_time_;
    out_->Write(QByteArrayView(&byte, 1), Deadline::After(5s));
  }
}

// Counts the bytes both ways and a fixed time for each command run, not the pauses between them:
// 10 bytes of 1 ms and 3 runs of 5 ms make 25 ms.
std::chrono::nanoseconds RegisterStand::LineTime() {
  std::lock_guard lock(mutex_);
  return line_time_ + Milliseconds(command_ms_) * device_.TotalRuns();
}

// Called without the mutex. It returns when the loader ends, the host goes away or a stop is asked
// for, and the caller then brings the register back.
void RegisterStand::RunLoader(Stream& line, const QString& command, std::stop_token stop) {
  // The reboot: what the host still sends to the old program is lost.
  const Deadline reboot = Deadline::After(300ms);
  try {
    while (!reboot.Passed() && !stop.stop_requested()) line.ReadSome(4096, Deadline::After(20ms), stop);
  } catch (const std::exception&) {
    // The host left during the reboot, so the loader is not started.
    return;
  }
  // The loader speaks on its standard streams; socat carries them to a loopback socket of ours.
  TcpListener listener(0);
  // The listener is already open on a port that the system chose, so socat finds it as soon as it
  // connects.
  ChildProcess relay(u"socat"_s,
                     {u"TCP:127.0.0.1:"_s + QString::number(listener.Port()), u"EXEC:"_s + command},
                     ProcessOptions{.working_folder = loader_folder_,
                                    .input = ChildStream::kDiscarded,
                                    .output = ChildStream::kDiscarded,
                                    .error_output = ChildStream::kDiscarded});
  // If the loader's side does not connect within 10 s there is no socket; the exchange is skipped
  // and the relay is cleared away below.
  if (std::unique_ptr<TcpSocket> loader = listener.Accept(Deadline::After(10s), stop)) {
    try {
      // One thread serves both directions by waiting up to 5 ms on each in turn. Apart from a
      // stop, the loop ends only by an exception from either side.
      while (!stop.stop_requested()) {
        const QByteArray from_host = line.ReadSome(4096, Deadline::After(5ms), stop);
        if (!from_host.isEmpty()) loader->Write(from_host, Deadline::After(5s));
        const QByteArray from_loader = loader->ReadSome(4096, Deadline::After(5ms), stop);
        if (!from_loader.isEmpty()) line.Write(from_loader, Deadline::After(5s));
      }
    } catch (const std::exception&) {
      // The loader has ended (or the host has gone): the register starts again.
    }
    loader->Close();
  }
  // Closing the socket normally ends socat; one that is still running after 5 s is killed so that
  // no child stays behind.
  if (!relay.Wait(Deadline::After(5s))) relay.Kill();
}

// The old thread uses listener_, so it is stopped before the listener is replaced. The result is
// the port really in use, which matters when 0 was asked for.
uint16_t RegisterStand::ServeTcp(uint16_t port) {
  Stop();
  listener_ = std::make_unique<TcpListener>(port);
  thread_ = std::jthread([this](std::stop_token stop) {
    // One host at a time: the next is accepted only when ServeStream has returned. The 200 ms
    // limit on Accept gives the loop regular turns to see a stop.
    while (!stop.stop_requested()) {
      std::unique_ptr<TcpSocket> socket = listener_->Accept(Deadline::After(200ms), stop);
      if (!socket) continue;
      ServeStream(*socket, stop);
      socket->Close();
    }
  });
  return listener_->Port();
}

// The number is remembered so that Replug can make the same link again; it must be above 0, as
// StartPty otherwise uses the path.
void RegisterStand::ServePty(int com_number) {
  pty_number_ = com_number;
  pty_link_.clear();
  StartPty();
}

void RegisterStand::ServePtyAt(const QString& link) {
  // Zero tells StartPty to link by path.
  pty_number_ = 0;
  pty_link_ = link;
  StartPty();
}

// Makes a new terminal each time under the remembered name. The thread holds its own shared
// pointer, so the terminal it serves lives on even if terminal_ changes.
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

// Either switch tells the wire that the line went idle. The count starts from zero on switching to
// silent and can still be read after switching back.
void RegisterStand::SetSilent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
  wire_.LineIdle();
  if (silent) heard_while_silent_ = 0;
}

int RegisterStand::HeardWhileSilent() {
  std::lock_guard lock(mutex_);
  return heard_while_silent_;
}

// The thread is stopped before its terminal is closed, so it does not read from a closed one.
// terminal_ is kept, which is how Control knows that there is a cable to put back.
void RegisterStand::Unplug() {
  Stop();
  if (terminal_) terminal_->Close();
}

// device_ is not touched, so the register keeps its shift, receipt and counters over a pulled
// cable.
void RegisterStand::Replug() { StartPty(); }

}  // namespace tillon::stand

namespace tillon::stand {
namespace {

// Codes may be two bytes long: "FF45" is accepted, "10000" is over 0xFFFF and refused.
std::optional<uint16_t> CodeOf(QStringView text) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 16);
  if (!ok || value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// An empty result sets a bad number apart from a valid zero.
std::optional<int> NumberOf(QStringView text, int base = 10) {
  bool ok = false;
  const int value = text.toInt(&ok, base);
  return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

// Kept by hand beside Control, so a verb added or changed there needs its line here.
QString RegisterStand::ControlHelp() {
  return QStringLiteral(
      "runs CODE                     how often command CODE (hexadecimal) ran\n"
      "commands                      how often each command ran: CODE=COUNT ... (hexadecimal codes)\n"
      "line-time                     the line's and the register's time so far, in milliseconds\n"
      "fail CODE ERROR [skip=N]      command CODE answers the error byte ERROR (hexadecimal)\n"
      "fail-after CODE ERROR [skip=N]\n"
      "                              command CODE does its work, then answers ERROR\n"
      "format 2|4                    the document format the register keeps: 1.05 or 1.2\n"
      "paper out|in                  the receipt roll runs out or is put back\n"
      "mode N                        the register's mode\n"
      "stale DATA                    protocol 1: hold an answer (hexadecimal) the host never took\n"
      "fault WHAT ACTION [skip=N] [byte=N] [mask=HEX] [delay=MS]\n"
      "                              WHAT: ack nak answer sync frame;\n"
      "                              ACTION: drop damage repeat delay stale hangup\n"
      "silent on|off                 the register is switched off with its cable in, and on again\n"
      "unplug, replug                pull the pseudo terminal's cable and put it back\n"
      "picture FILE                  save the picture of every dot row printed so far to FILE (PNG)\n"
      "sd-card 0|1 FILE              save the loader (0) or firmware (1) file on the SD card to FILE\n");
}

// Answers with a value, "ok" or a text starting with "error: ". Each branch tests the verb and the
// number of words together, so a known verb with the wrong number of words ends as an unknown
// line. Words are split at spaces, so a file name cannot contain one.
QString RegisterStand::Control(QStringView line) {
  const QStringList words = line.toString().split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("error: empty line");
  const QString& verb = words[0];
  auto error = [](const QString& text) { return QStringLiteral("error: ") + text; };

  if (verb == u"runs" && words.size() == 2) {
    const auto code = CodeOf(words[1]);
    if (!code) return error(QStringLiteral("bad code"));
    return QString::number(
        With([&](FiscalRegister& device, RegisterWire&) { return device.RunCount(*code); }));
  }
  if (verb == u"commands" && words.size() == 1) {
    return With([](FiscalRegister& device, RegisterWire&) {
      QStringList counts;
      // The code has at least two hexadecimal digits and the count is decimal: code 5 run twice
      // reads "05=2".
      for (const auto& [code, count] : device.RunCounts())
        counts << u"%1=%2"_s.arg(uint{code}, 2, 16, QChar(u'0')).arg(count);
      return counts.join(u' ');
    });
  }
  if (verb == u"line-time" && words.size() == 1)
    return QString::number(std::chrono::duration<double, std::milli>(LineTime()).count(), 'f', 3);
  if ((verb == u"fail" || verb == u"fail-after") && (words.size() == 3 || words.size() == 4)) {
    const auto code = CodeOf(words[1]);
    const auto byte = NumberOf(words[2], 16);
    int skip = 0;
    if (words.size() == 4) {
      if (!words[3].startsWith(u"skip=")) return error(QStringLiteral("bad option"));
      // An unreadable number becomes -1 and is refused with the negative ones below.
      skip = NumberOf(words[3].mid(5)).value_or(-1);
    }
    // Zero is not accepted as an error byte; the range is 1 to 255.
    if (!code || !byte || *byte < 1 || *byte > 255 || skip < 0)
      return error(QStringLiteral("bad code or error"));
    With([&](FiscalRegister& device, RegisterWire&) {
      if (verb == u"fail") {
        device.FailNext(*code, static_cast<uint8_t>(*byte), skip);
      } else {
        device.FailAfter(*code, static_cast<uint8_t>(*byte), skip);
      }
    });
    return QStringLiteral("ok");
  }
  if (verb == u"format" && words.size() == 2 && (words[1] == u"2" || words[1] == u"4")) {
    const auto format = static_cast<uint8_t>(words[1].toInt());
    With([&](FiscalRegister& device, RegisterWire&) { device.SetDocumentFormat(format); });
    return QStringLiteral("ok");
  }
  if (verb == u"paper" && words.size() == 2 && (words[1] == u"out" || words[1] == u"in")) {
    const bool out = words[1] == u"out";
    With([&](FiscalRegister& device, RegisterWire&) { device.SetPaperOut(out); });
    return QStringLiteral("ok");
  }
  if (verb == u"mode" && words.size() == 2) {
    const auto mode = NumberOf(words[1]);
    if (!mode || *mode < 0 || *mode > 255) return error(QStringLiteral("bad mode"));
    With([&](FiscalRegister& device, RegisterWire&) { device.SetMode(static_cast<uint8_t>(*mode)); });
    return QStringLiteral("ok");
  }
  if (verb == u"stale" && words.size() == 2) {
    // fromHex passes over characters that are not hexadecimal digits, so this refuses only data
    // that leaves no bytes at all.
    const QByteArray data = QByteArray::fromHex(words[1].toLatin1());
    if (data.isEmpty()) return error(QStringLiteral("bad data"));
    With([&](FiscalRegister&, RegisterWire& wire) { wire.HoldStaleAnswer(data); });
    return QStringLiteral("ok");
  }
  if (verb == u"fault" && words.size() >= 3) {
    static const std::map<QString, WireFault::What> whats = {{u"ack"_s, WireFault::What::kAck},
                                                             {u"nak"_s, WireFault::What::kNak},
                                                             {u"answer"_s, WireFault::What::kAnswer},
                                                             {u"sync"_s, WireFault::What::kSyncAnswer},
                                                             {u"frame"_s, WireFault::What::kFrame}};
    static const std::map<QString, WireFault::Action> actions = {
        {u"drop"_s, WireFault::Action::kDrop},     {u"damage"_s, WireFault::Action::kDamage},
        {u"repeat"_s, WireFault::Action::kRepeat}, {u"delay"_s, WireFault::Action::kDelay},
        {u"stale"_s, WireFault::Action::kStale},   {u"hangup"_s, WireFault::Action::kHangUp}};
    const auto what = whats.find(words[1]);
    const auto action = actions.find(words[2]);
    if (what == whats.end() || action == actions.end()) return error(QStringLiteral("bad fault"));
    // Options that are not given keep the fault's own defaults. They may come in any order, and a
    // repeated one counts with its last value.
    WireFault fault{what->second, action->second};
    for (qsizetype i = 3; i < words.size(); ++i) {
      // "mask=1F" gives the key mask and the value 1F, read as hexadecimal 31; the other options
      // are decimal. A word without "=" has an empty value and is refused as a bad option.
      const QString key = words[i].section(u'=', 0, 0), value = words[i].section(u'=', 1);
      const auto number = NumberOf(value, key == u"mask" ? 16 : 10);
      if (!number) return error(QStringLiteral("bad option"));
      if (key == u"skip") {
        fault.skip = *number;
      } else if (key == u"byte") {
        fault.byte = *number;
      } else if (key == u"mask") {
        fault.mask = static_cast<uint8_t>(*number);
      } else if (key == u"delay") {
        fault.delay_ms = *number;
      } else {
        return error(QStringLiteral("bad option"));
      }
    }
    With([&](FiscalRegister&, RegisterWire& wire) { wire.AddFault(fault); });
    return QStringLiteral("ok");
  }
  if (verb == u"picture" && words.size() == 2) {
    // The picture is finished inside With and is a separate image, so the slow writing of the file
    // happens outside it.
    const QImage picture =
        With([](FiscalRegister& device, RegisterWire&) { return TapePicture(device.PictureRows()); });
    if (!picture.save(words[1], "PNG")) return error(QStringLiteral("cannot write ") + words[1]);
    return QStringLiteral("ok");
  }
  if (verb == u"sd-card" && words.size() == 3 && (words[1] == u"0" || words[1] == u"1")) {
    const int type = words[1].toInt();
    const QByteArray file =
        With([type](FiscalRegister& device, RegisterWire&) { return device.SdCardFile(type); });
    QFile out(words[2]);
    // A short write counts as a failure too. Opening for writing empties a file that is already
    // there.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
      return error(QStringLiteral("cannot write ") + words[2]);
    return QStringLiteral("ok");
  }
  if (verb == u"silent" && words.size() == 2 && (words[1] == u"on" || words[1] == u"off")) {
    SetSilent(words[1] == u"on");
    return QStringLiteral("ok");
  }
  if ((verb == u"unplug" || verb == u"replug") && words.size() == 1) {
    // terminal_ is set only by StartPty, so a stand that has served nothing but TCP has no cable
    // to pull.
    if (!terminal_) return error(QStringLiteral("not on a pseudo terminal"));
    if (verb == u"unplug") {
      Unplug();
    } else {
      Replug();
    }
    return QStringLiteral("ok");
  }
  return error(QStringLiteral("unknown line: ") + line.toString());
}

}  // namespace tillon::stand
