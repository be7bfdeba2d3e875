// Keyboard-wedge devices over a key source of the test's own: two keyboards typing at once, keys
// 2 ms apart and a keyboard pulled out in the middle of a code, on the manual clock.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>

#include "devices/scanners/core/core_log.h"
#include "devices/scanners/core/key_hook_driver.h"
#include "devices/scanners/core/kinds.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

constexpr uint32_t kPerson = 10, kScanner = 11;
const QString kScannerId = u"Сканер (USB\\VID_0C2E&PID_0B61)"_s;

// The keyboards and the application: what reaches it, in its order, as "a" for a press and "^a"
// for a release (the virtual key in hex where it types no letter or digit).
class FakeKeyboards final : public KeyboardSource {
 public:
  std::vector<KeyboardInfo> keyboards = {
      {.handle = kPerson, .name = u"Клавиатура"_s, .hardware_id = u"USB\\VID_046D&PID_C31C"_s},
      {.handle = kScanner, .name = u"Сканер"_s, .hardware_id = u"USB\\VID_0C2E&PID_0B61"_s}};

  std::vector<KeyboardInfo> Keyboards() override {
    if (listing_fails) throw Error(u"Список клавиатур недоступен"_s);
    return keyboards;
  }
  void AddHandler(KeyHandler& handler) override { handlers_.push_back(&handler); }
  void RemoveHandler(KeyHandler& handler) override { std::erase(handlers_, &handler); }
  void GiveBack(uint64_t id) override {
    ASSERT_TRUE(held_.contains(id)) << "given back twice or never taken: " << id;
    application += held_[id];
    held_.erase(id);
  }
  void Drop(uint64_t id) override {
    ASSERT_TRUE(held_.contains(id)) << "dropped twice or never taken: " << id;
    held_.erase(id);
  }

  void Key(uint32_t keyboard, uint8_t virtual_key, bool up, bool shift = false, bool alt = false) {
    const KeyInput key{.id = ++last_id_,
                       .keyboard = keyboard,
                       .up = up,
                       .virtual_key = virtual_key,
                       .scan_code = virtual_key,
                       .shift = shift,
                       .alt = alt};
    QString seen = up ? u"^"_s : QString();
    seen += (virtual_key >= '0' && virtual_key <= 'Z') ? QString(QChar(virtual_key))
                                                       : QString::number(virtual_key, 16);
    seen += u' ';
    // Kept before the handler decides, as the handler may give it back at once.
    held_[key.id] = seen;
    if (std::ranges::none_of(handlers_, [&](KeyHandler* handler) { return handler->OnKey(key); })) {
      held_.erase(key.id);
      application += seen;
    }
  }
  // Presses and releases each key, `gap` from one press to the next.
  void Type(uint32_t keyboard, const QString& keys, Milliseconds gap, ManualClock& clock) {
    for (const QChar c : keys) {
      const auto code = static_cast<uint8_t>(c == u'\r' ? 0x0d : c.toUpper().unicode());
      Key(keyboard, code, false);
      clock.Advance(1ms);
      Key(keyboard, code, true);
      clock.Advance(gap - 1ms);
    }
  }
  void Unplug(uint32_t keyboard) {
    std::erase_if(keyboards, [&](const KeyboardInfo& info) { return info.handle == keyboard; });
    for (KeyHandler* handler : handlers_) handler->OnKeyboardsChanged(false);
  }
  size_t Held() const { return held_.size(); }

  QString application;
  bool listing_fails = false;

 private:
  std::vector<KeyHandler*> handlers_;
  std::map<uint64_t, QString> held_;
  uint64_t last_id_ = 0;
};

QString Typed(const QString& keys) {
  QString text;
  for (const QChar c : keys) {
    const QString name = c == u'\r' ? u"d"_s : QString(c.toUpper());
    text += name + u" ^" + name + u" ";
  }
  return text;
}

class KeyboardWedge : public testing::Test {
 protected:
  KeyboardWedge() {
    SetProcessKeyboards(&keyboards_);
    driver_ = std::make_unique<TKvKeyHookDriver>();
    driver_->OnData = [this](const TEventRec& event) { events_.push_back(event); };
    driver_->Listen();
  }
  ~KeyboardWedge() override {
    devices_.clear();
    driver_.reset();
    SetProcessKeyboards(nullptr);
  }

