#include "devices/scanners/core/tcp_scanner.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "devices/scanners/core/kinds.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/io/tcp.h"

namespace tillon::scanners {
namespace {

constexpr char kStx = 2, kEtx = 3, kEot = 4;
constexpr Milliseconds kAnswerTime = 1000ms;

uint16_t Word(QByteArrayView bytes, qsizetype at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

void AppendWord(QByteArray& bytes, uint16_t value) {
  bytes += static_cast<char>(value >> 8);
  bytes += static_cast<char>(value & 0xff);
}

uint16_t PortSetting(const char* name, uint16_t fallback) {
  bool ok = false;
  const uint value = qEnvironmentVariable(name).toUInt(&ok);
  return ok && value > 0 && value < 65536 ? static_cast<uint16_t>(value) : fallback;
}

class TTCPIPKorvel600;

// One terminal's link: a client connection only while a command is exchanged.
struct TKorvelDeviceManager {
  TTCPIPKorvel600* Device;
  bool DeviceOpened = false;
  QString Address;  // the terminal's, as it was when opened
  // The last barcode delivered, by its packet's number and data: the terminal sends a packet again,
  // on the same connection or a new one, when its answer did not come, and that one is answered
  // again but not delivered twice.
  std::optional<std::pair<uint16_t, QString>> Delivered;
};

// The process's one server and its terminals. The server runs while a terminal is open.
class TKorvelDeviceListManager {
 public:
  static TKorvelDeviceListManager& Get() {
    static TKorvelDeviceListManager manager;
    return manager;
  }

  void AddDevice(TTCPIPKorvel600& device) {
    const std::lock_guard guard(mutex_);
    managers_.push_back(std::make_unique<TKorvelDeviceManager>(&device));
  }

  void DeleteDevice(TTCPIPKorvel600& device);
  void OpenDevice(TTCPIPKorvel600& device);
  void CloseDevice(TTCPIPKorvel600& device);
  bool DeviceOpened(const TTCPIPKorvel600& device) {
    const std::lock_guard guard(mutex_);
    TKorvelDeviceManager* manager = Find(device);
    return manager && manager->DeviceOpened;
  }
  void TestConnection(TTCPIPKorvel600& device);

 private:
  TKorvelDeviceManager* Find(const TTCPIPKorvel600& device) {
    for (const auto& manager : managers_) {
      if (manager->Device == &device) return manager.get();
    }
    return nullptr;
  }
  void CheckServerActive();
  void Serve(std::stop_token stop);
  void Talk(TcpSocket& client, std::stop_token stop);
  void ProcessClientData(TcpSocket& client, const QByteArray& text, const QString& address);

  std::recursive_mutex mutex_;  // the managers
  std::vector<std::unique_ptr<TKorvelDeviceManager>> managers_;
  std::mutex server_mutex_;  // the server's life
  std::unique_ptr<TcpListener> listener_;
  std::jthread server_;
};

class TTCPIPKorvel600 final : public TSerialDevice {
 public:
  TTCPIPKorvel600() { TKorvelDeviceListManager::Get().AddDevice(*this); }
  ~TTCPIPKorvel600() override {
    try {
      if (DeviceEnabled()) CloseDevice();
    } catch (const std::exception&) {
    }
    TKorvelDeviceListManager::Get().DeleteDevice(*this);
  }

  TModel Model() const override { return TModel::mTCPIPKorvel600; }
  void OpenDevice() override { TKorvelDeviceListManager::Get().OpenDevice(*this); }
  void CloseDevice() override { TKorvelDeviceListManager::Get().CloseDevice(*this); }
  bool DeviceOpened() const override { return TKorvelDeviceListManager::Get().DeviceOpened(*this); }
  void TestConnection() override { TKorvelDeviceListManager::Get().TestConnection(*this); }
};

std::unique_ptr<TcpSocket> ConnectDevice(const QString& address) {
  try {
    return std::make_unique<TcpSocket>(address, KorvelTerminalPort(), Deadline::After(kAnswerTime));
  } catch (const std::exception&) {
    RaiseDriverError(kErrorDeviceNotFound);
  }
}

// One request and its answer.
void Exchange(TcpSocket& client, uint16_t command) {
  TKorvelPacket request;
  request.MakePaket(NextKorvelPacketNumber(), command, 0, {});
  const Deadline deadline = Deadline::After(kAnswerTime);
  QByteArray received;
  TKorvelPacket answer;
  bool answered = false;
  try {
    client.Write(request.PacketStr, deadline);
    while (!answered && !deadline.Passed()) {
      received += client.ReadSome(256, deadline);
      while (!answered) {
        const std::optional<QByteArray> packet = TakeKorvelPacket(received);
        if (!packet) break;
        answered = answer.ParsePacket(*packet, true);
      }
    }
  } catch (const std::exception&) {
    // A lost connection is a terminal that does not answer.
  }
  if (!answered) RaiseDriverError(kErrorDeviceNotFound);
  if (answer.Num != request.Num) RaiseDriverError(kErrorBadAnswer);
  if (answer.ReturnCode != 0) RaiseDriverError(kErrorUnknown);
}

void TKorvelDeviceListManager::DeleteDevice(TTCPIPKorvel600& device) {
  {
    const std::lock_guard guard(mutex_);
    std::erase_if(managers_, [&](const auto& manager) { return manager->Device == &device; });
  }
  CheckServerActive();
}

void TKorvelDeviceListManager::OpenDevice(TTCPIPKorvel600& device) {
  std::unique_ptr<TcpSocket> client = ConnectDevice(device.IPAddress);
  Exchange(*client, kKorvelOpen);
  client->Close();
  {
    const std::lock_guard guard(mutex_);
    if (TKorvelDeviceManager* manager = Find(device)) {
      manager->DeviceOpened = true;
      manager->Delivered.reset();
      manager->Address = device.IPAddress;
    }
  }
  CheckServerActive();
}

void TKorvelDeviceListManager::CloseDevice(TTCPIPKorvel600& device) {
  {
    const std::lock_guard guard(mutex_);
    if (TKorvelDeviceManager* manager = Find(device)) manager->DeviceOpened = false;
  }
  try {
    std::unique_ptr<TcpSocket> client = ConnectDevice(device.IPAddress);
    Exchange(*client, kKorvelClose);
  } catch (const std::exception&) {
    // A terminal gone away is closed all the same.
  }
  CheckServerActive();
}

void TKorvelDeviceListManager::TestConnection(TTCPIPKorvel600& device) {
  std::unique_ptr<TcpSocket> client = ConnectDevice(device.IPAddress);
  Exchange(*client, kKorvelTest);
}

void TKorvelDeviceListManager::CheckServerActive() {
  bool any_open = false;
  // Terminals of this machine alone are heard on the loopback only.
  bool all_local = true;
  {
    const std::lock_guard guard(mutex_);
    for (const auto& manager : managers_) {
      if (!manager->DeviceOpened) continue;
      any_open = true;
      all_local = all_local && (manager->Address.startsWith(u"127.") || manager->Address == u"localhost");
    }
  }
  const std::lock_guard guard(server_mutex_);
  if (any_open && !listener_) {
    try {
      listener_ = std::make_unique<TcpListener>(KorvelServerPort(),
                                                all_local ? Interface::kLoopback : Interface::kAny);
    } catch (const std::exception&) {
      RaiseDriverError(kErrorPortUnavailable);
    }
    server_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
  } else if (!any_open && listener_) {
    server_ = {};
    listener_.reset();
  }
}

void TKorvelDeviceListManager::Serve(std::stop_token stop) {
  std::list<std::jthread> clients;
  while (!stop.stop_requested()) {
    std::shared_ptr<TcpSocket> client;
    try {
      client = listener_->Accept(Deadline::Never(), stop);
    } catch (const std::exception&) {
      continue;  // errors of client sockets are ignored
    }
    if (!client) continue;
    clients.emplace_back([this, client](std::stop_token talk_stop) { Talk(*client, talk_stop); });
  }
  for (std::jthread& thread : clients) thread.request_stop();
}

void TKorvelDeviceListManager::Talk(TcpSocket& client, std::stop_token stop) {
  // A packet may come in pieces, or several in one read: each is cut from this connection's own
  // buffer and answered only once it is whole.
  QByteArray received;
  try {
    const QString address = client.Peer().host;
    while (!stop.stop_requested()) {
      received += client.ReadSome(4096, Deadline::Never(), stop);
      while (const std::optional<QByteArray> packet = TakeKorvelPacket(received)) {
        ProcessClientData(client, *packet, address);
      }
    }
  } catch (const std::exception&) {
    // The terminal hung up.
  }
}

void TKorvelDeviceListManager::ProcessClientData(TcpSocket& client, const QByteArray& text,
                                                 const QString& address) {
  TKorvelPacket request;
  if (!request.ParsePacket(text, false) || request.Command != kKorvelBarcode) return;
  // Under the lock, so that no device goes while its event is raised.
  const std::lock_guard guard(mutex_);
  for (const auto& manager : managers_) {
    if (!manager->DeviceOpened || manager->Address != address) continue;
    TKorvelPacket answer;
    answer.MakePaket(request.Num, 0, request.Len, request.DataStr);
    try {
      client.Write(answer.PacketStr, Deadline::After(kAnswerTime));
    } catch (const std::exception&) {
      return;
    }
    const std::pair<uint16_t, QString> barcode{request.Num, request.DataStr};
    if (manager->Delivered == barcode) continue;
    manager->Delivered = barcode;
    manager->Device->DataEvent({.ScanData = request.DataStr});
  }
}

std::atomic<uint16_t> packet_counter = 0;

}  // namespace

std::optional<QByteArray> TakeKorvelPacket(QByteArray& received) {
  constexpr qsizetype kHeader = 10;
  for (;;) {
    const qsizetype start = received.indexOf(kStx);
    if (start < 0) {
      received.clear();
      return std::nullopt;
    }
    received.remove(0, start);
    if (received.size() < kHeader) return std::nullopt;
    if (received[3] != kEtx || received[6] != kEtx || received[9] != kEtx) {
      received.remove(0, 1);
      continue;
    }
    const qsizetype whole = kHeader + Word(received, 7) + 1;
    if (received.size() < whole) return std::nullopt;
    if (received[whole - 1] != kEot) {
      received.remove(0, 1);
      continue;
    }
    QByteArray packet = received.first(whole);
    received.remove(0, whole);
    return packet;
  }
}

void TKorvelPacket::MakePaket(uint16_t num, uint16_t field, uint16_t len, const QString& data) {
  Num = num;
  Command = ReturnCode = field;
  Len = len;
  DataStr = data;
  PacketStr.clear();
  PacketStr += kStx;
  AppendWord(PacketStr, num);
  PacketStr += kEtx;
  AppendWord(PacketStr, field);
  PacketStr += kEtx;
  AppendWord(PacketStr, len);
  PacketStr += kEtx;
  PacketStr += ToAnsi(data);
  PacketStr += kEot;
}

bool TKorvelPacket::ParsePacket(QByteArrayView packet, bool is_response) {
  if (packet.size() < 11 || packet[0] != kStx || packet[3] != kEtx || packet[6] != kEtx || packet[9] != kEtx)
    return false;
  Num = Word(packet, 1);
  (is_response ? ReturnCode : Command) = Word(packet, 4);
  Len = Word(packet, 7);
  DataStr = FromAnsi(packet.sliced(10).first(std::min<qsizetype>(Len, packet.size() - 10)));
  PacketStr = packet.toByteArray();
  return true;
}

uint16_t NextKorvelPacketNumber() { return ++packet_counter; }

uint16_t KorvelServerPort() { return PortSetting("TILLON_SCANNER_TCP_SERVER_PORT", 3850); }
uint16_t KorvelTerminalPort() { return PortSetting("TILLON_SCANNER_TCP_TERMINAL_PORT", 3851); }

std::unique_ptr<TSerialDevice> MakeTcpScanner() { return std::make_unique<TTCPIPKorvel600>(); }

}  // namespace tillon::scanners
