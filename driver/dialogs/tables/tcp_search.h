// The network device search, with no widget of its own: registers with a network interface announce
// themselves in UDP datagrams such as "SN:0123456789;IP:192.168.1.50;port:7778"; the first
// announcement of each serial number is kept.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QByteArray;

namespace tillon {
class UdpSocket;
}

namespace tillon::driver::dialogs {

struct TTCPSearchItem {
  QString FSerial;
  QString FIP;
  int32_t FPort = 0;
};

// The serial, address and port of an announcement, or nothing for a datagram that is none. Exactly
// one character after each key is skipped, whatever it is.
std::optional<TTCPSearchItem> ParseAnnouncement(const QByteArray& datagram);

// The UDP port that registers announce themselves to: TILLON_FISKORA_SEARCH_PORT, else 16327.
uint16_t SearchPort();

class TTCPDeviceSearch {
 public:
  TTCPDeviceSearch();
  ~TTCPDeviceSearch();

  // Binds the port; raises the socket's error when another program holds it.
  void Start();
  void Stop();
  // Takes the datagrams that have arrived, without waiting; each new serial number is added and
  // handed to OnFound. Only the thread that owns the search calls it.
  void Poll();

  const std::vector<TTCPSearchItem>& Items() const { return items_; }
  const TTCPSearchItem* FindBySerial(const QString& serial) const;
  std::function<void(const TTCPSearchItem&)> OnFound;

 private:
  void OnRead(const QByteArray& datagram);

  std::unique_ptr<UdpSocket> server_;
  std::vector<TTCPSearchItem> items_;
};

}  // namespace tillon::driver::dialogs