  TSerialDevice& AddDevice(const QString& unique_id = kScannerId, bool card_reader = false) {
    devices_.push_back(MakeKeyboardDevice(card_reader));
    TSerialDevice& device = *devices_.back();
    device.OnData = [this](const TEventRec& event) { events_.push_back(event); };
    device.SetDeviceUniqueId(unique_id);
    device.SetDeviceEnabled(true);
    return device;
  }
  // The key-control thread's passes over `span`.
  void Passes(Milliseconds span) {
    for (Milliseconds passed{0}; passed < span; passed += 20ms) {
      driver_->ProcessingList();
      clock_.Advance(20ms);
    }
  }
  std::vector<QString> Codes() const {
    std::vector<QString> codes;
    for (const TEventRec& event : events_) codes.push_back(event.ScanData);
    return codes;
  }

  ManualClock clock_;
  FakeKeyboards keyboards_;
  std::unique_ptr<TKvKeyHookDriver> driver_;
  std::vector<std::unique_ptr<TSerialDevice>> devices_;
  std::vector<TEventRec> events_;
};

TEST_F(KeyboardWedge, AFastCodeIsOneEventAndPersonsTypingOnAnotherKeyboardReachesTheApplication) {
  AddDevice();
  // The scanner types at 2 ms a key while the person types on the other keyboard.
  for (const QChar c : u"4600000000017"_s) {
    keyboards_.Type(kScanner, QString(c), 2ms, clock_);
    if (c == u'0') keyboards_.Type(kPerson, u"a"_s, 2ms, clock_);
    driver_->ProcessingList();
  }
  keyboards_.Type(kScanner, u"\r"_s, 2ms, clock_);
  Passes(100ms);
  EXPECT_THAT(Codes(), testing::ElementsAre(u"4600000000017"_s));
  EXPECT_EQ(events_[0].Model, TModel::mKeyScaner);
  EXPECT_EQ(events_[0].Port, u"KeyScaner");
  EXPECT_EQ(keyboards_.application, Typed(u"aaaaaaaaa"_s));
  EXPECT_EQ(driver_->KeyListSize(), 0u);
  EXPECT_EQ(keyboards_.Held(), 0u);
}

TEST_F(KeyboardWedge, SlowKeysOnTheScannersKeyboardAreGivenBackInTheirOrder) {
  AddDevice();
  for (const QChar c : u"4600\r"_s) {
    keyboards_.Type(kScanner, QString(c), 3500ms, clock_);
    Passes(0ms);
    driver_->ProcessingList();
  }
  Passes(4000ms);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(keyboards_.application, Typed(u"4600\r"_s));
  EXPECT_EQ(keyboards_.Held(), 0u);
}

