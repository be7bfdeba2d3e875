// The customer display as the till's configuration drives it: through "Glintel.v1_2" in tillhost,
// one host a test, so that each starts with the process-wide device list loading from its own
// registry.
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "host/testing/till_host.h"
#include "platform/core/code_page.h"
#include "platform/io/pseudo_terminal.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/scheduling.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"
#include "stands/display/virtual_display.h"

namespace tillon {
namespace {

using Json = TillHost::Json;
// The port number that Serial saves and that the pseudo terminals and virtual displays are linked
// under; the two must agree for a command to arrive.
constexpr int kCom = 4;
constexpr char16_t kKey[] = u"software\\KorvelT\\Drivers\\CustomersDisplay";

// Saves one device before the host loads the list.
void SaveDevice(int n, const std::map<QString, RegistryValue>& values) {
  // `n` numbers the key, not the device: Device0 usually holds the device whose Number value is 1.
  // Calls for different keys add up to one list.
  UpdateRegistry(RegistryRoot::kCurrentUser, kKey, [&](RegistryKey& root) {
    RegistryKey& key = root.Create(u"Device"_s + QString::number(n));
    for (const auto& [name, value] : values) key.SetValue(name, value);
  });
}

// The smallest record the tests need: a display of two lines of twenty characters, switched off
// unless asked otherwise. Settings left out take the driver's defaults, and tests add their own to
// the returned map before saving it.
std::map<QString, RegistryValue> Serial(int model, int enabled = 0) {
  return {{u"ComPort"_s, kCom},    {u"DisplType"_s, model}, {u"Enabled"_s, enabled}, {u"Number"_s, 1},
          {u"Name"_s, u"Касса"_s}, {u"XMax"_s, 20},         {u"YMax"_s, 2}};
}

// Each test fills the registry first and calls Start afterwards, because the list is loaded from
// what stands there by then. Tests that need an environment of their own build a separate host and
// leave host_ without an object.
class Glintel : public testing::Test {
 protected:
  void Start() { host_.New("Glintel.v1_2", "d"); }
  Json Call(const std::string& method, const std::vector<Json>& args = {}) {
    return host_.Call("d", method, args);
  }
  Json Get(const std::string& property) { return host_.Get("d", property); }
  void Set(const std::string& property, const Json& value) { host_.Set("d", property, value); }
  // Reads the outcome of the previous operation. The tests rely on this read leaving the code as
  // it was, for they ask for its description afterwards.
  int Code() { return Get("ResultCode").get<int>(); }

  TillHost host_;
};

// The host as a till runs it, without the right to raise a thread's priority again.
struct WithoutTheRightToRaise {
  WithoutTheRightToRaise() { StartProgramsWithoutTheRightToRaisePriorities(); }
};
// The order of the bases matters: the right is given up in the first base's constructor, before
// Glintel and its host_ member are constructed.
class GlintelWithoutTheRightToRaise : private WithoutTheRightToRaise, public Glintel {};

TEST_F(Glintel, AFreshAccountGetsOneSwitchedOffSerialDevice) {
  Start();
  EXPECT_EQ(Get("DeviceCount"), 1);
  EXPECT_EQ(Get("CurrentDeviceName"), "Без Названия");
  EXPECT_EQ(Get("CurrentDeviceNumber"), 1);
  EXPECT_EQ(Get("DisplType"), 0);
  EXPECT_EQ(Get("DeviceConnectionType"), 0);
  EXPECT_EQ(Get("Enable"), 0);
  EXPECT_EQ(Get("Version"), "2.1");
  // The device made up for an empty registry is already stored by now, although nothing asked for
  // the list to be saved.
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, kKey);
  EXPECT_EQ(key.Integer(u"CurrentDeviceIndex"), 0);
  EXPECT_EQ(key.Find(u"Device0")->Text(u"Name"), u"Без Названия");
}

TEST_F(Glintel, CommandsGoOutAsTheirModelSpellsThem) {
  PseudoTerminal wire;
  wire.LinkAsCom(kCom);
  SaveDevice(0, Serial(1, 1));
  Start();
  // These bytes have to be taken off the wire here, or the first case below would read them as its
  // own.
  EXPECT_EQ(wire.ReadExactly(2, Deadline::After(2s)), Hex("1b 11"));  // switching on: overwrite mode
  struct Case {
    int model;
    std::string method;
    std::vector<Json> args;
    int code;
    const char* bytes;
  };
  const Case cases[] = {
      {1, "CursorGoTo", {25}, 0, "1b 6c 06 02"},
      {4, "CursorGoTo", {25}, 0, "1b 5b 32 3b 36 48"},
      {4, "ClearDispl", {}, 0, "1b 5b 32 4a 1b 5b 31 3b 31 48"},
      {5, "InitialDispl", {}, 0, "1b 05 19 0e"},
      {2, "CursorGoTo", {3}, 0, "04 01 50 34 17"},
      {3, "CursorInEndText", {}, 0, "1b 13 27"},
      {0, "CursorUp", {}, -4, ""},
      {6, "ClearCursorLine", {}, 0, "18"},
      {0, "ClearCursorLine", {}, 0, "0d 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"},
      {1, "SelfTest", {}, -4, ""},
      {4, "SelfTest", {}, 0, "1b 5b 3f 32 3b 6e 6e 3b 32 3b 32 3b 32 30 63"},
      {1, "VFDRunStr", {"Итого"}, 0, "1b 51 44 c8 f2 ee e3 ee 0d"},
      {0, "VFDRunStr", {"Итого"}, -4, ""},
      {1, "SetGetAnnun", {1, 20}, 0, "1f 23 01 14"},
      {0, "SetGetAnnun", {1, 20}, -4, ""},
      {1, "SetGetAnnun", {2, 0}, -2, ""},
      {0, "ClearAllAnnun", {}, -2, ""},
      {1, "SetCodeTable", {7}, 0, "1b 48 00"},
      {6, "SetCodeTable", {7}, 0, "0b"},
      {1, "KTChangeProtocol", {1}, -4, ""},
      {1, "SendLine", {"Ы\x1b"}, 0, "db 1b"},
  };
  // The cases share one switched-on device and one wire, so changing the model must send nothing
  // itself: a stray byte would shift the next case's reading.
  for (const Case& c : cases) {
    Set("DisplType", c.model);
    EXPECT_EQ(Call(c.method, c.args), c.code) << c.model << " " << c.method;
    EXPECT_EQ(Code(), c.code);
    const QByteArray expected = Hex(c.bytes);
    // A case without bytes is not checked at once. Anything it sent would turn up in a later case
    // or in the empty reading that ends the test.
    if (!expected.isEmpty()) {
      EXPECT_EQ(wire.ReadExactly(expected.size(), Deadline::After(2s)), expected) << c.method;
    }
  }
  // Each value lies just outside or beyond what its property takes; DataBits 4, for one, is
  // accepted further down while 5 is not.
  const std::pair<std::string, Json> properties[] = {
      {"BlincInterval", 300}, {"Brightness", 5}, {"Cursor", 2}, {"DataBits", 5}, {"DisplType", 7}};
  for (const auto& [name, value] : properties) {
    Set(name, value);
    EXPECT_EQ(Code(), -2) << name;
    EXPECT_EQ(Get("ResultCodeDescriptor"), "Некорректное значение в одном из параметров");
  }
  Set("DisplType", 3);
  // 3 is no longer out of range, so the answer changes from -2 to -4: this model has no such
  // command.
  Set("Brightness", 3);
  EXPECT_EQ(Code(), -4);
  Set("DataBits", 4);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Get("DataBits"), 4);
  Set("BlincInterval", 5);
  EXPECT_EQ(Get("BlincInterval"), 0);
  // The wire has to be silent for a tenth of a second, which shows that neither the refused calls
  // nor the property changes above sent anything.
  EXPECT_EQ(wire.ReadSome(100, Deadline::After(100ms)), QByteArray());
}

