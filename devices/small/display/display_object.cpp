/*
 * Maps numbered, named automation members onto calls on the shared device list and its current
 * device. A call arrives at a table row, whose handler ignores the object it is given; most
 * handlers then go through List() or Current(). Both clear the previous result first, so the code
 * that one member leaves can be read until the next member that takes this path. The two result
 * members go to the list directly, so reading a code does not erase it.
 */
#include "devices/small/display/display_object.h"

#include "devices/small/display/device_list.h"
#include "devices/small/display/settings_form.h"

namespace tillon::glintel {
namespace {

using Self = Tv1_2;

TLogDevList& List() {
  TLogDevList& list = TLogDevList::Get();
  // A handler that must leave the last code readable has to call TLogDevList::Get() itself, as
  // ResultCode does; through List() it would wipe the value it is about to return.
  list.ClearResult();
  return list;
}

// Looks the device up anew for each call, since a change of index or list, even through another
// object, may have come in between. Do not keep the reference from one member call to the next.
TCustomerDisplay& Current() { return List().Current(); }

// A member that sends, and returns the code that the device leaves.
template <auto kOperation>
int Run(Self&) {
  // The operation is a template argument, so each row gets a plain function of its own:
  // Run<kClearDispl> sends kClearDispl and hands the code from Command back as the method's return
  // value.
  return Current().Command(kOperation);
}

// The setter's int is dropped because a property write returns no value; the caller learns of a
// failure through ResultCode.
template <int (TCustomerDisplay::*kSetter)(int)>
void Put(Self&, int value) {
  (Current().*kSetter)(value);
}

template <int (TCustomerDisplay::*kGetter)() const>
int Get(Self&) {
  return (Current().*kGetter)();
}

int Zero(Self&) {
  // Called for its effects alone: the read clears the last result and fails on a bad current index
  // as other reads do, although the value is a constant 0.
  Current();
  return 0;
}

// Neither this nor Ignore touches the list, so the last ResultCode survives them.
// CurrentDeviceName is also written through Ignore: the write succeeds and changes nothing.
QString Empty(Self&) { return {}; }
void Ignore(Self&, const QString&) {}

// Serves both FRunStr and StartRunString, so a change here reaches both members. The five ints
// after the text share one type, and a swapped pair would still compile.
int RunString(Self&, const QString& text, int slot, int speed, int circles, int stop, int spaces) {
  return Current().StartRunString(text, slot, speed, circles, stop, spaces);
}

int StopString(Self&, int slot) { return Current().StopRunString(slot); }

void ShowVisual(Self&) {
  TLogDevList& list = List();
  list.Save();
  try {
    ShowDisplaySettings(list);
  } catch (...) {
    // The reload is repeated here because the rethrow skips the one below; whichever way the
    // dialog ends, the list is loaded again.
    list.Load();
    throw;
  }
  list.Load();
}

}  // namespace

// Uses Get() and not List(), so that creating a further object does not clear a result which
// another one has yet to read.
Tv1_2::Tv1_2() { TLogDevList::Get(); }

// The table is a function static: it is built once, on the first call, even when several threads
// arrive together, and the returned reference stays valid between calls.
const MemberTable<Tv1_2>& Tv1_2::Members() {
  using Row = Member<Tv1_2>;
  using D = TCustomerDisplay;
  using enum Operation;
  // Rows are not in numeric order (11 follows 38, 23 follows 40), so search the whole table before
  // giving out a number. CurrentDeviceIndex uses List() and not Current(), which lets a caller set
  // a valid index again after a bad one. LockDevices stores 1 for 5, and 0 for 0 or below.
  // HidSendLen looks at the low byte alone: 257 gives true, 256 false.
  static const MemberTable<Tv1_2> table{
      Row::Property(1, u"BaudRate", {}, &Get<&D::BaudRate>, &Put<&D::SetBaudRate>),
      Row::Property(2, u"BlincInterval", {}, &Zero, &Put<&D::BlincInterval>),
      Row::Property(3, u"Brightness", {}, &Zero, &Put<&D::Brightness>),
      Row::Property(4, u"Cursor", {}, &Zero, &Put<&D::Cursor>),
      Row::Property(5, u"DataBits", {}, &Get<&D::DataBits>, &Put<&D::SetDataBits>),
      Row::Property(6, u"Parity", {}, &Get<&D::Parity>, &Put<&D::SetParity>),
      Row::Property(7, u"PortNumber", {}, &Get<&D::PortNumber>, &Put<&D::SetPortNumber>),
      Row::Property(8, u"StopBits", {}, &Get<&D::StopBits>, &Put<&D::SetStopBits>),
      Row::Method(
          9, u"EnterStr", {},
          [](Self&, int position, const QString& text) { return Current().EnterStr(position, text); }),
      Row::Method(10, u"ClearDispl", {}, &Run<kClearDispl>),
      Row::Property(
          12, u"Enable", {}, [](Self&) { return Current().Enabled() ? 1 : 0; },
          [](Self&, int value) { Current().SetEnabled(value); }),
      Row::ReadOnly(13, u"ResultCode", {}, [](Self&) { return TLogDevList::Get().ResultCode(); }),
      Row::ReadOnly(15, u"ResultCodeDescriptor", {},
                    [](Self&) { return ResultText(TLogDevList::Get().ResultCode()); }),
      Row::Method(16, u"CursorDownUp", {}, &Run<kCursorDownUp>),
      Row::Method(17, u"CursorLeft", {}, &Run<kCursorLeft>),
      Row::Method(18, u"CursorRight", {}, &Run<kCursorRight>),
      Row::Method(19, u"CursorInBeg", {}, &Run<kCursorInBeg>),
      Row::Method(20, u"CursorInEndStr", {}, &Run<kCursorInEndStr>),
      Row::Method(21, u"CursorInEndText", {}, &Run<kCursorInEndText>),
      Row::Method(24, u"SetGetAnnun", {}, [](Self&, int a, int b) { return Current().SetGetAnnun(a, b); }),
      Row::Method(25, u"ClearAllAnnun", {}, [](Self&) { return Current().ClearAllAnnun(); }),
      Row::Method(26, u"InitialDispl", {}, &Run<kInitialDispl>),
      Row::Method(27, u"OverwriteMode", {}, &Run<kOverwriteMode>),
      Row::Method(28, u"CursorGoTo", {}, [](Self&, int position) { return Current().CursorGoTo(position); }),
      Row::Method(29, u"FRunStr", {}, &RunString),
      Row::Method(30, u"FStopStr", {}, &StopString),
      Row::Method(32, u"SelfTest", {}, &Run<kSelfTest>),
      Row::ReadOnly(34, u"RunStr1On", {},
                    [](Self&) { return Current().RunningStrings().IsActive(1) ? 1 : 0; }),
      Row::ReadOnly(35, u"RunStr2On", {},
                    [](Self&) { return Current().RunningStrings().IsActive(2) ? 1 : 0; }),
      Row::Method(36, u"Test", {}, [](Self&) { return Current().Test(); }),
      Row::Method(37, u"ShowVisual", {}, &ShowVisual),
      Row::Property(38, u"DisplType", {}, &Get<&D::DisplType>, &Put<&D::SetDisplType>),
      Row::Method(11, u"ClearCursorLine", {}, &Run<kClearCursorLine>),
      Row::Method(14, u"VFDRunStr", {}, [](Self&, const QString& text) { return Current().VFDRunStr(text); }),
      Row::ReadOnly(39, u"Version", {}, [](Self&) { return u"2.1"_s; }),
      Row::Method(31, u"CursorUp", {}, &Run<kCursorUp>),
      Row::Method(33, u"CursorDown", {}, &Run<kCursorDown>),
      Row::Method(40, u"SendLine", {}, [](Self&, const QString& text) { return Current().SendLine(text); }),
      Row::Property(
          23, u"StopSmb", {}, [](Self&) { return Current().RunningStrings().StopSmb(); },
          [](Self&, int ticks) {
            TCustomerDisplay& display = Current();
            // A negative pause leaves the old one in force and shows only as kBadValue (-2) in
            // ResultCode; 0 is accepted.
            if (ticks < 0) {
              display.SetResultCode(kBadValue);
            } else {
              // One unit is 10 ms: the worker multiplies by 10, so 5 makes it sleep 50 ms before
              // each round.
              display.RunningStrings().SetStopSmb(ticks);
              display.SetResultCode(kOk);
            }
          }),
      Row::Property(
          22, u"Prior", {}, [](Self&) { return Current().RunningStrings().Prior(); },
          [](Self&, int value) { Current().RunningStrings().SetPrior(value); }),
      Row::Method(41, u"AddDevice", {}, [](Self&) { return List().AddDevice(); }),
      Row::Method(42, u"DeleteDevice", {}, [](Self&) { return List().DeleteDevice(); }),
      Row::ReadOnly(43, u"DeviceCount", {}, [](Self&) { return List().Count(); }),
      Row::Property(
          44, u"CurrentDeviceName", {}, [](Self&) { return Current().Name; }, &Ignore),
      Row::Property(
          45, u"CurrentDeviceNumber", {}, [](Self&) { return Current().Number; },
          [](Self&, int number) { List().SelectNumber(number); }),
      Row::Property(
          46, u"CurrentDeviceIndex", {}, [](Self&) { return List().CurrentDeviceIndex; },
          [](Self&, int index) { List().CurrentDeviceIndex = index; }),
      Row::Property(
          47, u"LockDevices", {}, [](Self&) { return List().LockDevices; },
          [](Self&, int value) { List().LockDevices = value > 0 ? 1 : 0; }),
      Row::Property(
          48, u"XSize", {}, [](Self&) { return Current().XSize; },
          [](Self&, int value) { Current().XSize = value; }),
      Row::Property(
          49, u"YSize", {}, [](Self&) { return Current().YSize; },
          [](Self&, int value) { Current().YSize = value; }),
      Row::Method(50, u"GetRunStrState", {}, [](Self&, int slot) { return Current().RunStringState(slot); }),
      Row::Method(51, u"KTChangeProtocol", {}, [](Self&, int n) { return Current().KTChangeProtocol(n); }),
      Row::Method(52, u"KTSetScreenSizeMode", {},
                  [](Self&, int n) { return Current().KTSetScreenSizeMode(n); }),
      Row::Method(55, u"KTSetCodeSymbolInDispl", {},
                  [](Self&, int n) { return Current().KTSetCodeSymbolInDispl(n); }),
      Row::Property(53, u"ConvertSymbols", {}, &Get<&D::ConvertSymbols>, &Put<&D::SetConvertSymbols>),
      Row::Method(54, u"KTSetBaudRate", {}, [](Self&, int position) { Current().SetBaudRate(position); }),
      Row::Property(
          56, u"IsAnswer", {}, [](Self&) { return Current().IsAnswer; },
          [](Self&, int value) { Current().IsAnswer = value; }),
      Row::Method(57, u"SelfRunString", {},
                  [](Self&, const QString& text) { return Current().VFDRunStr(text); }),
      Row::Method(58, u"StartRunString", {}, &RunString),
      Row::Method(59, u"StopRunString", {}, &StopString),
      Row::Method(60, u"CursorInStartText", {}, &Run<kCursorInStartText>),
      Row::Method(61, u"SetCodeTable", {}, [](Self&, int) { return Current().SetCodeTable(); }),
      Row::Property(
          201, u"HIDDevName", {}, [](Self&) { return Current().HIDName(); },
          [](Self&, const QString& name) { Current().SetHIDName(name); }),
      Row::Property(
          202, u"DeviceConnectionType", {},
          [](Self&) { return static_cast<int>(Current().DeviceConnectionType()); },
          [](Self&, int type) { Current().SetDeviceConnectionType(type); }),
      Row::Property(
          203, u"HidSendLen", {}, [](Self&) { return Current().HIDSendLen ? 1 : 0; },
          [](Self&, int value) { Current().HIDSendLen = (value & 0xff) != 0; }),
      Row::Property(204, u"AndroidConnectCmd", {}, &Empty, &Ignore),
      Row::Property(205, u"AndroidSendStrCmd", {}, &Empty, &Ignore),
      Row::Property(
          206, u"AndroidCleanCmd", {}, [](Self&) { return Current().AndroidCleanCmd; },
          [](Self&, const QString& text) { Current().AndroidCleanCmd = text; }),
      Row::Method(207, u"InitLCD", {}, [](Self&, std::optional<int>&) {}),
      Row::Method(208, u"EnableAutoInitLCD", {}, [](Self&, int, std::optional<int>&) {}),
  };
  return table;
}

}  // namespace tillon::glintel