TEST_F(KeyboardWedge, TheShortestCodeCountsTheStopFlagAndAShortOneGoesBack) {
  struct Case {
    QString typed;
    TStartStopFlag stop_flag;
    std::vector<QString> codes;
    QString application;
  } cases[] = {
      {u"123\r"_s, TStartStopFlag::flCR, {u"123"_s}, {}},
      {u"12\r"_s, TStartStopFlag::flCR, {}, Typed(u"12\r"_s)},
      {u"12345"_s, TStartStopFlag::flNone, {u"12345"_s}, {}},  // a burst of five
      {u"1234"_s, TStartStopFlag::flNone, {}, Typed(u"1234"_s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    events_.clear();
    keyboards_.application.clear();
    devices_.clear();
    TSerialDevice& device = AddDevice();
    device.SetStopFlag(static_cast<int>(c.stop_flag));
    keyboards_.Type(kScanner, c.typed, 5ms, clock_);
    Passes(4000ms);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_EQ(keyboards_.application, c.application);
    EXPECT_EQ(keyboards_.Held(), 0u);
  }
}

TEST_F(KeyboardWedge, ShiftHeldByTheScannerGivesUpperCase) {
  TSerialDevice& device = AddDevice();
  device.MinBarcodeLength = 3;
  keyboards_.Key(kScanner, kVkShift, false);
  clock_.Advance(2ms);
  keyboards_.Type(kScanner, u"ab"_s, 2ms, clock_);
  keyboards_.Key(kScanner, kVkShift, true);
  clock_.Advance(2ms);
  keyboards_.Type(kScanner, u"c\r"_s, 2ms, clock_);
  Passes(100ms);
  EXPECT_THAT(Codes(), testing::ElementsAre(u"ABc"_s));
  EXPECT_EQ(keyboards_.application, u""_s);
}

TEST_F(KeyboardWedge, AKeyboardPulledOutInTheMiddleOfACodeLosesNoKeyAndDeliversNothing) {
  AddDevice();
  keyboards_.Type(kScanner, u"4600"_s, 2ms, clock_);
  driver_->ProcessingList();
  keyboards_.Unplug(kScanner);
  keyboards_.Type(kPerson, u"b"_s, 2ms, clock_);
  Passes(4000ms);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(keyboards_.application, Typed(u"b"_s) + Typed(u"4600"_s));
  EXPECT_EQ(keyboards_.Held(), 0u);
}

TEST_F(KeyboardWedge, KeysHeldForADeviceThatGoesOrADriverThatEndsAreGivenBack) {
  AddDevice();
  keyboards_.Type(kScanner, u"46"_s, 2ms, clock_);
  driver_->ProcessingList();
  devices_.clear();  // the device is deleted, or becomes another model
  Passes(100ms);
  EXPECT_EQ(keyboards_.application, Typed(u"46"_s));

  keyboards_.application.clear();
  AddDevice();
  keyboards_.Type(kScanner, u"00"_s, 2ms, clock_);
  driver_->ProcessingList();
  devices_.clear();
  driver_.reset();
  EXPECT_EQ(keyboards_.application, Typed(u"00"_s));
  EXPECT_EQ(keyboards_.Held(), 0u);
  EXPECT_TRUE(events_.empty());
}

// A key pressed on the scanner's keyboard and never released holds the keys behind it while a
// code may still come; once the device's time limit has passed, they are a person's, and all of
// them reach the application in their order.
TEST_F(KeyboardWedge, KeysHeldPastTheTimeLimitGoBackInTheirOrder) {
  AddDevice().ValidTime = 500;  // the driver's own limit, 1.7 s, is the longer
  keyboards_.Type(kScanner, u"4"_s, 2ms, clock_);
  keyboards_.Key(kScanner, '6', false);  // held down
  clock_.Advance(2ms);
  keyboards_.Type(kScanner, u"0"_s, 2ms, clock_);
  Passes(2000ms);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(keyboards_.application, Typed(u"4"_s) + u"6 "_s + Typed(u"0"_s));
  EXPECT_EQ(keyboards_.Held(), 0u);
  EXPECT_EQ(driver_->KeyListSize(), 0u);
}

// Two drivers in one process, as two scanner drivers' modules are: each takes the codes of its own
// device's keyboard, and neither loses the other's keys.
TEST_F(KeyboardWedge, TwoDriversInOneProcessEachHaveTheirOwnScanner) {
  AddDevice();
  TKvKeyHookDriver second;
  second.Listen();
  devices_.push_back(MakeKeyboardDevice(false));  // joins the driver made last
  std::vector<QString> second_codes;
  devices_.back()->OnData = [&](const TEventRec& event) { second_codes.push_back(event.ScanData); };
  devices_.back()->SetDeviceUniqueId(second.GetKBDeviceUniqueId(1));
  devices_.back()->SetDeviceEnabled(true);
  keyboards_.Type(kScanner, u"4600\r"_s, 2ms, clock_);
  keyboards_.Type(kPerson, u"1234\r"_s, 2ms, clock_);
  for (Milliseconds passed{0}; passed < 100ms; passed += 20ms) {
    driver_->ProcessingList();
    second.ProcessingList();
    clock_.Advance(20ms);
  }
  EXPECT_THAT(Codes(), testing::ElementsAre(u"4600"_s));
  EXPECT_THAT(second_codes, testing::ElementsAre(u"1234"_s));
  EXPECT_EQ(keyboards_.application, u""_s);
  devices_.pop_back();
}

TEST_F(KeyboardWedge, KeysOfAnExclusiveDeviceNeverReachTheApplication) {
  TSerialDevice& device = AddDevice();
  device.ExclusiveAccess = true;
  keyboards_.Type(kScanner, u"12"_s, 3500ms, clock_);
  Passes(4000ms);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(keyboards_.application, u""_s);
  EXPECT_EQ(keyboards_.Held(), 0u);
}

TEST_F(KeyboardWedge, PosKeyboardKeyEventsAndTheBlockList) {
  driver_->MinKeyNum = 112;
  driver_->MaxKeyNum = 123;
  driver_->OutKey = 0;
  driver_->KeyUp = 0x0d;
  driver_->Edited = {.VirtualCode = 115, .AltState = 1};
  EXPECT_EQ(driver_->Add_IK(), 1);
  EXPECT_EQ(driver_->GetTextIKList(), u"\r\nVCode=115 Control=0 Alt=1 Shft=0 Transition=0");

  keyboards_.Key(kPerson, 116, false);  // F5
  keyboards_.Key(kPerson, 116, true);
  keyboards_.Key(kPerson, 0x0d, false);
  keyboards_.Key(kPerson, 0x0d, true);
  keyboards_.Key(kPerson, 115 + 10, false);  // F14: outside the range
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].Model, TModel::mKeyboardInputKey);
  EXPECT_EQ(events_[0].ScanData, u"116000");
  EXPECT_EQ(events_[0].Port, u"Клавиатура");
  EXPECT_EQ(events_[0].DeviceNumber, 0);
  EXPECT_EQ(events_[1].Model, TModel::mKeyboardOutputKey);
  EXPECT_EQ(events_[1].ScanData, u"013000");
  EXPECT_EQ(keyboards_.application, u"^74 d 7d "_s);

  keyboards_.application.clear();
  driver_->MinKeyNum = -1;
  keyboards_.Key(kPerson, 115, false, false, true);  // Alt+F4
  keyboards_.Key(kPerson, 115, false);
  EXPECT_EQ(keyboards_.application, u"73 "_s);
}

