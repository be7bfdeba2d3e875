// The computer's network adapters for the service settings pages: a register connected by USB can
// appear as an adapter of the Remote NDIS kind, and the pages show this computer's address on it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tillon::driver {

struct TAdapter {
  QString FName;  // the adapter's description
  QString fIp;    // its first IPv4 address
  QString FMask;
};

class TAdapters {
 public:
  int GetCount() const { return static_cast<int>(FList.size()); }
  const TAdapter& GetItem(int index) const { return FList.at(static_cast<size_t>(index)); }
  TAdapter& Add() { return FList.emplace_back(); }
  void Clear() { FList.clear(); }
  // The first adapter whose description contains "NDIS", exactly so; -1 when none.
  int FindNdisIndex() const;

 private:
  std::vector<TAdapter> FList;
};

// The adapters that have a hardware address. Raises "No network adapter on the local computer."
// when there is none.
void ReadAdaptersInfo(TAdapters& adapters);
// This computer's address on the first NDIS adapter; empty when there is none.
QString GetNDISIP();
// The most significant byte holds the first part; a part that is no number from 0 to 255 is 0.
// Raises "Invalid IP address value " and the text for fewer than four parts.
uint32_t StrToIPv4(const QString& text);

}  // namespace tillon::driver
