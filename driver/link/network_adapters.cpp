#include "driver/link/network_adapters.h"

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/network_adapters.h"

namespace tillon::driver {

int TAdapters::FindNdisIndex() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (FList[static_cast<size_t>(i)].FName.contains(u"NDIS"_s)) return i;
  }
  return -1;
}

void ReadAdaptersInfo(TAdapters& adapters) {
  adapters.Clear();
  for (const NetworkAdapter& found : NetworkAdapters()) {
    if (found.hardware.isEmpty()) continue;
    TAdapter& adapter = adapters.Add();
    adapter.FName = found.description.left(132);
    adapter.fIp = found.address.left(16);
    adapter.FMask = found.mask.left(16);
  }
  if (adapters.GetCount() == 0) throw Error(u"No network adapter on the local computer."_s);
}

QString GetNDISIP() {
  TAdapters adapters;
  ReadAdaptersInfo(adapters);
  const int index = adapters.FindNdisIndex();
  return index < 0 ? QString() : adapters.GetItem(index).fIp;
}

uint32_t StrToIPv4(const QString& text) {
  const QString s = text + u'.';
  uint32_t address = 0;
  qsizetype from = 0;
  for (int part = 0; part < 4; ++part) {
    const qsizetype dot = s.indexOf(u'.', from);
    if (dot < 0) throw Error(u"Invalid IP address value "_s + text);
    bool ok = false;
    const int value = s.mid(from, dot - from).toInt(&ok);
    address = (address << 8) | (ok && value >= 0 && value <= 255 ? static_cast<uint32_t>(value) : 0u);
    from = dot + 1;
  }
  return address;
}

}  // namespace tillon::driver
