/*
 * Creates, steers and inspects X11 windows through plain xcb requests. A TestWindow holds one
 * connection for its whole life, which owns the window, while the static queries open a short
 * connection of their own for each call. Activate and Minimize only ask the window manager, then
 * poll the properties it writes until they show the change. TwoStepFrame takes the window
 * manager's part on its own connection and ends each of its steps with a round trip, so that the
 * server has carried the step out before the caller goes on.
 */
#include "platform/testing/test_window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/system.h"

namespace tillon {
namespace {

using namespace std::chrono_literals;

// Values fixed by the window manager conventions: 2 marks a request as coming from a pager, on the
// user's behalf, and 3 is the minimized state in WM_STATE and WM_CHANGE_STATE.
constexpr uint32_t kSourcePager = 2, kIconicState = 3;

// Costs a round trip to the server. The 0 lets the server make an atom for a name it has not met
// yet; NONE comes back only when there is no reply. Replies are allocated with malloc and belong
// to the caller, here as in the functions below.
xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Reads a property made of 32-bit values, at most 65536 of them. A window that is gone, a property
// that is missing or of another type, and one kept in 8 or 16-bit units all give an empty vector,
// so callers need to check the size before they read an element.
std::vector<uint32_t> Numbers(xcb_connection_t* connection, xcb_window_t window, const char* name,
                              xcb_atom_t type) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, Intern(connection, name), type, 0, 1 << 16),
      nullptr);
  std::vector<uint32_t> values;
  if (reply && reply->format == 32) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: the four values of _NET_FRAME_EXTENTS come as 16, and 16 / 4 gives
    // back 4.
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

// Asks the condition at least once, and always before it looks at the clock, so a change that
// comes during the last sleep still counts. The wait can outlast `time` by one sleep and one call
// of the condition.
template <class Condition>
bool Within(std::chrono::milliseconds time, Condition condition) {
  for (const auto give_up = std::chrono::steady_clock::now() + time; !condition();) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace

struct TestWindow::Connection {
  explicit Connection(const QString& display)
      : connection(xcb_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData(), nullptr)) {
    // xcb_connect returns an object even when it fails, and that has to be released too. It is
    // done here because the destructor does not run for an object whose constructor throws.
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      throw Error(u"No X display for a test window at \""_s + display + u'"');
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  }
  ~Connection() { xcb_disconnect(connection); }

  // Only queues the request; a later flush or a wait for a reply sends it. The count is in 32-bit
  // values, not in bytes.
  void SetNumbers(xcb_window_t window, const char* name, xcb_atom_t type, std::vector<uint32_t> values) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Intern(connection, name), type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
  }
  // Sends a request to the window manager in the conventional way: an event about `window`, sent
  // to the root with the two substructure masks, which a window manager listens for there.
  void Message(xcb_window_t window, const char* type, std::vector<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Intern(connection, type);
    // The event carries exactly five values. A shorter list is filled up with zeros, {3} becoming
    // {3, 0, 0, 0, 0}; without this the copy would read past its end.
    data.resize(5);
    std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
  }

  xcb_connection_t* connection;
  xcb_window_t root;
};

TestWindow::TestWindow(const Options& options)
    : display_(options.display), connection_(std::make_unique<Connection>(options.display)) {
  xcb_connection_t* c = connection_->connection;
  const xcb_window_t window = xcb_generate_id(c);
  id_ = window;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t background = screen->white_pixel;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection_->root, 10, 10, 200, 120, 1,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
  const QByteArray caption = options.caption.toUtf8();
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "_NET_WM_NAME"), Intern(c, "UTF8_STRING"),
                      8, static_cast<uint32_t>(caption.size()), caption.constData());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(caption.size()), caption.constData());
  connection_->SetNumbers(window, "_NET_WM_PID", XCB_ATOM_CARDINAL,
                          {options.process_id != 0 ? options.process_id : CurrentProcessId()});
  // Windows are numbered in 32 bits on the server, so the narrowing loses nothing of a real
  // window's id.
  if (options.owner != 0) {
    connection_->SetNumbers(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW,
                            {static_cast<uint32_t>(options.owner)});
  }
  const char* type = options.dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL";
  connection_->SetNumbers(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {Intern(c, type)});
  // Being mapped is no proof that the window manager has taken the window; its own list on the
  // root is.
  const auto listed = [&] {
    return std::ranges::count(Numbers(c, connection_->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW), window) > 0;
  };
  // A window manager that has only just come up may drop a request to show a window that came
  // before its own start was over: the request is made again until it takes the window.
  bool kept = false;
  for (int attempt = 0; attempt < 30 && !kept; ++attempt) {
    // Mapping a window that is already mapped does nothing, so each new attempt has to unmap it
    // first for the window manager to get another request. With a second's wait for each, the 30
    // attempts last about half a minute.
    xcb_unmap_window(c, window);
    xcb_map_window(c, window);
    xcb_flush(c);
    kept = Within(1s, listed);
  }
  if (!kept) throw Error(u"The window manager did not take the test window \""_s + options.caption + u"\"");
}