TEST_F(Glintel, EachConversionGivesItsCharacterTable) {
  PseudoTerminal wire;
  wire.LinkAsCom(kCom);
  SaveDevice(0, Serial(0, 1));
  Start();
  // Model 0 sends another pair on switching on than model 1 does. It is read away so that the
  // conversions start on an empty wire.
  EXPECT_EQ(wire.ReadExactly(2, Deadline::After(2s)), Hex("1f 01"));
  // Conversion 0 is Windows-1251, 1 is code page 866 and 7 is ISO 8859-5. Others fold letters
  // together: in 3 both Я and я give ca, in 4 both Б and б give da, and in 2 the letters Ё and к
  // become the Latin E and K, 45 and 4b.
  const std::tuple<int, std::string, const char*> cases[] = {
      {0, "Ая1", "c0 ff 31"},     {1, "Ая1", "80 ef 31"},
      {2, "Ёжик", "45 83 85 4b"}, {3, "Яя Ё", "ca ca 20 a8"},
      {4, "Бб", "da da"},         {5, "ЁёБя", "45 b8 a0 c7"},
      {6, "Жё", "ea 84"},         {7, "Ая Ёё", "b0 ef 20 a1 f1"},
  };
  for (const auto& [conversion, text, bytes] : cases) {
    Set("ConvertSymbols", conversion);
    EXPECT_EQ(Call("EnterStr", {-1, text}), 0);  // outside the screen: no cursor move first
    EXPECT_EQ(wire.ReadExactly(Hex(bytes).size(), Deadline::After(2s)), Hex(bytes)) << conversion;
  }
  // One past the last table is refused, and the property keeps the 7 that the loop set last.
  Set("ConvertSymbols", 8);
  EXPECT_EQ(Code(), -2);
  EXPECT_EQ(Get("ConvertSymbols"), 7);
}

