#include "driver/link/ppp_link.h"

#include <nlohmann/json.hpp>

#include "driver/link/link_log.h"
#include "driver/link/printer_protocol.h"
#include "driver/link/tcp_socket_port.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/services.h"
#include "platform/storage/files.h"
#include "platform/storage/ini_file.h"

namespace tillon::driver {
namespace {

constexpr char16_t kSettings[] = u"settings";
constexpr char16_t kDeviceKeys[][11] = {u"TCPPort", u"TCPPortKKT", u"SocksPort", u"IP", u"IPKKT", u"DNS"};

}  // namespace

bool TPPPDevice::ReadFromSection(const IniFile& file, const QString& section) {
  try {
    if (!section.contains(u"COM"_s)) return false;
    bool ok = false;
    const int32_t number = section.mid(3).toInt(&ok);
    if (!ok) return false;
    for (const char16_t* key : kDeviceKeys) {
      if (!file.Has(section, key)) return false;
    }
    TPPPDevice device;
    device.ComNumber = number;
    device.TCPPort = file.StrictInteger(section, u"TCPPort", 7777);
    device.TCPPortKKT = file.StrictInteger(section, u"TCPPortKKT", 7778);
    device.SocksPort = file.StrictInteger(section, u"SocksPort", 1080);
    device.IP = file.Text(section, u"IP");
    device.IPKKT = file.Text(section, u"IPKKT");
    device.DNS = file.Text(section, u"DNS", u"8.8.8.8");
    *this = device;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TPPPDevice::SaveToSection(IniFile& file, const QString& section) const {
  file.SetInteger(section, u"TCPPort", TCPPort);
  file.SetInteger(section, u"TCPPortKKT", TCPPortKKT);
  file.SetInteger(section, u"SocksPort", SocksPort);
  file.SetText(section, u"IP", IP);
  file.SetText(section, u"IPKKT", IPKKT);
  file.SetText(section, u"DNS", DNS);
}

QByteArray TPPPDevice::ToJsonString() const {
  const nlohmann::ordered_json json = {
      {"handle_signals", false},
      {"resender",
       {{"host", "localhost"}, {"port", TCPPort}, {"remote_port", TCPPortKKT}, {"socks_port", SocksPort}}},
      {"transport", {{"type", "serial"}, {"path", "COM" + std::to_string(ComNumber)}}},
      {"ppp",
       {{"our_ip", IPKKT.toStdString()}, {"peer_ip", IP.toStdString()}, {"peer_dns", DNS.toStdString()}}},
  };
  return QByteArray::fromStdString(json.dump());
}

QString TPPPServiceSettings::GetPPPServiceConfigFileName() {
  const QString program = GetServiceExecutablePath(QString::fromUtf16(kPPPServiceName));
  if (program.isEmpty()) return {};
  QString folder = program.left(std::max(program.lastIndexOf(u'/'), program.lastIndexOf(u'\\')) + 1);
  return folder + u"dialvexcf.ini";
}

bool TPPPServiceSettings::Fits(const TPPPDevice& device) const {
  const auto used = [&](const QString& ip) { return HasIP(ip) || HasIPKKT(ip); };
  return !HasCOMNumber(device.ComNumber) && !HasTCPPort(device.TCPPort) && !used(device.IP) &&
         !used(device.IPKKT) && device.IP != device.IPKKT;
}

void TPPPServiceSettings::ReadFromFile(const QString& file_name) {
  FDevices.clear();
  const IniFile file(file_name);
  FLog = file.Bool(kSettings, u"Log", false);
  FLogFile = file.Text(kSettings, u"LogFile", u"dialvex.log");
  FAddFirewallRule = file.Bool(kSettings, u"AddFirewallRule", true);
  for (const QString& section : file.SectionNames()) {
    TPPPDevice device;
    if (device.ReadFromSection(file, section) && Fits(device)) FDevices.push_back(device);
  }
}

void TPPPServiceSettings::SaveToFile(const QString& file_name) const {
  IniFile file;
  file.SetBool(kSettings, u"Log", FLog);
  file.SetText(kSettings, u"LogFile", FLogFile);
  file.SetBool(kSettings, u"AddFirewallRule", FAddFirewallRule);
  for (const TPPPDevice& device : FDevices)
    device.SaveToSection(file, u"COM" + QString::number(device.ComNumber));
  file.SaveAs(file_name);
}

int32_t TPPPServiceSettings::GetTCPPortByComNumber(int32_t com_number) const {
  for (const TPPPDevice& device : FDevices) {
    if (device.ComNumber == com_number) return device.TCPPort;
  }
  return -1;
}

bool TPPPServiceSettings::HasCOMNumber(int32_t com_number) const {
  return std::any_of(FDevices.begin(), FDevices.end(),
                     [&](const auto& d) { return d.ComNumber == com_number; });
}
bool TPPPServiceSettings::HasTCPPort(int32_t tcp_port) const {
  return std::any_of(FDevices.begin(), FDevices.end(), [&](const auto& d) { return d.TCPPort == tcp_port; });
}
bool TPPPServiceSettings::HasIP(const QString& ip) const {
  return std::any_of(FDevices.begin(), FDevices.end(), [&](const auto& d) { return d.IP == ip; });
}
bool TPPPServiceSettings::HasIPKKT(const QString& ip) const {
  return std::any_of(FDevices.begin(), FDevices.end(), [&](const auto& d) { return d.IPKKT == ip; });
}

void TPPPServiceSettings::AddSafe(int32_t com_number, int32_t tcp_port, int32_t tcp_port_kkt,
                                  int32_t socks_port, const QString& ip, const QString& ip_kkt,
                                  const QString& dns) {
  if (HasCOMNumber(com_number)) throw Error(u"Устройство с таким номером COM порта уже добавлено"_s);
  if (HasTCPPort(tcp_port)) throw Error(u"Устройство с таким номером TCP порта уже добавлено"_s);
  if (HasIPKKT(ip) || HasIP(ip)) throw Error(u"Устройство с таким адресом IP уже добавлено"_s);
  if (HasIPKKT(ip_kkt) || HasIP(ip_kkt)) throw Error(u"Устройство с таким адресом IP KKT уже добавлено"_s);
  if (ip == ip_kkt) throw Error(u"Адреса IP и KKT IP не должны совпадать"_s);
  FDevices.push_back({com_number, tcp_port, tcp_port_kkt, socks_port, ip, ip_kkt, dns});
}

void TPPPServiceSettings::AddAuto(int32_t com_number, int32_t start_tcp_port, int32_t tcp_port_kkt) {
  int32_t port = start_tcp_port;
  while (port < 65535 && HasTCPPort(port)) ++port;
  QString ip, ip_kkt;
  const auto used = [&](const QString& address) { return HasIP(address) || HasIPKKT(address); };
  for (int i = 1; i <= 254; ++i) {
    const QString a = u"192.168.1."_s + QString::number(i), b = u"192.168.1."_s + QString::number(i + 1);
    if (!used(a) && !used(b)) {
      ip = a, ip_kkt = b;
      break;
    }
  }
  AddSafe(com_number, port, tcp_port_kkt, 1080, ip, ip_kkt, u"8.8.8.8"_s);
}

void TServerParamsRec::Read(const QString& file_name) {
  const IniFile file(file_name);
  Port = file.StrictInteger(kSettings, u"ServerPort", 1080);
  Log = file.Bool(kSettings, u"Log", false);
  LogEx = file.Bool(kSettings, u"LogEx", false);
  LogFileName = file.Text(kSettings, u"LogFile", u"Log.txt");
}

void TServerParamsRec::Save(const QString& file_name) const {
  IniFile file(file_name);
  file.RemoveSection(kSettings);
  file.SetInteger(kSettings, u"ServerPort", Port);
  file.SetBool(kSettings, u"Log", Log);
  file.SetBool(kSettings, u"LogEx", LogEx);
  file.SetText(kSettings, u"LogFile", LogFileName);
  file.Save();
}

namespace {

// The socket port, pointed at the service's local port of the COM number at each open. It works on
// a private copy of the connection settings, renewed at each open, so that the user's TCP host and
// port stay as they were set and are saved as such.
class TPPPPort final : public ISerialPort {
 public:
  explicit TPPPPort(TConnectionParams* params) : FParams(params) {
    Renew();
    FPort = std::make_unique<TTCPSocketPort>(&FOwnParams);
    FPort->FComputerName = u"127.0.0.1"_s;
    FPort->FTCPPort = 0;
  }

  void Open() override {
    if (!FPort->GetOpened()) {
      Renew();
      FPort->FTCPPort = static_cast<uint32_t>(GetTCPPort());
    }
    FPort->Open();
  }
  void Close() override { FPort->Close(); }
  void Purge() override { FPort->Purge(); }
  void Write(const QByteArray& data) override { FPort->Write(data); }
  void SetCmdTimeout(uint32_t value) override { FPort->SetCmdTimeout(value); }
  bool GetOpened() override { return FPort->GetOpened(); }
  QByteArray Read(uint32_t count) override { return FPort->Read(count); }
  QByteArray ReadEx(uint32_t count, int32_t timeout) override { return FPort->ReadEx(count, timeout); }
  bool ReadChar(uint8_t& c) override { return FPort->ReadChar(c); }
  bool ReadChar2(uint8_t& c) override { return FPort->ReadChar2(c); }

 private:
  int32_t GetTCPPort() const {
    const QString service = QString::fromUtf16(kPPPServiceName);
    if (!ServiceInstalled(service)) throw Error(u"Служба dialvex не установлена"_s);
    if (!ServiceRunning(service)) throw Error(u"Служба dialvex не запущена"_s);
    TPPPServiceSettings settings;
    settings.ReadFromFile(TPPPServiceSettings::GetPPPServiceConfigFileName());
    const int32_t port = settings.GetTCPPortByComNumber(FParams->ComNumber);
    // A number beyond the TCP range names no port: it would be cut down to another one.
    if (port > 0 && port <= 65535) return port;
    throw Error(u"Порт COM"_s + QString::number(FParams->ComNumber) + u"отсутствует в конфигурации dialvex");
  }

  void Renew() {
    FOwnParams = *FParams;
    FOwnParams.UseTCP = true;
    FOwnParams.UseIPAddress = true;
    FOwnParams.IPAddress = u"127.0.0.1"_s;
    FOwnParams.ComputerName = u"127.0.0.1"_s;
    FOwnParams.TCPPort = 0;
    FOwnParams.TCPConnectionTimeout = 2000;
  }

  TConnectionParams* FParams;
  TConnectionParams FOwnParams;
  std::unique_ptr<TTCPSocketPort> FPort;
};

class TPPPDriver final : public IPrinterDriver {
 public:
  explicit TPPPDriver(TConnectionParams* params) : FParams(params) {
    auto port = std::make_shared<TPPPPort>(params);
    FPort = port.get();
    FProtocol = ProtocolFactoryClassByType(params->ProtocolType)(std::move(port), params);
  }

  void Send(TCommandRec& command) override { FProtocol->Send(command); }
  void OpenPort() override {
    FLogger.Debug([&] {
      return u"TPPPDriver.OpenPort COM"_s + QString::number(FParams->ComNumber) + u" timeout: " +
             QString::number(FParams->Timeout);
    });
    FPort->Open();
  }
  void ClosePort() override { FPort->Close(); }
  void Sync() override { FProtocol->Sync(); }
  bool GetPortOpened() override { return FPort->GetOpened(); }
  bool GetPortLocked() override { return false; }
  bool IsCommandBuffered() override { return false; }
  QString ServerVersion() override { return {}; }
  QString GetPortName() override { return {}; }
  QString GetPortNames() override { return {}; }
  void Connect() override {}
  void Disconnect() override {}
  void OpenCheck(int, int) override {}
  void CloseCheck(int) override {}
  void LockPort() override {}
  void UnlockPort() override {}
  void AdminUnlockPorts() override {}
  void AdminUnlockPort(int) override {}

 private:
  TConnectionParams* FParams;
  LinkLogger FLogger{u"TPPPDriver"_s};
  TPPPPort* FPort;  // owned by the protocol
  PrinterProtocolPtr FProtocol;
};

}  // namespace

PrinterDriverPtr MakePPPDriver(TConnectionParams* params) { return std::make_unique<TPPPDriver>(params); }

}  // namespace tillon::driver