// Defined here, where Connection is a complete type, as unique_ptr needs. Closing the connection
// also removes the window, since the server destroys what a client has created when the client
// leaves.
TestWindow::~TestWindow() = default;

// The values are the source, the time and the asker's own active window, 0 for none. Window
// managers may hold back such a request from an ordinary application to protect the focus, but
// take a pager's as the user's wish.
void TestWindow::Activate() {
  connection_->Message(static_cast<xcb_window_t>(id_), "_NET_ACTIVE_WINDOW",
                       {kSourcePager, XCB_CURRENT_TIME, 0});
  if (!AwaitActive(display_, id_)) throw Error(u"The test window did not come to the front");
}

void TestWindow::Minimize() {
  connection_->Message(static_cast<xcb_window_t>(id_), "WM_CHANGE_STATE", {kIconicState});
  if (!Within(30s, [&] { return Minimized(); })) throw Error(u"The test window was not minimized");
}

// The first value of WM_STATE, a property whose type bears the same name, is the state. A window
// without the property, such as one that no window manager keeps, counts as not minimized.
bool TestWindow::Minimized(const QString& display, uint64_t window) {
  const Connection connection(display);
  xcb_connection_t* c = connection.connection;
  const std::vector<uint32_t> state =
      Numbers(c, static_cast<xcb_window_t>(window), "WM_STATE", Intern(c, "WM_STATE"));
  return !state.empty() && state.front() == kIconicState;
}

namespace {

// Reads at most 1024 units of four bytes, so 4096 bytes of UTF-8. A window that is gone or has no
// such property gives an empty caption.
QByteArray CaptionOf(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, Intern(c, "_NET_WM_NAME"), Intern(c, "UTF8_STRING"), 0, 1024),
      nullptr);
  const QByteArray caption = reply ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                                xcb_get_property_value_length(reply))
                                   : QByteArray();
  std::free(reply);
  return caption;
}

}  // namespace

QString TestWindow::Caption(const QString& display, uint64_t window) {
  const Connection connection(display);
  return QString::fromUtf8(CaptionOf(connection.connection, static_cast<xcb_window_t>(window)));
}

