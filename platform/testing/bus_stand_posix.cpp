/*
 * Starts one private dbus-daemon for the test process and gives each stand its own client
 * connection to it. A stand connects, takes its name and registers a catch-all object before its
 * thread starts; the thread then polls the connection and passes incoming calls to the handler
 * through Answer. Signals go out from the caller's thread over the same connection, so both sides
 * hold the state's lock while they use it. At the end the thread is joined before the slot and the
 * connection are released.
 */
#include <poll.h>
#include <systemd/sd-bus.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/message_bus_wire.h"
#include "platform/io/process.h"
#include "platform/testing/bus_stand.h"
#include "platform/testing/folders.h"

namespace tillon {

namespace {

// Members are destroyed in reverse order, so the child process object goes before the folder that
// holds its socket and configuration.
struct Daemon {
  QTemporaryDir folder;
  std::unique_ptr<ChildProcess> process;
  QString address;
  QString services;

  Daemon() {
    if (!folder.isValid()) throw Error(u"No folder for the tests' message bus"_s);
    const QString config = folder.filePath(u"bus.conf"_s);
    services = folder.filePath(u"services"_s);
    if (!QDir().mkpath(services)) throw Error(u"No folder for the tests' bus services"_s);
    // Everyone may own every name and send everything: the stands stand in for services that the
    // system's policy lets only root own.
    WriteFile(config,
              QByteArrayLiteral(
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig>\n  <type>tests</type>\n  <listen>unix:path=") +
                  folder.filePath(u"bus"_s).toUtf8() + QByteArrayLiteral("</listen>\n  <servicedir>") +
                  services.toUtf8() +
                  QByteArrayLiteral("</servicedir>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                                    "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                    "    <allow eavesdrop=\"true\"/>\n  </policy>\n</busconfig>\n"));
    // --nofork keeps the daemon the direct child that `process` holds, and --print-address=1 sends
    // its address to the piped standard output.
    process = std::make_unique<ChildProcess>(
        u"dbus-daemon"_s,
        QStringList{u"--config-file="_s + config, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s},
        ProcessOptions{.input = ChildStream::kDiscarded,
                       .output = ChildStream::kPiped,
                       .error_output = ChildStream::kPiped});
    // The address line doubles as the sign that the daemon is up. No line within ten seconds, or
    // an empty one, counts as a failed start, and the daemon's error output goes into the message.
    const std::optional<QByteArray> line = process->ReadLine(Deadline::After(10s));
    if (!line || line->isEmpty()) {
      throw Error(u"dbus-daemon did not start: "_s +
                  QString::fromUtf8(process->ReadAllErrors(Deadline::After(1s))));
    }
    address = QString::fromUtf8(*line);
  }
};

using Message = std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)>;

// The static is built on the first call, under the language's own guard against two threads. If
// the constructor throws, the next call tries again.
Daemon& TheDaemon() {
  static Daemon daemon;
  return daemon;
}

}  // namespace

const QString& PrivateSystemBus() {
  Daemon& daemon = TheDaemon();
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", daemon.address.toUtf8());
  return daemon.address;
}

// Starts the daemon if need be but, unlike PrivateSystemBus, does not set the address variable.
QString PrivateSystemBusServices() { return TheDaemon().services; }

// sd-bus and the serving thread both hold a plain pointer to this object, so it has to outlive the
// slot and the thread.
struct BusStand::State {
  Handler handler;
  std::mutex lock;  // over `bus`
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  // Atomic because the destructor sets it from another thread and Serve reads it without the lock.
  std::atomic<bool> stop = false;
  std::thread thread;

