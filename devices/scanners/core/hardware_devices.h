// The present COM ports with the hardware ids of the devices behind them, read afresh for each use.
#pragma once

#include <QString>
#include <vector>

namespace tillon::scanners {

struct THardwareRecord {
  int Port = 0;
  QString HardwareId;
};

class THardwareDevices {
 public:
  static THardwareDevices Load();

  int Count() const { return static_cast<int>(records_.size()); }
  // 0 when no present port has the id, which is found whatever its letter case.
  int FindPortForHardwareId(const QString& hardware_id) const;
  // Empty when the port is absent or has none.
  QString FindHardwareIdForPort(int port) const;

 private:
  std::vector<THardwareRecord> records_;
};

}  // namespace tillon::scanners
