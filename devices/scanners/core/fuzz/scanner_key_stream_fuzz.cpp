// Any bytes as the keys of two keyboards, one bound to a keyboard-wedge scanner, with the time
// between them, and the hook driver's passes in between: every key that the driver takes is given
// back or dropped once and only once, and none is still held when the device and the driver go.
// Each key is three bytes: the keyboard, press or release, Shift and Alt, and whether a pass
// follows in the first; the virtual key in the second; the milliseconds to the next in the third.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "devices/scanners/core/key_hook_driver.h"
#include "devices/scanners/core/kinds.h"
#include "platform/core/clock.h"

namespace {

using namespace tillon;
using namespace tillon::scanners;
using namespace Qt::StringLiterals;

constexpr uint32_t kPerson = 10, kScanner = 11;

class TwoKeyboards final : public KeyboardSource {
 public:
  std::vector<KeyboardInfo> Keyboards() override {
    return {{.handle = kPerson, .name = u"Клавиатура"_s, .hardware_id = u"USB\\VID_046D&PID_C31C"_s},
            {.handle = kScanner, .name = u"Сканер"_s, .hardware_id = u"USB\\VID_0C2E&PID_0B61"_s}};
  }
  void AddHandler(KeyHandler& handler) override { handlers_.push_back(&handler); }
  void RemoveHandler(KeyHandler& handler) override { std::erase(handlers_, &handler); }
  void GiveBack(uint64_t id) override { Release(id); }
  void Drop(uint64_t id) override { Release(id); }

  void Key(const KeyInput& key) {
    held_[key.id] = true;
    if (std::ranges::none_of(handlers_, [&](KeyHandler* handler) { return handler->OnKey(key); }))
      held_.erase(key.id);
  }
  size_t Held() const { return held_.size(); }

 private:
  void Release(uint64_t id) {
    if (held_.erase(id) != 1) std::abort();  // given back twice, or never taken
  }
  std::vector<KeyHandler*> handlers_;
  std::map<uint64_t, bool> held_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ManualClock clock;
  TwoKeyboards keyboards;
  SetProcessKeyboards(&keyboards);
  {
    auto driver = std::make_unique<TKvKeyHookDriver>();
    driver->Listen();
    std::unique_ptr<TSerialDevice> device = MakeKeyboardDevice(size > 0 && (data[0] & 0x40));
    device->SetDeviceUniqueId(u"Сканер (USB\\VID_0C2E&PID_0B61)"_s);
    device->SetDeviceEnabled(true);
    uint64_t id = 0;
    for (size_t at = 0; at + 3 <= size; at += 3) {
      const uint8_t flags = data[at];
      keyboards.Key({.id = ++id,
                     .keyboard = (flags & 1) ? kScanner : kPerson,
                     .up = (flags & 2) != 0,
                     .virtual_key = data[at + 1],
                     .scan_code = data[at + 1],
                     .shift = (flags & 4) != 0,
                     .alt = (flags & 8) != 0});
      clock.Advance(Milliseconds(data[at + 2]));
      if (flags & 0x10) driver->ProcessingList();
    }
    for (int pass = 0; pass < 50; ++pass) {
      driver->ProcessingList();
      clock.Advance(Milliseconds(20));
    }
    device.reset();
    driver.reset();
  }
  SetProcessKeyboards(nullptr);
  if (keyboards.Held() != 0) std::abort();  // a key kept from the application for good
  return 0;
}