TEST_F(KeyboardWedge, DevicesFollowTheirKeyboardThroughTheListAndAnArrival) {
  EXPECT_EQ(driver_->GetKBDevicesCount(), 3);
  EXPECT_EQ(driver_->GetKBDeviceUniqueId(0), u"Клавиатуры (All Keyboards)");
  EXPECT_EQ(driver_->GetKBDeviceUniqueId(2), kScannerId);
  EXPECT_EQ(driver_->GetKBDeviceUniqueId(3), u"Error UniqueId");
  EXPECT_EQ(driver_->GetKeyboardData(kPerson), u"Клавиатура (USB\\VID_046D&PID_C31C)");
  for (const auto& [id, hardware_id] :
       std::vector<std::pair<QString, QString>>{{u"A (B) (USB\\VID_1)"_s, u"USB\\VID_1"_s},
                                                {u"USB\\VID_1"_s, u"USB\\VID_1"_s},
                                                {u"a (x)y)"_s, u"x)y"_s},
                                                {{}, {}}}) {
    EXPECT_EQ(ExtractHardwareId(id), hardware_id) << id.toStdString();
  }

  // The scanner is not there yet: its device stays unbound and takes no key.
  keyboards_.Unplug(kScanner);
  AddDevice();
  keyboards_.Type(kPerson, u"1"_s, 2ms, clock_);
  EXPECT_EQ(keyboards_.application, Typed(u"1"_s));

  keyboards_.keyboards.push_back(
      {.handle = 12, .name = u"Сканер"_s, .hardware_id = u"USB\\VID_0C2E&PID_0B61"_s});
  driver_->OnKeyboardsChanged(true);
  // Renamed by the system: the device follows its hardware id and takes the new name.
  keyboards_.keyboards.back().name = u"Сканер 2"_s;
  EXPECT_EQ(driver_->UpadtateKBParametersInDevices(), 1);
  EXPECT_EQ(devices_.back()->DeviceUniqueId(), u"Сканер 2 (USB\\VID_0C2E&PID_0B61)");
  keyboards_.Type(12, u"4600\r"_s, 2ms, clock_);
  Passes(100ms);
  EXPECT_THAT(Codes(), testing::ElementsAre(u"4600"_s));
  EXPECT_EQ(keyboards_.application, Typed(u"1"_s));
}

// One device of the system may be listed as several keyboards of the same ids (its keys, its
// media keys): a device bound to the one that typed keeps it, also when the list is built again.
TEST_F(KeyboardWedge, OfKeyboardsWithTheSameIdsTheDeviceBindsTheOneItsUniqueIdNames) {
  keyboards_.keyboards.insert(
      keyboards_.keyboards.begin() + 1,
      {.handle = 12, .name = u"Сканер Consumer Control"_s, .hardware_id = u"USB\\VID_0C2E&PID_0B61"_s});
  driver_->UpdateHardwareList();
  auto& device = dynamic_cast<TKvKeyboardDevice&>(AddDevice());  // the scanner, listed after the other
  EXPECT_EQ(device.HardwareKeyboardRec->DevHandle, kScanner);
  EXPECT_EQ(driver_->UpadtateKBParametersInDevices(), 1);
  EXPECT_EQ(device.DeviceUniqueId(), kScannerId);
  keyboards_.Type(kScanner, u"4600\r"_s, 2ms, clock_);
  Passes(100ms);
  EXPECT_THAT(Codes(), testing::ElementsAre(u"4600"_s));
  // A name listed under none of those ids takes the first keyboard that has them.
  device.SetDeviceUniqueId(u"Другой (USB\\VID_0C2E&PID_0B61)"_s);
  EXPECT_EQ(device.HardwareKeyboardRec->DevHandle, 12u);
}