TEST_F(Glintel, TheVirtualDisplayShowsWhatTheTillWrites) {
  VirtualDisplay display(kCom, VirtualDisplay::Model::kEpson);
  auto values = Serial(6);
  // Conversion 1 is code page 866, which is why the expected first line is built with ToOem.
  values[u"SymConv"_s] = 1;
  SaveDevice(0, values);
  Start();
  Set("Enable", 1);
  EXPECT_EQ(Call("EnterStr", {0, "Молоко"}), 0);
  // 33 is 20 + 13, so the price starts after thirteen blanks of the second line and fills columns
  // 14 to 18. The "!" then goes to 39, the very last cell, and column 19 stays blank.
  EXPECT_EQ(Call("EnterStr", {33, "99,90"}), 0);
  EXPECT_EQ(Call("CursorGoTo", {39}), 0);
  EXPECT_EQ(Call("SendLine", {"!"}), 0);
  ASSERT_TRUE(display.AwaitReceived(display.Received().size()));
  // The display takes in the bytes on its own time, so its last cell is awaited before both lines
  // are compared.
  EXPECT_TRUE(Eventually([&] { return display.Lines().value(1).endsWith("!"); }));
  EXPECT_EQ(display.Lines(), (QByteArrayList{ToOem(u"Молоко").leftJustified(20), "             99,90 !"}));
  EXPECT_EQ(Call("ClearDispl"), 0);
  EXPECT_TRUE(Eventually([&] { return display.Lines().value(0).trimmed().isEmpty(); }));
  EXPECT_EQ(display.Refused(), 0);

  // Without a line length no line and column can be worked out from a position. The call then
  // fails with an error and a message instead of a result code, so it goes through Send, whose
  // reply can be examined.
  Set("XSize", 0);
  const Json refused = host_.Send({{"on", "d"}, {"call", "CursorGoTo"}, {"args", {1}}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "The display's line length is 0");
}

TEST_F(Glintel, ARunningStringComesInFromTheRightOnceAndStopsAtTheLeftEdge) {
  VirtualDisplay display(kCom, VirtualDisplay::Model::kDatecs);
  SaveDevice(0, Serial(0, 1));
  Start();
  // One tick is 10 ms, which keeps the twenty steps of the first string to about a fifth of a
  // second.
  Set("StopSmb", 1);
  // The arguments are the text, slot, speed, circles, stop and spaces. Zero circles give a single
  // pass, after which the slot switches itself off.
  EXPECT_EQ(Call("FRunStr", {"Касса", 2, 1, 0, 0, 0}), 0);
  EXPECT_EQ(Get("RunStr2On"), 1);
  ASSERT_TRUE(Eventually([&] { return Call("GetRunStrState", {2}) == 0; }));
  const QByteArrayList shown{QByteArray(20, ' '), ToAnsi(u"Касса").leftJustified(20)};
  // The slot can be off before the display has taken in the last step, so the final picture is
  // awaited too.
  EXPECT_TRUE(Eventually([&] { return display.Lines() == shown; }))
      << display.Lines().join('|').toStdString();
  // Twenty steps, each a move to the line's start and its twenty characters.
  EXPECT_EQ(display.Received().count("\x1b\x48\x14"), 20);
  EXPECT_EQ(display.Refused(), 0);

  EXPECT_EQ(Call("StartRunString", {"Скидки!", 1, 1, -1, 0, 3}), 0);
  // At 10 ms a step, a single pass of twenty steps would be over by now. The slot still being on
  // shows that -1 circles keep it running.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Get("RunStr1On"), 1);
  EXPECT_EQ(Call("StopRunString", {1}), 0);
  EXPECT_EQ(Get("RunStr1On"), 0);
  EXPECT_EQ(Call("FRunStr", {"", 1, 1, 0, 0, 0}), -2);
  // A gap of two thousand million blanks is refused before a line of them is made.
  EXPECT_EQ(Call("FRunStr", {"Касса", 1, 1, -1, 0, 2000000000}), -2);
  // The refused starts must leave the slot off. The next start uses 65535 blanks, the largest gap
  // allowed, and has to be accepted.
  EXPECT_EQ(Get("RunStr1On"), 0);
  EXPECT_EQ(Call("FRunStr", {"Касса", 1, 1, 0, 0, 65535}), 0);
  EXPECT_EQ(Call("StopRunString", {1}), 0);
  EXPECT_EQ(Call("FStopStr", {5}), -2);
  // For a slot outside 1..4 the returned 0 looks the same as a slot that is off; the result code
  // is what tells them apart.
  EXPECT_EQ(Call("GetRunStrState", {0}), 0);
  EXPECT_EQ(Code(), -2);
  Set("StopSmb", -1);
  EXPECT_EQ(Code(), -2);
}

TEST_F(GlintelWithoutTheRightToRaise, PriorIsHowTheSystemSchedulesTheWorkerAndRisesAgain) {
  VirtualDisplay display(kCom, VirtualDisplay::Model::kDatecs);
  SaveDevice(0, Serial(0, 1));
  Start();
  Set("StopSmb", 1);
  EXPECT_EQ(Call("FRunStr", {"Касса", 1, 1, -1, 0, 0}), 0);
  const int host = host_.Process().Id();
  // On Linux a process's first thread has the process's own number, so this reads the main
  // thread's nice value. The expected values are reckoned from it, as the tests may themselves run
  // at a changed priority.
  const int base = SchedulingOf(host, static_cast<uint32_t>(host)).nice;
  EXPECT_EQ(Get("Prior"), 3) << "the worker starts at the process's own priority";
  // Down step by step, then up from idle, which the system lets only a program with the right to
  // do to a thread; any value outside 1..4 gives lower.
  struct Case {
    // What is set and what is read use different scales: 4 reads back as 3 and 1 as 0. With a base
    // of 0, prior 3 gives nice 10 and prior 2 gives 19; the cap at 19 matters when the base is
    // already above 9.
    int prior;
    int read;
    int policy;
    int nice;
  } cases[] = {{4, 3, kNormalPolicy, base},
               {3, 2, kNormalPolicy, std::min(base + 10, 19)},
               {0, 2, kNormalPolicy, std::min(base + 10, 19)},
               {2, 1, kNormalPolicy, 19},
               {1, 0, kIdlePolicy, 19},
               {4, 3, kNormalPolicy, base},
               {1, 0, kIdlePolicy, 19},
               {7, 2, kNormalPolicy, std::min(base + 10, 19)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prior);
    Set("Prior", c.prior);
    EXPECT_EQ(Code(), 0);
    EXPECT_EQ(Get("Prior"), c.read);
    const std::vector<ThreadScheduling> worker = NamedThreads(host, u"running strings"_s);
    // Exactly one thread of this name means that a replaced worker has ended by the time the
    // property is set, so two never play the same slots.
    ASSERT_EQ(worker.size(), 1u);
    EXPECT_EQ(worker[0].policy, c.policy);
    EXPECT_EQ(worker[0].nice, c.nice);
  }
  // The string plays on through the new worker.
  EXPECT_EQ(Get("RunStr1On"), 1);
  // The count is taken after the last change of priority, so any growth comes from the worker then
  // running.
  const qsizetype sent = display.Received().size();
  EXPECT_TRUE(Eventually([&] { return display.Received().size() > sent; }));
  EXPECT_EQ(display.Refused(), 0);
}

TEST_F(Glintel, TheListAddsByTheSmallestFreeNumberAndDeletesTheCurrent) {
  auto second = Serial(0);
  // Numbers 1 and 3 leave 2 as the smallest free one. The added device becomes the current one and
  // stands at index 1, between the two, so the list is in the order of its numbers.
  second[u"Number"_s] = 3;
  SaveDevice(0, Serial(0));
  SaveDevice(1, second);
  Start();
  EXPECT_EQ(Call("AddDevice"), 0);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Get("CurrentDeviceNumber"), 2);
  EXPECT_EQ(Get("CurrentDeviceIndex"), 1);
  EXPECT_EQ(Get("CurrentDeviceName"), "Без Названия");
  // A number that no device has is refused, and the selection stays where it was.
  Set("CurrentDeviceNumber", 7);
  EXPECT_EQ(Code(), -29);
  EXPECT_EQ(Get("CurrentDeviceNumber"), 2);
  // Index 2 is device 3, the last. Deleting it moves the selection back to the new last device,
  // index 1 with number 2.
  Set("CurrentDeviceIndex", 2);
  EXPECT_EQ(Call("DeleteDevice"), 0);
  EXPECT_EQ(Get("CurrentDeviceIndex"), 1);
  EXPECT_EQ(Get("CurrentDeviceNumber"), 2);
  EXPECT_EQ(Call("DeleteDevice"), 0);
  // Two of three devices are gone by now, and the one that remains cannot be deleted.
  EXPECT_EQ(Call("DeleteDevice"), -28);
  EXPECT_EQ(Get("ResultCodeDescriptor"), "Невозможно удалить устройство");
  Set("CurrentDeviceIndex", 5);
  // The index 5 points past the single device left. The call fails with an HRESULT, E_UNEXPECTED,
  // because there is no device to hold a result code.
  EXPECT_EQ(host_.Send({{"on", "d"}, {"call", "ClearDispl"}})["hresult"], "0x8000FFFF");
  Set("CurrentDeviceIndex", 0);
  EXPECT_EQ(Call("ClearDispl"), -1);  // a serial device switched off has no link
}

