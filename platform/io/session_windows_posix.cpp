#include "platform/io/session_windows.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon {
namespace {

// The names that the window manager's lists and requests are made of, in the order of Atom.
constexpr std::array<const char*, 15> kAtomNames = {"_NET_ACTIVE_WINDOW",
                                                    "_NET_CLIENT_LIST",
                                                    "_NET_CLIENT_LIST_STACKING",
                                                    "_NET_WM_PID",
                                                    "_NET_WM_NAME",
                                                    "UTF8_STRING",
                                                    "_NET_WM_WINDOW_TYPE",
                                                    "_NET_WM_WINDOW_TYPE_DIALOG",
                                                    "_NET_WM_STATE",
                                                    "_NET_WM_STATE_MODAL",
                                                    "_NET_WM_STATE_HIDDEN",
                                                    "_NET_WM_STATE_MAXIMIZED_VERT",
                                                    "_NET_WM_STATE_MAXIMIZED_HORZ",
                                                    "WM_STATE",
                                                    "WM_TRANSIENT_FOR"};

enum Atom {
  kActiveWindow,
  kClientList,
  kClientListStacking,
  kPid,
  kName,
  kUtf8String,
  kWindowType,
  kWindowTypeDialog,
  kState,
  kStateModal,
  kStateHidden,
  kStateMaximizedVert,
  kStateMaximizedHorz,
  kWmState,
  kTransientFor,
};

// A request from a pager or task bar, which window managers obey whatever window has the focus.
constexpr uint32_t kSourcePager = 2;
constexpr uint32_t kRemoveState = 0;
constexpr uint32_t kIconicState = 3;
constexpr uint32_t kLongestList = 1 << 16;  // in 32-bit units
constexpr uint32_t kLongestName = 4096;
constexpr auto kRetryPause = std::chrono::seconds(10);
// The longest wait for one answer of the server. A server that stopped answering, or a remote one
// that cannot be reached, must not hold up the till's call that asked (a payment among them).
constexpr auto kAnswerTime = std::chrono::seconds(2);

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

// Opening a connection, on a thread of its own: the system's connect and the server's greeting
// have no time limit, and a caller waits for them only so long.
struct Opening {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;  // nobody takes the connection: the thread closes it
  xcb_connection_t* connection = nullptr;

  static std::shared_ptr<Opening> Start(const QByteArray& display) {
    auto opening = std::make_shared<Opening>();
    std::thread([opening, display] {
      xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
      std::unique_lock lock(opening->mutex);
      if (opening->abandoned) {
        lock.unlock();
        xcb_disconnect(connection);
        return;
      }
      opening->connection = connection;
      opening->done = true;
      opening->finished.notify_all();
    }).detach();
    return opening;
  }

  // The connection once opened, or null when it is not yet.
  xcb_connection_t* Wait(std::chrono::steady_clock::duration time) {
    std::unique_lock lock(mutex);
    finished.wait_for(lock, time, [this] { return done; });
    return done ? connection : nullptr;
  }

  bool Done() {
    const std::lock_guard lock(mutex);
    return done;
  }

  void Abandon() {
    const std::lock_guard lock(mutex);
    if (done) {
      xcb_disconnect(connection);
    } else {
      abandoned = true;
    }
  }
};

// The one connection of the process; every call holds its lock.
class Session {
 public:
  // Connected to the display that DISPLAY names now, or null.
  Session* Connected() {
    const QByteArray display = qgetenv("DISPLAY");
    if (connection_ && (display != display_ || silent_ || xcb_connection_has_error(connection_)))
      Disconnect();
    if (connection_) {
      // Nothing asks for events: what comes is an error of a request sent without a reply, kept
      // until it is taken.
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
      return this;
    }
    if (display.isEmpty()) return nullptr;
    // A display that could not be reached, or did not answer in time, is tried again only after a
    // pause, so that a caller that asks on every operation does not wait each time.
    const auto now = std::chrono::steady_clock::now();
    const bool pausing = display == failed_display_ && now < failed_at_ + kRetryPause;
    if (opening_ && opening_display_ != display) {
      opening_->Abandon();
      opening_.reset();
    }
    if (!opening_) {
      if (pausing) return nullptr;
      try {
        opening_ = Opening::Start(display);
      } catch (const std::exception&) {
        Failed(display, now);  // no thread to be had: as a display that cannot be reached
        return nullptr;
      }
      opening_display_ = display;
    } else if (pausing && !opening_->Done()) {
      return nullptr;
    }
    xcb_connection_t* connection = opening_->Wait(kAnswerTime);
    if (!connection) {
      Failed(display, now);  // still opening: a later call takes it
      return nullptr;
    }
    opening_.reset();
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      Failed(display, now);
      return nullptr;
    }
    connection_ = connection;
    display_ = display;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    std::array<xcb_intern_atom_cookie_t, kAtomNames.size()> cookies;
    for (size_t i = 0; i < kAtomNames.size(); ++i) {
      cookies[i] =
          xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    }
    for (size_t i = 0; i < kAtomNames.size(); ++i) {
      std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
          static_cast<xcb_intern_atom_reply_t*>(Answer(cookies[i].sequence)));
      atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (silent_) {
      Disconnect();
      return nullptr;
    }
    return this;
  }