  // Runs inside sd_bus_process on the serving thread, with `lock` held. A handler must therefore
  // not call Signal on its own stand: the mutex is not recursive.
  static int Answer(sd_bus_message* message, void* user, sd_bus_error*) {
    auto* state = static_cast<State*>(user);
    BusCall call{.path = QString::fromUtf8(sd_bus_message_get_path(message)),
                 .interface = QString::fromUtf8(sd_bus_message_get_interface(message)),
                 .member = QString::fromUtf8(sd_bus_message_get_member(message))};
    std::optional<BusReply> reply;
    // No exception may pass through the C frames of sd-bus, so unreadable arguments or a throwing
    // handler become an error reply to the caller.
    try {
      call.arguments = bus_wire::ReadAll(message);
      reply = state->handler(call);
    } catch (const std::exception& error) {
      reply = BusReply::Error(u"org.freedesktop.DBus.Error.Failed"_s, ErrorText(error));
    }
    // Zero tells sd-bus that the message was not handled, and it then sends its own unknown-object
    // or unknown-method error.
    if (!reply) return 0;
    if (!reply->error_name.isEmpty()) {
      // The error made below only points at these bytes, so they need names that last until the
      // reply is built.
      const QByteArray name = reply->error_name.toUtf8(), text = reply->error_message.toUtf8();
      const sd_bus_error error = SD_BUS_ERROR_MAKE_CONST(name.constData(), text.constData());
      return sd_bus_reply_method_error(message, &error);
    }
    sd_bus_message* answer = nullptr;
    int result = sd_bus_message_new_method_return(message, &answer);
    if (result < 0) return result;
    // Drops this function's reference on every return below; sd-bus takes its own when it queues
    // the message.
    const Message owner(answer, &sd_bus_message_unref);
    // Values that do not match the signature raise here. The half-written answer is discarded and
    // an error goes out instead, so the caller is not left waiting for its timeout.
    try {
      bus_wire::Append(answer, reply->signature, reply->values);
    } catch (const std::exception& error) {
      const QByteArray text = ErrorText(error).toUtf8();
      const sd_bus_error failed =
          SD_BUS_ERROR_MAKE_CONST("org.freedesktop.DBus.Error.Failed", text.constData());
      return sd_bus_reply_method_error(message, &failed);
    }
    // With a null bus, sd-bus sends on the connection the message was made for.
    return sd_bus_send(nullptr, answer, nullptr);
  }

  void Serve() {
    while (!stop) {
      int fd = -1;
      short events = 0;
      uint64_t timeout = 0;
      {
        const std::lock_guard guard(lock);
        // Each call handles at most one step, so it repeats until nothing is pending (0) or the
        // connection fails (negative).
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        fd = sd_bus_get_fd(bus);
        events = static_cast<short>(sd_bus_get_events(bus));
        sd_bus_get_timeout(bus, &timeout);
      }
      // A closed connection has no descriptor, which ends the thread.
      if (fd < 0) return;
      pollfd entry{.fd = fd, .events = events, .revents = 0};
      // The lock is free during the wait, so Signal can get in. Nothing wakes the poll when `stop`
      // is set; the 20 ms limit bounds how long that goes unnoticed.
      poll(&entry, 1, 20);
    }
  }
};

BusStand::BusStand(const QString& service_name, Handler handler) : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  const QByteArray address = PrivateSystemBus().toUtf8(), name = service_name.toUtf8();
  sd_bus* bus = nullptr;
  bus_wire::Check(sd_bus_new(&bus), u"Making the stand's bus connection");
  state_->bus = bus;
  bus_wire::Check(sd_bus_set_address(bus, address.constData()), u"Making the stand's bus connection");
  // Makes sd-bus greet the daemon and get a unique name, without which it could not ask for a
  // well-known one.
  bus_wire::Check(sd_bus_set_bus_client(bus, 1), u"Making the stand's bus connection");
  bus_wire::Check(sd_bus_start(bus), u"Connecting the stand to the tests' bus");
  // Flags of 0 neither queue for the name nor replace its holder, so a taken name is an error.
  // Calls arriving from here on wait in the connection until the thread starts.
  bus_wire::Check(sd_bus_request_name(bus, name.constData(), 0), u"Taking the name " + service_name);
  // A fallback on "/" receives calls for every object path, and the handler tells them apart by
  // `path`.
  bus_wire::Check(sd_bus_add_fallback(bus, &state_->slot, "/", &State::Answer, state_.get()),
                  u"Serving the stand's objects");
  state_->thread = std::thread([state = state_.get()] { state->Serve(); });
}

BusStand::~BusStand() {
  // The thread must be gone before the slot and bus are released, as it uses both. Closing the
  // connection is what gives the name back.
  state_->stop = true;
  if (state_->thread.joinable()) state_->thread.join();
  sd_bus_slot_unref(state_->slot);
  sd_bus_flush_close_unref(state_->bus);
}

void BusStand::Signal(const QString& path, const QString& interface, const QString& member,
                      const QString& signature, const std::vector<BusValue>& values) {
  const QByteArray path8 = path.toUtf8(), interface8 = interface.toUtf8(), member8 = member.toUtf8();
  const std::lock_guard guard(state_->lock);
  sd_bus_message* signal = nullptr;
  bus_wire::Check(sd_bus_message_new_signal(state_->bus, &signal, path8.constData(), interface8.constData(),
                                            member8.constData()),
                  u"Writing a bus signal");
  const Message owner(signal, &sd_bus_message_unref);
  bus_wire::Append(signal, signature, values);
  bus_wire::Check(sd_bus_send(state_->bus, signal, nullptr), u"Sending a bus signal");
  // Sending may only queue the message; the flush writes it out before Signal returns.
  sd_bus_flush(state_->bus);
}

}  // namespace tillon