TEST_F(Glintel, AStartCommandThatCannotBeReadFailsOnlyItsSwitchingOn) {
  PseudoTerminal wire;
  wire.LinkAsCom(kCom);
  auto broken = Serial(0, 1);
  // The device is saved as switched on, so the unreadable command is met while the list loads. The
  // load must go through all the same and keep the device.
  broken[u"StartCommandStrBin"_s] = u"#$1B#$4"_s;
  SaveDevice(0, broken);
  Start();
  EXPECT_EQ(Get("DeviceCount"), 1);
  const Json refused = host_.Send({{"on", "d"}, {"set", "Enable"}, {"value", 1}});
  EXPECT_EQ(refused["ok"], false);
  Set("Enable", 0);
  // The reply is ignored on purpose; what counts is that the name still reads as it was saved.
  host_.Send({{"on", "d"}, {"set", "CurrentDeviceName"}, {"value", "x"}});
  EXPECT_EQ(Get("CurrentDeviceName"), "Касса");
}

TEST_F(Glintel, HidReportsCarryThePayloadAndItsLength) {
  // The folder stands in for the system's root: the host finds the device below it in sys and
  // writes its reports to a plain file in dev, where they can be read back.
  const QString root = TestPath(u"hid"_s);
  const QString device = root + u"/sys/class/hidraw/hidraw3/device";
  MakeFolders(device);
  MakeFolders(root + u"/dev");
  // HID_ID holds the bus, vendor and product. With the name, the last two make up the device name
  // chosen below, "VFD Display VID=0483 PID=5750".
  ReplaceFile(device + u"/uevent", "HID_ID=0003:00000483:00005750\nHID_NAME=VFD Display\n");
  // Report 0: 56 output bits of vendor data, that is 7 bytes and the report number.
  ReplaceFile(device + u"/report_descriptor", Hex("06 00 ff 09 01 a1 01 75 08 95 07 91 02 c0"));
  ReplaceFile(root + u"/dev/hidraw3", {});
  TillHost host({}, {.environment = {{u"TILLON_HID_ROOT"_s, root}}});
  host.New("Glintel.v1_2", "d");
  host.Set("d", "HIDDevName", "VFD Display VID=0483 PID=5750");
  host.Set("d", "DeviceConnectionType", 1);
  EXPECT_EQ(host.Get("d", "ResultCode"), 0);
  host.Set("d", "HidSendLen", 0x101);
  EXPECT_EQ(host.Call("d", "SendLine", {"1234567890abc"}), 0);
  // Each report has 8 bytes: the report number 0, the count of characters and up to six
  // characters. The 13 characters split into 6 + 6 + 1, and the last report is filled up with
  // zeros, 24 bytes in all. The literal is cut after each count because a hexadecimal escape would
  // swallow the digits that follow, and its length is given because of the zero bytes inside.
  EXPECT_EQ(ReadFile(root + u"/dev/hidraw3"), QByteArray("\0\x06"
                                                         "123456"
                                                         "\0\x06"
                                                         "7890ab"
                                                         "\0\x01"
                                                         "c\0\0\0\0\0",
                                                         24));
  // Naming a device that is not present fails at once with -41, and so does each send after it.
  host.Set("d", "HIDDevName", "Other VID=0001 PID=0002");
  EXPECT_EQ(host.Get("d", "ResultCode"), -41);
  EXPECT_EQ(host.Call("d", "SendLine", {"x"}), -41);
}