// The system may list a keyboard only a while after its arrival: the passes with keys bind again
// once more than 2 s, 10 s and 30 s have gone by since.
TEST_F(KeyboardWedge, APassWithKeysBindsAgainAfterAnArrival) {
  AddDevice(driver_->GetKBDeviceUniqueId(1));  // the person's keyboard: its keys make the passes
  keyboards_.Unplug(kScanner);
  auto& late = dynamic_cast<TKvKeyboardDevice&>(AddDevice());
  driver_->OnKeyboardsChanged(true);
  keyboards_.keyboards.push_back(
      {.handle = 13, .name = u"Сканер"_s, .hardware_id = u"USB\\VID_0C2E&PID_0B61"_s});
  const auto bound_after = [&](Milliseconds since) {
    keyboards_.Type(kPerson, u"x"_s, 2ms, clock_);
    clock_.Advance(since - 2ms);
    driver_->ProcessingList();
    return late.HardwareKeyboardRec->DevHandle;
  };
  EXPECT_EQ(bound_after(1000ms), 0u);
  EXPECT_EQ(bound_after(1100ms), 13u);
  keyboards_.keyboards.back().handle = 14;  // once more: the second re-check is at 10 s
  EXPECT_EQ(bound_after(5000ms), 13u);
  EXPECT_EQ(bound_after(3000ms), 14u);
}

TEST_F(KeyboardWedge, TheDriverLogHoldsTheScannersKeysAndNeverAPersonsTyping) {
  const QTemporaryDir logs;
  const QString folder = logs.filePath(u"hooklog"_s);
  driver_->LogFileDir = folder;
  driver_->SetLogEnable(true);
  AddDevice();
  keyboards_.Type(kPerson, u"q"_s, 2ms, clock_);
  keyboards_.Type(kScanner, u"7\r"_s, 2ms, clock_);
  Passes(4000ms);
  const QStringList files = QDir(folder).entryList({u"KvKeyHookDriver_KvHook_*.log"_s});
  ASSERT_EQ(files.size(), 1);
  QFile file(QDir(folder).filePath(files[0]));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QString log = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  EXPECT_TRUE(log.contains(u"vC=55(37)")) << log.toStdString();
  EXPECT_FALSE(log.contains(u"vC=81(51)")) << log.toStdString();
}

// The binding and the update of the devices' keyboards each name their own failure in the log.
TEST_F(KeyboardWedge, AKeyboardListThatCannotBeReadIsLoggedByTheStepThatNeededIt) {
  AddDevice();
  QStringList lines;
  const TCoreLogScope log([&](const QString& text, TCoreLine) { lines << text; });
  keyboards_.listing_fails = true;
  EXPECT_THROW(driver_->SetKBParametersInDevices(), Error);
  EXPECT_THROW(driver_->UpadtateKBParametersInDevices(), Error);
  EXPECT_THAT(lines, testing::ElementsAre(u"Ошибка драйвера сканера(7):\r\nСписок клавиатур недоступен"_s,
                                          u"Ошибка драйвера сканера(5):\r\nСписок клавиатур недоступен"_s));
}

TEST(KeyTexts, CharactersOfTheUsLayoutAndTheirNotation) {
  std::array<uint8_t, 256> state{};
  EXPECT_EQ(KeyToCharShift('A', 0x1e, state, 0x80), u"A");
  EXPECT_EQ(KeyToCharShift('A', 0x1e, state, 0), u"a");
  EXPECT_EQ(KeyToCharShift('2', 0x03, state, 0x80), u"@");
  EXPECT_EQ(KeyToCharShift(0x70, 0x3b, state, 0), u"");
  EXPECT_EQ(KeyToChar(-1, 0, state), u"not set");
  TKeyRecord enter{.vCode = 0x0d};
  EXPECT_EQ(KeyRecordChar(enter), u"#$0D");
  EXPECT_EQ(KeyMessageName(kWmSysKeyUp), u"SYS_UP");
  EXPECT_EQ(KeyMessageName(300), u"unknow(12Ch)");
}

