// What the device search works with apart from its window: the list of COM1 to COM32 held open
// with one line setting, whose receptions name their port, and the flags read off received data.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "devices/scanners/core/comm.h"

namespace tillon::scanners {

struct TParamsRec {
  int Parity = 0, BaudRate = 7, DataBits = 4;  // codes, as the devices hold them
};

class TPortList {
 public:
  inline static constexpr int kPorts = 32;

  TPortList();
  // Closes every port.
  ~TPortList();

  // Runs on a port's event thread with the port's number and what came, as ANSI text.
  std::function<void(int port, const QString& data)> OnData;

  // Each port that cannot be had is left out. The numbers of those that opened, in order.
  std::vector<int> OpenPorts();
  void ClosePorts();
  // Opens one port, or closes it; whether it is open now.
  bool SetPortOpened(int number, bool open);
  // On the open ports at once, and for the next opening.
  void SetParams(const TParamsRec& params);
  int Count() const { return kPorts; }

 private:
  static bool OpenPort(TComm& port);

  std::vector<std::unique_ptr<TComm>> ports_;
};

// Characters below 32 as "#" and two lower-case hexadecimal digits, the rest as they are.
QString PortDataText(QStringView text);

// The start and stop flags that data proposes: its leading and trailing runs of flag characters
// (codes 0 to 31 and "%", ";", "=", "?", "^"), each character as "#$" and two hex digits.
struct ProposedFlags {
  QString start, stop;
};
ProposedFlags InferFlags(QStringView data);

// A key time rounded up with a margin: ((46 below 35 ms, else t + 11) div 5) × 5.
int GetRealMax(int ms);

}  // namespace tillon::scanners