TEST_F(Glintel, AnAndroidDisplayIsPushedItsTextByAdb) {
  const QString bin = TestPath(u"bin"_s);
  MakeFolders(bin);
  const QString log = TestPath(u"adb.log"_s);
  // A script takes adb's place and logs its arguments, one line a call. Its folder goes first on
  // the PATH so that it is found before any real adb.
  ReplaceFile(bin + u"/adb", ("#!/bin/sh\necho \"$@\" >> '" + log + u"'\n").toUtf8());
  QFile(bin + u"/adb").setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  auto values = Serial(0);
  values[u"DeviceConnectionType"_s] = 2;
  SaveDevice(0, values);
  TillHost host({}, {.environment = {{u"PATH"_s, bin + u':' + qEnvironmentVariable("PATH")},
                                     {u"TEMP"_s, TestPath(u""_s)}}});
  host.New("Glintel.v1_2", "d");
  // Position 20 opens the second line, so the text goes to posdata2; position 19 below still
  // belongs to the first line and goes to posdata1. The text is padded to 50 characters whatever
  // the display's width.
  EXPECT_EQ(host.Call("d", "EnterStr", {20, "Цена"}), 0);
  const QString file = TestPath(u"DisplAndroid.tmp"_s);
  ASSERT_TRUE(Eventually([&] { return FileExists(log) && ReadFile(log).contains("posdata2"); }));
  EXPECT_EQ(QString::fromUtf8(ReadFile(file)), u"Цена"_s.leftJustified(50));
  EXPECT_EQ(host.Call("d", "EnterStr", {19, "x"}), 0);
  EXPECT_EQ(host.Call("d", "InitialDispl"), 0);
  EXPECT_EQ(host.Call("d", "CursorLeft"), -4);
  EXPECT_EQ(host.Call("d", "FRunStr", {"x", 1, 1, 1, 1, 1}), -4);
  EXPECT_EQ(host.Call("d", "ClearDispl"), 0);
  ASSERT_TRUE(Eventually([&] { return QString::fromUtf8(ReadFile(file)).startsWith(u"_|_ "); }));
  // Four lines are the one "shell" call and three pushes: two texts and the clearing. InitialDispl
  // succeeds without a push, and the two refused commands leave no line.
  ASSERT_TRUE(Eventually([&] { return ReadFile(log).count('\n') == 4; }));
  const QString remote = u"/data/data/org.tillon.customerdisplay/"_s;
  EXPECT_EQ(QString::fromUtf8(ReadFile(log)), u"shell\npush "_s + file + u' ' + remote + u"posdata2\n" +
                                                  u"push " + file + u' ' + remote + u"posdata1\n" + u"push " +
                                                  file + u' ' + remote + u"posdata1\n");

  TillHost without_adb({},
                       {.environment = {{u"PATH"_s, TestPath(u"nowhere"_s)}, {u"TEMP"_s, TestPath(u""_s)}}});
  // This host reads the same saved device but finds no adb on its PATH, so the send fails with -1.
  without_adb.New("Glintel.v1_2", "d");
  EXPECT_EQ(without_adb.Call("d", "SendLine", {"x"}), -1);
}

// TEMP may be a folder that every account writes: a link planted there under the exchange file's
// name by another account does not have the display's text written into the file it names.
TEST_F(Glintel, AnAndroidPushNeverWritesThroughALinkThatAnotherAccountPlanted) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a link of another account";
  const QString bin = TestPath(u"bin"_s);
  MakeFolders(bin);
  const QString log = TestPath(u"adb.log"_s);
  ReplaceFile(bin + u"/adb", ("#!/bin/sh\necho \"$@\" >> '" + log + u"'\n").toUtf8());
  QFile(bin + u"/adb").setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  const QString temp = TestPath(u"temp"_s);
  MakeFolders(temp);
  // World-writable with the sticky bit, as a shared temporary folder usually is: anyone may create
  // names in it, but just the owner of a file, of the folder or root may remove them.
  ASSERT_EQ(chmod(temp.toUtf8().constData(), 01777), 0);
  const QString victim = TestPath(u"shadow"_s);
  ReplaceFile(victim, "root's", FileAccess::kOwnerOnly);
  const QString planted = temp + u"/DisplAndroid.tmp";
  ASSERT_TRUE(QFile::link(victim, planted));
  // lchown changes the owner of the link itself; chown would follow it and give away the file it
  // points to.
  ASSERT_EQ(lchown(planted.toUtf8().constData(), 4242, 4242), 0);
  auto values = Serial(0);
  values[u"DeviceConnectionType"_s] = 2;
  SaveDevice(0, values);
  TillHost host({},
                {.environment = {{u"PATH"_s, bin + u':' + qEnvironmentVariable("PATH")}, {u"TEMP"_s, temp}}});
  host.New("Glintel.v1_2", "d");
  EXPECT_EQ(host.Call("d", "EnterStr", {20, "Цена"}), -51);
  EXPECT_EQ(ReadFile(victim), "root's");
  // The log may be missing or hold other adb calls. What must not be there is a push, since no
  // text could be written for it.
  EXPECT_FALSE(TryReadFile(log).value_or("").contains("push"));
}