TEST(KeyTexts, TheHookLogNamesItsFileWithoutCyrillicAndReplacesAnOverlongOne) {
  const QTemporaryDir logs;
  const QString folder = logs.filePath(u"log"_s);
  ASSERT_TRUE(WriteHookLogEx(folder, u"one"_s, u"5_Сканер_A1"_s));
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].startsWith(u"5__A1_KvHook_")) << files[0].toStdString();
  const QString path = QDir(folder).filePath(files[0]);
  ASSERT_TRUE(QFile::resize(path, 262144001));
  ASSERT_TRUE(WriteHookLogEx(folder, u"two"_s, u"5_Сканер_A1"_s));
  EXPECT_LT(QFileInfo(path).size(), 100);
  EXPECT_TRUE(WriteHookLogEx(folder, {}, u"x"_s));
}

// Run as root, a hook log folder of another account's is written only as that folder: replaced by a
// link to root's folder it has nothing of root's made or changed (the line goes to the module's own
// folder, as for a folder that cannot be made), and a pipe at the log's name loses the line at once.
TEST(KeyTexts, TheHookLogInAnotherAccountsFolderNeverReachesRootNorWaitsOnAPipe) {
  ASSERT_TRUE(RunsAsRoot());
  OthersFolder folder(TestPath(u"hook"_s));
  ASSERT_TRUE(WriteHookLogEx(folder.Path(), u"one"_s, u"p"_s));
  const QStringList files = QDir(folder.Path()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  RemoveFile(folder.PathOf(files[0]));
  folder.PutPipe(files[0]);
  bool written = true;
  EXPECT_TRUE(FinishesWithin(
      10, [&] { written = WriteHookLogEx(folder.Path(), u"two"_s, u"p"_s); }, [&] { folder.Unjam(); }));
  EXPECT_FALSE(written);

  OthersFolder linked(TestPath(u"hook2"_s));
  linked.ReplaceByLink();
  WriteHookLogEx(linked.Path(), u"three"_s, u"p"_s);
  WriteHookLogEx(linked.PathOf(u"inner/made"), u"four"_s, u"p"_s);
  EXPECT_EQ(linked.Damage(), "");
}

}  // namespace
}  // namespace tillon::scanners

namespace tillon::scanners {
namespace {

// The second build frames a code by its markers as the keys come: every key of the scanner's
// keyboard is taken at once, and the person's keys on the other keyboard reach the application.
TEST_F(KeyboardWedge, TheSecondBuildFramesACodeByItsMarkersAsTheKeysCome) {
  TSerialDevice& device = AddDevice();
  auto& keys = dynamic_cast<TKvKeyboardDevice&>(device);
  keys.FramesByMarkers = true;
  device.TimeDelta = 500;
  keyboards_.Type(kScanner, u"4600000000017\r"_s, 2ms, clock_);
  keyboards_.Type(kPerson, u"ab"_s, 2ms, clock_);
  EXPECT_THAT(Codes(), testing::ElementsAre(u"4600000000017"_s));
  EXPECT_EQ(events_[0].Port, u"KeyScaner");
  EXPECT_EQ(keyboards_.application, Typed(u"ab"_s));
  EXPECT_EQ(keyboards_.Held(), 0u);  // none held: each is taken or given back at once

  // Slower than TimeDelta: the collection starts again after the gap.
  keyboards_.Type(kScanner, u"99"_s, 2ms, clock_);
  clock_.Advance(600ms);
  keyboards_.Type(kScanner, u"12345\r"_s, 2ms, clock_);
  // A start marker: what comes before it is no part of the code.
  device.SetStartFlagText(u"#$61"_s);  // "a", which the key A types unshifted
  device.SetStartFlag(7);
  keyboards_.Type(kScanner, u"77A5678\r"_s, 2ms, clock_);
  // Longer than 1000 characters: dropped.
  keyboards_.Type(kScanner, QString(1001, u'1') + u"\r", 1ms, clock_);
  keyboards_.Type(kScanner, u"A42\r"_s, 2ms, clock_);
  EXPECT_THAT(Codes(), testing::ElementsAre(u"4600000000017"_s, u"12345"_s, u"5678"_s, u"42"_s));
  EXPECT_EQ(keyboards_.Held(), 0u);
}

}  // namespace
}  // namespace tillon::scanners