  std::mutex& Lock() { return mutex_; }

  PropertyReply Property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t length) {
    if (window == XCB_WINDOW_NONE || name == XCB_ATOM_NONE) return nullptr;
    // A window that is gone has no properties.
    PropertyReply reply(static_cast<xcb_get_property_reply_t*>(
        Answer(xcb_get_property(connection_, 0, window, name, type, 0, length).sequence)));
    if (!reply || reply->type == XCB_ATOM_NONE) return nullptr;
    return reply;
  }

  std::vector<uint32_t> Numbers(xcb_window_t window, Atom name, xcb_atom_t type,
                                uint32_t length = kLongestList) {
    const PropertyReply reply = Property(window, atoms_[name], type, length);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
  }

  std::optional<uint32_t> Number(xcb_window_t window, Atom name, xcb_atom_t type) {
    const std::vector<uint32_t> values = Numbers(window, name, type, 1);
    if (values.empty()) return std::nullopt;
    return values.front();
  }

  bool Has(xcb_window_t window, Atom list, Atom value) {
    const std::vector<uint32_t> values = Numbers(window, list, XCB_ATOM_ATOM);
    return atoms_[value] != XCB_ATOM_NONE && std::ranges::count(values, atoms_[value]) > 0;
  }

  std::vector<xcb_window_t> Kept() {
    std::vector<uint32_t> stacking = Numbers(root_, kClientListStacking, XCB_ATOM_WINDOW);
    if (!stacking.empty()) {
      std::ranges::reverse(stacking);  // the list runs from the bottom up
      return stacking;
    }
    return Numbers(root_, kClientList, XCB_ATOM_WINDOW);
  }

  bool IsKept(xcb_window_t window) {
    return window != XCB_WINDOW_NONE && std::ranges::count(Kept(), window) > 0;
  }

  xcb_window_t Active() { return Number(root_, kActiveWindow, XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE); }

  xcb_window_t Owner(xcb_window_t window, const std::vector<xcb_window_t>& kept) {
    const xcb_window_t owner = Number(window, kTransientFor, XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE);
    if (owner == window || std::ranges::count(kept, owner) == 0) return XCB_WINDOW_NONE;
    return owner;
  }

  uint32_t Pid(xcb_window_t window) { return Number(window, kPid, XCB_ATOM_CARDINAL).value_or(0); }

  QString Caption(xcb_window_t window) {
    if (const PropertyReply name = Property(window, atoms_[kName], atoms_[kUtf8String], kLongestName)) {
      return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                               xcb_get_property_value_length(name.get()));
    }
    const PropertyReply name = Property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kLongestName);
    if (!name || name->format != 8) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(name.get()));
    const int length = xcb_get_property_value_length(name.get());
    return name->type == XCB_ATOM_STRING ? QString::fromLatin1(bytes, length)
                                         : QString::fromUtf8(bytes, length);
  }

  SessionWindow Describe(xcb_window_t window, const std::vector<xcb_window_t>& kept) {
    return {.id = window,
            .owner = Owner(window, kept),
            .dialog = Has(window, kWindowType, kWindowTypeDialog) || Has(window, kState, kStateModal),
            .minimized = Has(window, kState, kStateHidden) ||
                         Number(window, kWmState, atoms_[kWmState]) == kIconicState};
  }

  // A message to the window manager about `window`.
  void Request(xcb_window_t window, Atom request, std::array<uint32_t, 5> data) {
    if (silent_) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atoms_[request];
    std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  }

  void Activate(xcb_window_t window) {
    Request(window, kActiveWindow, {kSourcePager, XCB_CURRENT_TIME, Active(), 0, 0});
  }

  void Normalise(xcb_window_t window) {
    Request(window, kState,
            {kRemoveState, atoms_[kStateMaximizedVert], atoms_[kStateMaximizedHorz], kSourcePager, 0});
    // A window manager brings a minimized window back when asked to make it the active one.
    Activate(window);
  }

  // Waits until the server has taken every request sent.
  void Sync() { std::free(Answer(xcb_get_input_focus(connection_).sequence)); }

  // Adds a server-interpreted entry ("type", "value") to the host-access list, or with `remove`
  // takes it off. Nothing when the server did not answer; else the code of the error it gave, 0 for
  // none.
  std::optional<uint8_t> ChangeHost(const QByteArray& type, const QByteArray& value, bool remove = false) {
    const QByteArray address = type + '\0' + value;
    const xcb_void_cookie_t cookie = xcb_change_hosts_checked(
        connection_, remove ? XCB_HOST_MODE_DELETE : XCB_HOST_MODE_INSERT, XCB_FAMILY_SERVER_INTERPRETED,
        static_cast<uint16_t>(address.size()), reinterpret_cast<const uint8_t*>(address.constData()));
    Sync();
    if (silent_) return std::nullopt;
    // Answered after the request was taken, so its error, if any, is here already.
    std::unique_ptr<xcb_generic_error_t, FreeReply> error(xcb_request_check(connection_, cookie));
    return error ? error->error_code : uint8_t{0};
  }

  // Whether the host-access list holds the server-interpreted entry; nothing when the server did not
  // answer.
  std::optional<bool> ListsHost(const QByteArray& type, const QByteArray& value) {
    const QByteArray address = type + '\0' + value;
    const std::unique_ptr<xcb_list_hosts_reply_t, FreeReply> reply(
        static_cast<xcb_list_hosts_reply_t*>(Answer(xcb_list_hosts(connection_).sequence)));
    if (!reply) return std::nullopt;
    for (xcb_host_iterator_t host = xcb_list_hosts_hosts_iterator(reply.get()); host.rem > 0;
         xcb_host_next(&host)) {
      if (host.data->family != XCB_FAMILY_SERVER_INTERPRETED) continue;
      const QByteArrayView listed(reinterpret_cast<const char*>(xcb_host_address(host.data)),
                                  xcb_host_address_length(host.data));
      if (listed == address) return true;
    }
    return false;
  }

  // How many grants of this process stand for each display and account.
  std::map<std::pair<QByteArray, QByteArray>, int>& Grants() { return grants_; }
  const QByteArray& Display() const { return display_; }

 private:
  // The reply to request `sequence`, or null for an error, a broken connection or a server that
  // did not answer in time. Once the server has been silent, the connection is given up: every
  // later question of the call answers none at once, and the next call connects again.
  void* Answer(unsigned int sequence) {
    if (silent_) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    xcb_flush(connection_);
    for (;;) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (xcb_poll_for_reply(connection_, sequence, &reply, &error)) {
        std::free(error);
        return reply;
      }
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        silent_ = true;
        return nullptr;
      }
      pollfd entry{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&entry, 1, static_cast<int>(left.count()));
    }
  }

  void Failed(const QByteArray& display, std::chrono::steady_clock::time_point at) {
    failed_display_ = display;
    failed_at_ = at;
  }

  void Disconnect() {
    if (silent_) Failed(display_, std::chrono::steady_clock::now());
    xcb_disconnect(connection_);  // sends nothing, so a server that does not read holds nothing up
    connection_ = nullptr;
    silent_ = false;
    display_.clear();
  }

  std::mutex mutex_;
  std::map<std::pair<QByteArray, QByteArray>, int> grants_;
  QByteArray display_;
  QByteArray failed_display_;
  std::chrono::steady_clock::time_point failed_at_;
  xcb_connection_t* connection_ = nullptr;
  bool silent_ = false;  // a request went unanswered in time
  std::shared_ptr<Opening> opening_;
  QByteArray opening_display_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::array<xcb_atom_t, kAtomNames.size()> atoms_{};
};