// In a TEMP where every account may rename or remove the till's files, another could swap the
// exchange file between its write and adb's read: the file is written and pushed from Tillon's own
// temporary folder instead.
TEST_F(Glintel, AnAndroidPushGoesFromTillonsOwnFolderWhenOthersCouldSwapTheFileInTemp) {
  const QString bin = TestPath(u"bin"_s);
  MakeFolders(bin);
  const QString log = TestPath(u"adb.log"_s);
  ReplaceFile(bin + u"/adb",
              ("#!/bin/sh\n[ \"$1\" = push ] && echo \"$2\" >> '" + log + u"'\nexit 0\n").toUtf8());
  QFile(bin + u"/adb").setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  const QString temp = TestPath(u"shared"_s);
  MakeFolders(temp);
  auto values = Serial(0);
  values[u"DeviceConnectionType"_s] = 2;
  SaveDevice(0, values);
  // Of the three modes just 01777 keeps other accounts from renaming the till's file. In 0777
  // everyone may do so, in 0775 the folder's group, and for both the expected path moves to the
  // folder temp.
  for (const mode_t mode : {01777, 0777, 0775}) {
    ASSERT_EQ(chmod(temp.toUtf8().constData(), mode), 0);
    // The log is emptied for each mode so that it holds the path of this round's push and nothing
    // else.
    RemoveFile(log);
    TillHost host(
        {}, {.environment = {{u"PATH"_s, bin + u':' + qEnvironmentVariable("PATH")}, {u"TEMP"_s, temp}}});
    host.New("Glintel.v1_2", "d");
    EXPECT_EQ(host.Call("d", "EnterStr", {20, "Цена"}), 0);
    const QString pushed = QString::fromUtf8(ReadFile(log)).trimmed();
    const QString expected = (mode == 01777 ? temp : TestPath(u"temp"_s)) + u"/DisplAndroid.tmp";
    EXPECT_EQ(pushed, expected) << std::oct << mode;
    EXPECT_EQ(QString::fromUtf8(ReadFile(pushed)), u"Цена"_s.leftJustified(50));
    if (mode != 01777) {
      EXPECT_FALSE(FileExists(temp + u"/DisplAndroid.tmp")) << std::oct << mode;
    }
    // The file from the 01777 round would otherwise still lie there and fail the next round's
    // check that nothing was written to TEMP.
    RemoveFile(temp + u"/DisplAndroid.tmp");
  }
}

// A plain file that another account put at the exchange file's name in a shared TEMP with the sticky
// bit: run as root the till would write it and leave it open to that account's writes until adb
// reads it, run as the cashier it could not replace it at all. The text goes from Tillon's own
// temporary folder instead, and the planted file stays as it was.
TEST_F(Glintel, AnAndroidPushGoesFromTillonsOwnFolderWhenAnotherAccountHoldsTheNameInTemp) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a file of another account";
  const QString bin = TestPath(u"bin"_s);
  MakeFolders(bin);
  const QString log = TestPath(u"adb.log"_s);
  ReplaceFile(bin + u"/adb",
              ("#!/bin/sh\n[ \"$1\" = push ] && echo \"$2\" >> '" + log + u"'\nexit 0\n").toUtf8());
  QFile(bin + u"/adb").setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  const QString temp = TestPath(u"shared"_s);
  MakeFolders(temp);
  ASSERT_EQ(chmod(temp.toUtf8().constData(), 01777), 0);
  const QString planted = temp + u"/DisplAndroid.tmp";
  ReplaceFile(planted, "nobody's text");
  ASSERT_EQ(chown(planted.toUtf8().constData(), 65534, 65534), 0);
  // Open to everyone's writes, so permissions alone would not stop the host from using the file;
  // its owner has to be what rules it out.
  ASSERT_EQ(chmod(planted.toUtf8().constData(), 0666), 0);
  auto values = Serial(0);
  values[u"DeviceConnectionType"_s] = 2;
  SaveDevice(0, values);
  TillHost host({},
                {.environment = {{u"PATH"_s, bin + u':' + qEnvironmentVariable("PATH")}, {u"TEMP"_s, temp}}});
  host.New("Glintel.v1_2", "d");
  EXPECT_EQ(host.Call("d", "EnterStr", {20, "Цена"}), 0);
  const QString pushed = QString::fromUtf8(ReadFile(log)).trimmed();
  EXPECT_EQ(pushed, TestPath(u"temp/DisplAndroid.tmp"_s));
  EXPECT_EQ(QString::fromUtf8(ReadFile(pushed)), u"Цена"_s.leftJustified(50));
  EXPECT_EQ(ReadFile(planted), "nobody's text");
  // The owner is checked besides the content, since a file removed and made anew would belong to
  // root.
  EXPECT_EQ(OwnershipOf(planted).account, 65534u);
}

