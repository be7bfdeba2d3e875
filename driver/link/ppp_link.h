// Connection type 7: a register on a serial line that carries PPP. The PPP end on this computer is
// the service "dialvex", outside the system, which relays a local TCP port on 127.0.0.1 to the
// register for each COM port of its settings file; the driver only reads that file to find the port
// of its COM number and talks its link protocol over TCP. The settings of the service, and those of
// the register proxy service "relavon", are read and written here for the settings pages.
#pragma once

#include <QString>
#include <vector>

#include "driver/link/connection_params.h"
#include "driver/link/printer_driver.h"
#include "platform/core/text.h"

namespace tillon {
class IniFile;
}

namespace tillon::driver {

inline constexpr char16_t kPPPServiceName[] = u"dialvex";
inline constexpr char16_t kProxyServiceName[] = u"relavon";

// One device of the PPP service's settings.
struct TPPPDevice {
  int32_t ComNumber = 0;
  int32_t TCPPort = 7777;     // the local port on 127.0.0.1
  int32_t TCPPortKKT = 7778;  // the register's port on the PPP link
  int32_t SocksPort = 1080;
  QString IP;     // this computer's address on the link
  QString IPKKT;  // the register's address on the link
  QString DNS = u"8.8.8.8"_s;

  // True, with the record filled, for a section "COM<number>" that holds all six device keys; a
  // value present but no number keeps its default.
  bool ReadFromSection(const IniFile& file, const QString& section);
  void SaveToSection(IniFile& file, const QString& section) const;
  // The service's JSON form of the entry, members in its order.
  QByteArray ToJsonString() const;
};

// The settings file of the PPP service. No two devices share a COM number or a TCP port, no address
// is used twice, and a device's two addresses differ: reading skips what would break that, adding
// refuses it.
class TPPPServiceSettings {
 public:
  bool FLog = false;
  QString FLogFile = u"dialvex.log"_s;
  bool FAddFirewallRule = true;
  std::vector<TPPPDevice> FDevices;

  // "dialvexcf.ini" in the folder of the service's program; empty when the service is not installed.
  static QString GetPPPServiceConfigFileName();

  // A missing file reads as no devices.
  void ReadFromFile(const QString& file_name);
  void SaveToFile(const QString& file_name) const;

  // The TCP port of the first device on that COM number, else -1.
  int32_t GetTCPPortByComNumber(int32_t com_number) const;
  bool HasCOMNumber(int32_t com_number) const;
  bool HasTCPPort(int32_t tcp_port) const;
  bool HasIP(const QString& ip) const;
  bool HasIPKKT(const QString& ip) const;

  // Raises the first conflict's text; the list changes only in memory.
  void AddSafe(int32_t com_number, int32_t tcp_port, int32_t tcp_port_kkt, int32_t socks_port,
               const QString& ip, const QString& ip_kkt, const QString& dns);
  // The first free TCP port from `start_tcp_port` and the first free pair of addresses 192.168.1.i
  // and .i+1.
  void AddAuto(int32_t com_number, int32_t start_tcp_port, int32_t tcp_port_kkt);

 private:
  bool Fits(const TPPPDevice& device) const;
};

// The register proxy service's settings file, section [settings].
struct TServerParamsRec {
  int32_t Port = 1080;
  bool Log = false;
  bool LogEx = false;
  QString LogFileName = u"Log.txt"_s;

  void Read(const QString& file_name);
  void Save(const QString& file_name) const;
};

// `params` must outlive the driver. Opening a closed port looks the TCP port up again, so a
// service restarted on another port is found at the next connection.
PrinterDriverPtr MakePPPDriver(TConnectionParams* params);

}  // namespace tillon::driver