Session& TheSession() {
  static Session* session = new Session;  // outlives every thread that may ask
  return *session;
}

// Runs `question` on the connected session under its lock; `none` without a display.
template <class Result, class Question>
Result Ask(Result none, Question question) {
  Session& session = TheSession();
  const std::lock_guard guard(session.Lock());
  Session* connected = session.Connected();
  if (!connected) return none;
  return question(*connected);
}

xcb_window_t Native(WindowId window) {
  return window > UINT32_MAX ? xcb_window_t{XCB_WINDOW_NONE} : static_cast<xcb_window_t>(window);
}

// Sends the window manager a request about a window that it keeps, and waits until the server has it.
bool AskAbout(WindowId window, void (Session::*request)(xcb_window_t)) {
  return Ask(false, [&](Session& session) {
    if (!session.IsKept(Native(window))) return false;
    (session.*request)(Native(window));
    session.Sync();
    return true;
  });
}

}  // namespace

WindowId ForegroundWindow() {
  return Ask<WindowId>(0, [](Session& session) {
    // A window manager may leave a window that was minimized named the active one.
    const xcb_window_t active = session.Active();
    return WindowId{active != XCB_WINDOW_NONE && !session.Describe(active, {}).minimized ? active : 0u};
  });
}

uint32_t WindowProcess(WindowId window) {
  return Ask<uint32_t>(0, [&](Session& session) { return session.Pid(Native(window)); });
}