// A TEMP that another account's folder holds, replaced by a link to a folder of root's or swapped
// for one while texts go out: the exchange file is written and pushed from Tillon's own temporary
// folder, so that adb, which reads it by its name, is never led to root's file of that name.
TEST_F(Glintel, AnAndroidPushNeverGoesThroughAnotherAccountsLinkToRootsFolder) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can make a folder of another account";
  const QString bin = TestPath(u"bin"_s);
  MakeFolders(bin);
  const QString log = TestPath(u"adb.log"_s);
  // This adb logs the path it is given and then what it reads there, following links as the real
  // one would. The log thus shows which file was really reached.
  ReplaceFile(bin + u"/adb", ("#!/bin/sh\n[ \"$1\" = push ] && { echo \"$2\"; cat \"$2\"; echo; } >> '" +
                              log + u"'\nexit 0\n")
                                 .toUtf8());
  QFile(bin + u"/adb").setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  auto values = Serial(0);
  values[u"DeviceConnectionType"_s] = 2;
  SaveDevice(0, values);
  const QByteArray secret = "root's exchange file, never for the tablet";
  // A new host for each call makes the choice of folder start afresh, while the texts within one
  // call go through the same host.
  const auto pushing = [&](OthersFolder& folder, int texts) {
    TillHost host({}, {.environment = {{u"PATH"_s, bin + u':' + qEnvironmentVariable("PATH")},
                                       {u"TEMP"_s, folder.Path()}}});
    host.New("Glintel.v1_2", "d");
    for (int text = 0; text < texts; ++text) EXPECT_EQ(host.Call("d", "EnterStr", {20, "Цена"}), 0);
  };
  {
    SCOPED_TRACE("linked");
    OthersFolder folder(TestPath(u"others"_s));
    // The file has the exchange file's own name, so a path led through the link would end exactly
    // here.
    const QString roots = JoinPath(folder.RootsFolder(), u"DisplAndroid.tmp");
    ReplaceFile(roots, secret, FileAccess::kOwnerOnly);
    folder.ReplaceByLink();
    RemoveFile(log);
    pushing(folder, 1);
    EXPECT_EQ(QString::fromUtf8(TryReadFile(log).value_or("")),
              TestPath(u"temp/DisplAndroid.tmp"_s) + u'\n' + u"Цена"_s.leftJustified(50) + u'\n');
    EXPECT_EQ(ReadFile(roots), secret);
  }
  {
    SCOPED_TRACE("swapped");
    OthersFolder folder(TestPath(u"others"_s));
    const QString roots = JoinPath(folder.RootsFolder(), u"DisplAndroid.tmp");
    ReplaceFile(roots, secret, FileAccess::kOwnerOnly);
    RemoveFile(log);
    folder.StartSwapping();
    int rounds = 0;
    // Twenty hosts with five texts each give 100 pushes, spread over the time in which the folder
    // is being swapped.
    for (; rounds < 20; ++rounds) pushing(folder, 5);
    const int swaps = folder.StopSwapping();
    RecordProperty("rounds, swaps", std::to_string(rounds) + ", " + std::to_string(swaps));
    // Guards the test itself: with few swaps the checks below would hold without having tried
    // anything.
    EXPECT_GT(swaps, 100);
    const QByteArray pushed = TryReadFile(log).value_or("");
    EXPECT_FALSE(pushed.contains(secret));
    // All 100 pushes have to name Tillon's own folder. A push that failed or took another path
    // would lower the count.
    EXPECT_EQ(pushed.count(TestPath(u"temp/DisplAndroid.tmp"_s).toUtf8()), rounds * 5);
    EXPECT_EQ(ReadFile(roots), secret);
  }
}

// An adb first on the PATH in a folder of another account's is that account's program: run as root,
// the display never starts it, and its sends fail as sends without adb do.
TEST_F(Glintel, AnAdbThatAnotherAccountMayChangeIsNeverRun) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can make a folder of another account";
  const QString others = TestPath(u"others"_s), bin = TestPath(u"bin"_s);
  MakeFolders(others);
  MakeFolders(bin);
  const QString ran = TestPath(u"ran"_s);
  for (const QString& folder : {others, bin}) {
    // Either program writes its folder's name into `ran`, so the file's mere existence shows that
    // one of them was started.
    ReplaceFile(folder + u"/adb", ("#!/bin/sh\necho " + folder + u" >> '" + ran + u"'\n").toUtf8());
    QFile(folder + u"/adb").setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::ExeOther);
  }
  ASSERT_EQ(chown(others.toUtf8().constData(), 65534, 65534), 0);
  ASSERT_EQ(chown((others + u"/adb").toUtf8().constData(), 65534, 65534), 0);
  auto values = Serial(0);
  values[u"DeviceConnectionType"_s] = 2;
  SaveDevice(0, values);
  // The other account's folder comes first and root's own adb second. The expected -1 with no
  // trace of either shows that the search does not go on to the second once the first is ruled
  // out.
  TillHost host({}, {.environment = {{u"PATH"_s, others + u':' + bin + u':' + qEnvironmentVariable("PATH")},
                                     {u"TEMP"_s, TestPath(u""_s)}}});
  host.New("Glintel.v1_2", "d");
  EXPECT_EQ(host.Call("d", "EnterStr", {20, "Цена"}), -1);
  std::this_thread::sleep_for(200ms);  // what a start of the shell might have run by now
  EXPECT_FALSE(FileExists(ran)) << ReadFile(ran).toStdString();
}