// Compares whole captions byte by byte in UTF-8, so case matters and a part does not match. An
// empty `caption` finds the first window that has none.
uint64_t TestWindow::Find(const QString& display, const QString& caption) {
  const Connection connection(display);
  xcb_connection_t* c = connection.connection;
  const QByteArray wanted = caption.toUtf8();
  for (const uint32_t window : Numbers(c, connection.root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
    if (CaptionOf(c, window) == wanted) return window;
  }
  return 0;
}

uint64_t TestWindow::Active(const QString& display) {
  const Connection connection(display);
  const std::vector<uint32_t> active =
      Numbers(connection.connection, connection.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  return active.empty() ? 0 : active.front();
}

std::vector<uint64_t> TestWindow::Stacking(const QString& display) {
  const Connection connection(display);
  const std::vector<uint32_t> windows =
      Numbers(connection.connection, connection.root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  return {windows.begin(), windows.end()};
}

bool TestWindow::AwaitActive(const QString& display, uint64_t window) {
  return Within(30s, [&] { return Active(display) == window; });
}

// Connects by itself instead of through Connection, which throws when the display cannot be
// reached; here that is simply the answer false.
bool TestWindow::WindowManagerRunning(const QString& display) {
  xcb_connection_t* connection =
      xcb_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData(), nullptr);
  bool running = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::vector<uint32_t> check =
        Numbers(connection, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    // The check window names itself too, so that a stale property of a window manager gone is not
    // taken for one.
    running = !check.empty() &&
              Numbers(connection, check.front(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) == check;
  }
  xcb_disconnect(connection);
  return running;
}

// Takes a property of whatever type, but still only one stored in 32-bit units: text, stored in
// bytes, gives an empty result.
std::vector<uint32_t> TestWindow::PropertyNumbers(const QString& display, uint64_t window, const char* name) {
  const Connection connection(display);
  return Numbers(connection.connection, static_cast<xcb_window_t>(window), name, XCB_ATOM_ANY);
}

// A framed window's own position is relative to its frame, so its corner is translated to the
// root's coordinates, and the extents are then added around it. A window of 200x120 at (105, 130)
// with extents 5, 5, 30, 5 gives 210x155 at (100, 100). Without four extents the result is the
// window's area alone.
QRect TestWindow::FrameGeometry(const QString& display, uint64_t window) {
  const Connection connection(display);
  xcb_connection_t* c = connection.connection;
  const auto id = static_cast<xcb_window_t>(window);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  xcb_translate_coordinates_reply_t* origin =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, connection.root, 0, 0), nullptr);
  QRect place;
  if (geometry && origin) {
    place = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // Left, right, top and bottom.
    const std::vector<uint32_t> frame = Numbers(c, id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (frame.size() == 4) {
      place.adjust(-static_cast<int>(frame[0]), -static_cast<int>(frame[2]), static_cast<int>(frame[1]),
                   static_cast<int>(frame[3]));
    }
  }
  std::free(geometry);
  std::free(origin);
  return place;
}

std::vector<uint32_t> TestWindow::ScreenPixels(const QString& display, const QRect& area) {
  const Connection connection(display);
  xcb_connection_t* c = connection.connection;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  int bits = 0;
  // The depth counts the bits that carry colour, while the server lists separately how many bits a
  // pixel of that depth takes up in an image.
  for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
    if (format.data->depth == screen->root_depth) bits = format.data->bits_per_pixel;
  }
  // The plain copy into 32-bit numbers further down relies on this layout.
  if (screen->root_depth != 24 || bits != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
    throw Error(u"The screen of \""_s + display + u"\" has no 24-bit colours in 32-bit pixels"_s);
  // An image of the root includes the windows shown on it. The server refuses an area that reaches
  // past the screen's edge, and then there is no reply.
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection.root, static_cast<int16_t>(area.x()),
                    static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                    static_cast<uint16_t>(area.height()), ~0u),
      nullptr);
  const size_t count = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height());
  if (!image || static_cast<size_t>(xcb_get_image_data_length(image)) < count * 4) {
    std::free(image);
    throw Error(u"The screen of \""_s + display + u"\" gave no pixels"_s);
  }
  std::vector<uint32_t> pixels(count);
  std::memcpy(pixels.data(), xcb_get_image_data(image), count * 4);
  std::free(image);
  // At depth 24 the top byte carries no colour and may hold anything, so it is cleared to let
  // pixels be compared as numbers.
  for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

QRect TestWindow::PlaceOnScreen(const QString& display, const QString& caption) {
  QRect place;
  Deadline still = Deadline::After(400ms);
  for (const Deadline deadline = Deadline::After(20s); !deadline.Passed() && !still.Passed();) {
    // The window may belong to the calling thread's own toolkit, which could neither show it nor
    // answer the window manager if its events were left waiting here.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const uint64_t window = Find(display, caption);
    const QRect now = window ? FrameGeometry(display, window) : QRect();
    // Each change of place, and each round without a window, starts the 400 ms again: a window
    // that last moves 300 ms into the wait is taken as still at about 700 ms.
    if (now != place || now.isEmpty()) still = Deadline::After(400ms);
    place = now;
  }
  return place;
}

