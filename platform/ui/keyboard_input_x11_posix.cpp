#include "platform/ui/keyboard_input_x11.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/io/keyboard_input.h"

namespace tillon::ui {
namespace {

// X keycodes are the kernel's key codes plus 8; these are set-1 scan codes, and the virtual key of
// each of the kernel's codes 1 to 111 follows, 0 for one the tills' keyboards do not have.
constexpr uint8_t kVirtualKeys[112] = {
    0,    0x1b, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xbd, 0xbb, 0x08, 0x09,  // 0-15
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xdb, 0xdd, 0x0d, 0x11, 'A',  'S',   // 16-31
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xba, 0xde, 0xc0, 0x10, 0xdc, 'Z',  'X',  'C',  'V',   // 32-47
    'B',  'N',  'M',  0xbc, 0xbe, 0xbf, 0x10, 0x6a, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,  // 48-63
    0x75, 0x76, 0x77, 0x78, 0x79, 0x90, 0x91, 0x67, 0x68, 0x69, 0x6d, 0x64, 0x65, 0x66, 0x6b, 0x61,  // 64-79
    0x62, 0x63, 0x60, 0x6e, 0,    0,    0,    0x7a, 0x7b, 0,    0,    0,    0,    0,    0,    0,     // 80-95
    0x0d, 0x11, 0x6f, 0x2c, 0x12, 0,    0x24, 0x26, 0x21, 0x25, 0x27, 0x23, 0x28, 0x22, 0x2d, 0x2e,  // 96-111
};
// The scan codes of the extended keys among codes 96 to 111.
constexpr uint8_t kExtendedScanCodes[16] = {0x1c, 0x1d, 0x35, 0x37, 0x38, 0,    0x47, 0x48,
                                            0x49, 0x4b, 0x4d, 0x4f, 0x50, 0x51, 0x52, 0x53};

constexpr uint16_t kShiftMask = 1, kLockMask = 2, kControlMask = 4, kAltMask = 8;

class X11KeyboardSource final : public KeyboardSource, public QAbstractNativeEventFilter {
 public:
  X11KeyboardSource(xcb_connection_t* connection, uint8_t xinput) : connection_(connection), xinput_(xinput) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // The application's toolkit selects the device-state events on the root for all devices: they
    // are selected again with the raw keys, since a new selection replaces the old.
    struct {
      xcb_input_event_mask_t head;
      uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL, 1},
                XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED | XCB_INPUT_XI_EVENT_MASK_HIERARCHY |
                    XCB_INPUT_XI_EVENT_MASK_PROPERTY | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(connection_, root, 1, &selection.head);
    xcb_flush(connection_);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  std::vector<KeyboardInfo> Keyboards() override {
    std::vector<KeyboardInfo> keyboards;
    xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
        connection_, xcb_input_xi_query_device(connection_, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!reply) return keyboards;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
      if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
      const QString name = QString::fromUtf8(xcb_input_xi_device_info_name(it.data),
                                             xcb_input_xi_device_info_name_length(it.data));
      const QString ids = HardwareIds(it.data->deviceid);
      keyboards.push_back(
          {.handle = it.data->deviceid, .name = name, .hardware_id = ids.isEmpty() ? name : ids});
    }
    std::free(reply);
    return keyboards;
  }

  void AddHandler(KeyHandler& handler) override {
    const std::lock_guard guard(handler_lock_);
    handlers_.push_back(&handler);
  }

  void RemoveHandler(KeyHandler& handler) override {
    const std::lock_guard guard(handler_lock_);
    std::erase(handlers_, &handler);
  }

  void GiveBack(uint64_t id) override {
    const std::lock_guard guard(held_lock_);
    const auto held = held_.find(id);
    if (held == held_.end()) return;
    // It comes back marked as sent, which is how the filter knows to let it through.
    xcb_send_event(
        connection_, 0, held->second.event,
        held->second.response_type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
        reinterpret_cast<const char*>(&held->second));
    xcb_flush(connection_);
    held_.erase(held);
  }

  void Drop(uint64_t id) override {
    const std::lock_guard guard(held_lock_);
    held_.erase(id);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_GE_GENERIC) {
      OnGenericEvent(reinterpret_cast<const xcb_ge_generic_event_t*>(event));
      return false;
    }
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    if ((event->response_type & 0x80) != 0) return false;  // given back
    return OnKeyEvent(*reinterpret_cast<const xcb_key_press_event_t*>(event));
  }

