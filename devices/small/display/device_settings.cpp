#include "devices/small/display/device_settings.h"

#include "platform/core/code_page.h"

namespace tillon::glintel {
namespace {

QString SlotValue(int slot, QStringView name) { return u"RS"_s + QString::number(slot) + u'_' + name; }

}  // namespace

void LoadDisplaySettings(TCustomerDisplay& display, const RegistryKey& key) {
  const auto number = [&](QStringView name, auto setter) {
    if (const std::optional<int32_t> value = key.Integer(name)) setter(*value);
  };
  number(u"ComPort", [&](int value) { display.SetPortNumber(value); });
  number(u"BaudRate", [&](int value) { display.SetBaudRate(value); });
  number(u"DataBits", [&](int value) { display.SetDataBits(value); });
  number(u"Parity", [&](int value) { display.SetParity(value); });
  number(u"StopBits", [&](int value) { display.SetStopBits(value); });
  number(u"Number", [&](int value) { display.Number = value; });
  display.Name = key.Text(u"Name").value_or(display.Name);
  number(u"DisplType", [&](int value) { display.SetDisplType(value); });
  display.SetHIDName(key.Text(u"HIDName").value_or(display.HIDName()));
  number(u"DeviceConnectionType", [&](int value) { display.InitConnectionType(value); });
  display.XSize = key.Integer(u"XMax").value_or(20);
  display.YSize = key.Integer(u"YMax").value_or(20);
  number(u"SymConv", [&](int value) { display.SetConvertSymbols(value); });
  number(u"IsAnswer", [&](int value) { display.IsAnswer = value; });
  number(u"SendDefSymTable", [&](int value) { display.SendDefSymTable = value; });
  if (const std::optional<QString> plain = key.Text(u"StartCommandStr")) {
    display.StartCommandStrBin = EncodeCommandText(ToAnsi(*plain));
  }
  display.StartCommandStrBin = key.Text(u"StartCommandStrBin").value_or(display.StartCommandStrBin);
  display.KT_Set = key.Bool(u"KT_Set").value_or(display.KT_Set);
  display.KT_SetScreenSize = key.Bool(u"KT_SetScreenSize").value_or(display.KT_SetScreenSize);
  display.KT_SetProtocol = key.Bool(u"KT_SetProtocol").value_or(display.KT_SetProtocol);
  display.HIDSendLen = key.Bool(u"HIDSendLen").value_or(true);
  display.AndroidCleanCmd = key.Text(u"AndroidCleanCmd").value_or(u"_|_"_s);
  display.AndroidIP = key.Text(u"AndroidIP").value_or(QString());
  display.AndroidTypeConnectIp = key.Bool(u"AndroidTypeConnectIp").value_or(false);
  // The worker starts at its own tick of 15 whatever was saved; see the list's loading.
  display.RunningStrings().SetStopSmb(key.Integer(u"RS_StopSmb").value_or(0));
  display.SetEnabled(key.Bool(u"Enabled").value_or(false) ? 1 : 0);
}

void SaveDisplaySettings(TCustomerDisplay& display, RegistryKey& key) {
  key.SetInteger(u"ComPort", display.PortNumber());
  key.SetInteger(u"BaudRate", display.BaudRate());
  key.SetInteger(u"DataBits", display.DataBits());
  key.SetInteger(u"Parity", display.Parity());
  key.SetInteger(u"StopBits", display.StopBits());
  key.SetInteger(u"Number", display.Number);
  key.SetText(u"Name", display.Name);
  key.SetInteger(u"DisplType", display.DisplType());
  key.SetText(u"HIDName", display.HIDName());
  key.SetInteger(u"DeviceConnectionType", static_cast<int>(display.DeviceConnectionType()));
  key.SetInteger(u"Enabled", display.Enabled() ? 1 : 0);
  key.SetInteger(u"XMax", display.XSize);
  key.SetInteger(u"YMax", display.YSize);
  key.SetInteger(u"SymConv", display.ConvertSymbols());
  key.SetInteger(u"IsAnswer", display.IsAnswer);
  key.SetInteger(u"SendDefSymTable", display.SendDefSymTable);
  key.SetText(u"StartCommandStrBin", display.StartCommandStrBin);
  key.SetBool(u"KT_Set", display.KT_Set);
  key.SetBool(u"KT_SetScreenSize", display.KT_SetScreenSize);
  key.SetBool(u"KT_SetProtocol", display.KT_SetProtocol);
  key.SetBool(u"HIDSendLen", display.HIDSendLen);
  key.SetText(u"AndroidIP", display.AndroidIP);
  key.SetInteger(u"AndroidTypeConnectIp", display.AndroidTypeConnectIp ? 1 : 0);
  key.SetText(u"AndroidCleanCmd", display.AndroidCleanCmd);
  key.SetInteger(u"RS_StopSmb", display.RunningStrings().StopSmb());
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const RunningSlot running = display.RunningStrings().Slot(slot);
    key.SetBool(SlotValue(slot, u"RunStringFlag"), running.active);
    if (!running.active) continue;
    key.SetText(SlotValue(slot, u"Content"), running.content);
    key.SetInteger(SlotValue(slot, u"CircleCount"), running.circles);
    key.SetInteger(SlotValue(slot, u"SpacesCount"), running.spaces);
    key.SetInteger(SlotValue(slot, u"DelayLaunchString"), static_cast<int>(running.stop_interval.count()));
    key.SetInteger(SlotValue(slot, u"DelayLaunchSymbol"), static_cast<int>(running.step_interval.count()));
  }
}

}  // namespace tillon::glintel