int TestWindow::CaptionPixels(const QString& display, const QString& caption) {
  const QRect frame = PlaceOnScreen(display, caption);
  const std::vector<uint32_t> extents =
      PropertyNumbers(display, Find(display, caption), "_NET_FRAME_EXTENTS");
  // For an unknown caption Find gives 0, which has no properties. The third extent is the top one,
  // the title bar's height, and 0 means that there is no bar to read.
  if (frame.isEmpty() || extents.size() < 4 || extents[2] == 0) return -1;
  int bright = 0;
  for (const uint32_t pixel :
       ScreenPixels(display, QRect(frame.topLeft(), QSize(frame.width(), extents[2])))) {
    // Each of the three colours must be at least 0xF0: 0xF5F5F5 counts, 0xFFFFEF does not. This
    // lets in letters drawn slightly off white.
    if ((pixel & 0xf0f0f0) == 0xf0f0f0) ++bright;
  }
  return bright;
}

TwoStepFrame::TwoStepFrame(const QString& display, uint64_t window)
    : connection_(std::make_unique<TestWindow::Connection>(display)), window_(window) {
  xcb_connection_t* c = connection_->connection;
  const auto client = static_cast<xcb_window_t>(window);
  const xcb_window_t frame = xcb_generate_id(c);
  frame_ = frame;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // The frame has no border, so a window at (0, 0) in it stands exactly at the frame's own place
  // on the screen.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, connection_->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, frame);
  // Should this connection end first, the server gives the window back to the screen.
  xcb_change_save_set(c, XCB_SET_MODE_INSERT, client);
  // Put at (1, 1) first so that the move to (0, 0) is a real change: the server reports no move to
  // a window that is already in its place.
  xcb_reparent_window(c, client, frame, 1, 1);
  // The move is one the window hears of, at its place in the frame.
  const uint32_t corner[] = {0, 0};
  xcb_configure_window(c, client, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
  // The focus itself is of no interest. The server handles the requests of one connection in
  // order, so this answer means that it has carried out all those before it.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The order matters: the place is asked while the window is still in the frame, so that it stays
// where it is seen, and the window leaves before the frame is destroyed, because a destroyed
// window takes its children with it. If the window is already gone, there is no reply and only the
// frame is removed.
TwoStepFrame::~TwoStepFrame() {
  xcb_connection_t* c = connection_->connection;
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window_), connection_->root, 0, 0), nullptr);
  if (origin) {
    xcb_reparent_window(c, static_cast<xcb_window_t>(window_), connection_->root, origin->dst_x,
                        origin->dst_y);
    std::free(origin);
  }
  xcb_destroy_window(c, static_cast<xcb_window_t>(frame_));
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void TwoStepFrame::Finish(QPoint place) {
  xcb_connection_t* c = connection_->connection;
  const auto client = static_cast<xcb_window_t>(window_);
  // The window has kept its own size inside the small frame, so the frame can take its size from
  // it.
  xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
  if (!size) throw Error(u"The framed window has left the screen"_s);
  // The values must stand in the order of the mask's bits: x, y, width, height. For a window of
  // 300x200 and the place (40, 50) they are 40, 50, 300, 200. A negative coordinate keeps its bits
  // in the cast, and the server reads them as signed again.
  const uint32_t frame[] = {static_cast<uint32_t>(place.x()), static_cast<uint32_t>(place.y()), size->width,
                            size->height};
  xcb_configure_window(
      c, static_cast<xcb_window_t>(frame_),
      XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, frame);
  // A window moved with its frame hears nothing from the server, so the window manager tells it
  // where it now stands.
  xcb_configure_notify_event_t event{};
  event.response_type = XCB_CONFIGURE_NOTIFY;
  event.event = client;
  event.window = client;
  // An event that a window manager sends itself gives the place on the screen, not the one in the
  // frame, which is still (0, 0).
  event.x = static_cast<int16_t>(place.x());
  event.y = static_cast<int16_t>(place.y());
  event.width = size->width;
  event.height = size->height;
  std::free(size);
  // The mask delivers the event to the clients that listen for changes of the window's structure,
  // as they would get the server's own.
  xcb_send_event(c, 0, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace tillon