 private:
  // "USB\VID_xxxx&PID_xxxx" of the device's vendor and product ids, which the server's input
  // driver gives as its "Device Product ID"; empty for a device with none (the XTest keyboards, a
  // built-in button), whose vendor is 0 or that has no such property.
  QString HardwareIds(uint16_t device) {
    xcb_atom_t name = product_id_atom_;
    if (name == XCB_ATOM_NONE) {
      static constexpr char kName[] = "Device Product ID";
      xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
          connection_, xcb_intern_atom(connection_, 1, sizeof kName - 1, kName), nullptr);
      if (!atom) return {};
      name = atom->atom;
      std::free(atom);
      if (name == XCB_ATOM_NONE) return {};  // no device of the server has had one yet
      product_id_atom_ = name;
    }
    xcb_input_xi_get_property_reply_t* property = xcb_input_xi_get_property_reply(
        connection_, xcb_input_xi_get_property(connection_, device, 0, name, XCB_ATOM_ANY, 0, 2), nullptr);
    if (!property) return {};
    QString ids;
    if (property->format == 32 && property->num_items >= 2) {
      uint32_t values[2];
      std::memcpy(values, xcb_input_xi_get_property_items(property), sizeof values);
      if (values[0] != 0 && values[0] <= 0xffff && values[1] <= 0xffff) {
        const auto hex = [](uint32_t value) {
          return QString::number(value, 16).toUpper().rightJustified(4, u'0');
        };
        ids = QStringLiteral("USB\\VID_%1&PID_%2").arg(hex(values[0]), hex(values[1]));
      }
    }
    std::free(property);
    return ids;
  }

  void OnGenericEvent(const xcb_ge_generic_event_t* event) {
    if (event->extension != xinput_) return;
    if (event->event_type == XCB_INPUT_RAW_KEY_PRESS || event->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
      const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
      last_raw_source_ = raw->sourceid;
      last_raw_key_ = raw->detail;
      last_raw_up_ = event->event_type == XCB_INPUT_RAW_KEY_RELEASE;
    } else if (event->event_type == XCB_INPUT_HIERARCHY) {
      const auto* hierarchy = reinterpret_cast<const xcb_input_hierarchy_event_t*>(event);
      const bool added = (hierarchy->flags & XCB_INPUT_HIERARCHY_MASK_SLAVE_ADDED) != 0;
      const bool removed = (hierarchy->flags & XCB_INPUT_HIERARCHY_MASK_SLAVE_REMOVED) != 0;
      if (!added && !removed) return;
      const std::lock_guard guard(handler_lock_);
      for (KeyHandler* handler : handlers_) handler->OnKeyboardsChanged(added);
    }
  }

  bool OnKeyEvent(const xcb_key_press_event_t& event) {
    const bool up = (event.response_type & 0x7f) == XCB_KEY_RELEASE;
    const int code = event.detail - 8;
    KeyInput key{.id = ++last_id_,
                 .keyboard = last_raw_key_ == event.detail && last_raw_up_ == up ? last_raw_source_ : 0u,
                 .up = up,
                 .shift = (event.state & kShiftMask) != 0,
                 .control = (event.state & kControlMask) != 0,
                 .alt = (event.state & kAltMask) != 0,
                 .caps_lock = (event.state & kLockMask) != 0};
    if (code > 0 && code < 112) {
      key.virtual_key = kVirtualKeys[code];
      key.extended = code >= 96;
      key.scan_code = key.extended ? kExtendedScanCodes[code - 96] : static_cast<uint8_t>(code);
    }
    last_raw_key_ = 0;
    if (key.virtual_key == 0) return false;
    const std::lock_guard guard(handler_lock_);
    if (handlers_.empty()) return false;
    {
      // Kept before a handler decides, since it may give the key back at once.
      const std::lock_guard held_guard(held_lock_);
      held_.emplace(key.id, event);
    }
    for (KeyHandler* handler : handlers_) {
      if (handler->OnKey(key)) return true;
    }
    Drop(key.id);
    return false;
  }

  xcb_connection_t* const connection_;
  const uint8_t xinput_;
  // Looked up by the first keyboard list that finds it; the lists of two drivers may race here.
  std::atomic<xcb_atom_t> product_id_atom_ = XCB_ATOM_NONE;
  std::mutex handler_lock_;  // held through each call into a handler
  std::vector<KeyHandler*> handlers_;
  std::mutex held_lock_;
  std::map<uint64_t, xcb_key_press_event_t> held_;
  // Window thread only.
  uint64_t last_id_ = 0;
  uint16_t last_raw_source_ = 0;
  uint32_t last_raw_key_ = 0;
  bool last_raw_up_ = false;
};

X11KeyboardSource* MakeSource() {
  // Only the xcb platform has a connection: the offscreen one answers the X11 interface with none.
  if (!qGuiApp || QGuiApplication::platformName() != u"xcb") return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return nullptr;
  xcb_connection_t* connection = x11->connection();
  if (!connection) return nullptr;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
  if (!extension || !extension->present) return nullptr;
  xcb_input_xi_query_version_reply_t* version =
      xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
  const bool recent = version && (version->major_version > 2 || version->minor_version >= 1);
  std::free(version);
  if (!recent) return nullptr;  // raw events reach every client only from 2.1 on
  return new X11KeyboardSource(connection, extension->major_opcode);
}

}  // namespace

KeyboardSource* X11Keyboards() {
  static X11KeyboardSource* const source = MakeSource();
  return source;
}

}  // namespace tillon::ui