TEST_F(Glintel, ADeviceAddedBesideTheLastKeysComesBackWithTheList) {
  // Fifty devices under the keys Device50 to Device99: the count plus one and every key above it
  // are taken.
  for (int n = 50; n <= 99; ++n) {
    auto values = Serial(0);
    // The keys 50 to 99 carry the device numbers 1 to 50, so the added device gets number 51.
    values[u"Number"_s] = n - 49;
    SaveDevice(n, values);
  }
  {
    TillHost first({}, {.environment = {{u"QT_QPA_PLATFORM"_s, u""_s}, {u"DISPLAY"_s, u""_s}}});
    first.New("Glintel.v1_2", "d");
    EXPECT_EQ(first.Call("d", "AddDevice"), 0);
    EXPECT_EQ(first.Get("d", "CurrentDeviceNumber"), 51);
    // With no display the window cannot open, but the list is saved before that fails, which is
    // how the added device gets into the registry.
    EXPECT_EQ(first.Send({{"on", "d"}, {"call", "ShowVisual"}})["hresult"], "0x8000FFFF");
  }
  Start();
  // A second host loads the list anew. 51 devices mean that the new one found a free key and
  // overwrote none of the fifty.
  EXPECT_EQ(Get("DeviceCount"), 51);
  Set("CurrentDeviceNumber", 51);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Get("CurrentDeviceNumber"), 51);
}

TEST_F(Glintel, EachAndroidPushCarriesItsOwnText) {
  // A push that takes its time to read the exchange file, and one that fails.
  const QString bin = TestPath(u"bin"_s);
  MakeFolders(bin);
  const QString log = TestPath(u"pushed.log"_s);
  // The push waits 0.3 seconds before it reads the file. A call that returned earlier would let
  // the next text replace the file first, and the log would show that text twice. A text with
  // "Сбой" in it is still logged, but the push ends with an error.
  ReplaceFile(bin + u"/adb", ("#!/bin/sh\n[ \"$1\" = push ] || exit 0\nsleep 0.3\ncat \"$2\" >> '" + log +
                              u"'\necho >> '" + log + u"'\ngrep -q Сбой \"$2\" && exit 1\nexit 0\n")
                                 .toUtf8());
  QFile(bin + u"/adb").setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  auto values = Serial(0);
  values[u"DeviceConnectionType"_s] = 2;
  SaveDevice(0, values);
  TillHost host({}, {.environment = {{u"PATH"_s, bin + u':' + qEnvironmentVariable("PATH")},
                                     {u"TEMP"_s, TestPath(u""_s)}}});
  host.New("Glintel.v1_2", "d");
  EXPECT_EQ(host.Call("d", "EnterStr", {20, "Цена"}), 0);
  EXPECT_EQ(host.Call("d", "EnterStr", {1, "Итог"}), 0);
  EXPECT_EQ(host.Call("d", "EnterStr", {1, "Сбой"}), -1) << "a push that failed is no success";
  // The log is read without waiting: by the time a call returns, its push has to be finished.
  EXPECT_EQ(QString::fromUtf8(ReadFile(log)), u"Цена"_s.leftJustified(50) + u"\n" +
                                                  u"Итог"_s.leftJustified(50) + u"\n" +
                                                  u"Сбой"_s.leftJustified(50) + u"\n");
}

TEST_F(Glintel, SettingsAndRunningStringsComeBackWithTheList) {
  VirtualDisplay display(kCom, VirtualDisplay::Model::kDatecs);
  SaveDevice(0, Serial(0, 1));
  {
    // With no display to be found, the window refuses to open, once the list is saved.
    TillHost first({}, {.environment = {{u"QT_QPA_PLATFORM"_s, u""_s}, {u"DISPLAY"_s, u""_s}}});
    first.New("Glintel.v1_2", "d");
    // Speed 2 and stop 10 count in steps of 10 ms, so they are stored as 20 and 100 ms. The -1
    // keeps the string running until the list is saved.
    EXPECT_EQ(first.Call("d", "FRunStr", {"Привет", 1, 2, -1, 10, 2}), 0);
    first.Set("d", "BaudRate", 9);
    first.Set("d", "ConvertSymbols", 7);
    first.Call("d", "AddDevice");
    // Adding a device made it the current one, so the selection goes back to the one with the
    // running string.
    first.Set("d", "CurrentDeviceIndex", 0);
    first.Set("d", "LockDevices", 5);
    // Saving is the settings window's; the list is saved whole.
    EXPECT_EQ(first.Send({{"on", "d"}, {"call", "ShowVisual"}})["hresult"], "0x8000FFFF");
  }
  const RegistryKey key = *ReadRegistry(RegistryRoot::kCurrentUser, kKey);
  const RegistryKey& device = *key.Find(u"Device0");
  EXPECT_EQ(device.Integer(u"RS1_RunStringFlag"), 1);
  EXPECT_EQ(device.Text(u"RS1_Content"), u"Привет");
  EXPECT_EQ(device.Integer(u"RS1_DelayLaunchString"), 100);
  EXPECT_EQ(device.Integer(u"RS1_DelayLaunchSymbol"), 20);
  EXPECT_EQ(device.Integer(u"RS2_RunStringFlag"), 0);
  // A slot that was not started is stored as a flag of 0 without any text.
  EXPECT_FALSE(device.Has(u"RS2_Content"));
  EXPECT_EQ(device.Integer(u"BaudRate"), 9);
  // The added device's key is numbered by the count plus one: one device was there, so it is
  // Device2 and Device1 stays unused.
  EXPECT_TRUE(key.Find(u"Device2"));
  Start();
  // The string is running again right after the load, without a call to start it.
  EXPECT_EQ(Get("RunStr1On"), 1);
  EXPECT_EQ(Get("ConvertSymbols"), 7);
  EXPECT_EQ(Get("DeviceCount"), 2);
  EXPECT_EQ(Get("StopSmb"), 15);
}

}  // namespace
}  // namespace tillon