QString WindowCaption(WindowId window) {
  return Ask<QString>({}, [&](Session& session) { return session.Caption(Native(window)); });
}

WindowId WindowOwner(WindowId window) {
  return Ask<WindowId>(0, [&](Session& session) { return session.Owner(Native(window), session.Kept()); });
}

std::vector<SessionWindow> ProcessWindows(uint32_t process_id) {
  return Ask<std::vector<SessionWindow>>({}, [&](Session& session) {
    std::vector<SessionWindow> windows;
    const std::vector<xcb_window_t> kept = session.Kept();
    for (const xcb_window_t window : kept) {
      if (process_id != 0 && session.Pid(window) == process_id)
        windows.push_back(session.Describe(window, kept));
    }
    return windows;
  });
}

bool IsWindowKept(WindowId window) {
  return Ask(false, [&](Session& session) { return session.IsKept(Native(window)); });
}

bool ActivateWindow(WindowId window) { return AskAbout(window, &Session::Activate); }

bool ShowWindowNormal(WindowId window) { return AskAbout(window, &Session::Normalise); }

namespace {

QByteArray LocalUserName(const QString& account) {
  const QByteArray name = account.toUtf8();
  // The entry's length is a 16-bit number.
  if (name.isEmpty() || name.size() + qsizetype(sizeof "localuser") > UINT16_MAX) {
    throw Error(u"Недопустимое имя пользователя: " + account);
  }
  return name;
}

[[noreturn]] void RefusedChange(const QString& account, uint8_t error) {
  throw Error(u"Дисплей " + QString::fromLocal8Bit(qgetenv("DISPLAY")) + u" не допускает пользователя \"" +
              account + u"\": ошибка X " + QString::number(error));
}

}  // namespace

bool GrantDisplay(const QString& account) {
  const QByteArray name = LocalUserName(account);
  return Ask(false, [&](Session& session) {
    int& grants = session.Grants()[{session.Display(), name}];
    // An entry that the list held before this process granted it is not this process's to end.
    if (grants == 0 && session.ListsHost("localuser", name).value_or(false)) return false;
    const std::optional<uint8_t> error = session.ChangeHost("localuser", name);
    if (!error) return false;
    if (*error != 0) RefusedChange(account, *error);
    ++grants;
    return true;
  });
}

bool EndDisplayGrant(const QString& account) {
  const QByteArray name = LocalUserName(account);
  return Ask(false, [&](Session& session) {
    const auto grant = session.Grants().find({session.Display(), name});
    if (grant == session.Grants().end() || grant->second == 0) return false;
    if (--grant->second > 0) return true;
    session.Grants().erase(grant);
    const std::optional<uint8_t> error = session.ChangeHost("localuser", name, /*remove=*/true);
    if (!error) return false;
    if (*error != 0) RefusedChange(account, *error);
    return true;
  });
}

}  // namespace tillon
