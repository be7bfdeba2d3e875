#include "driver/dialogs/tables/tcp_search.h"

#include <QByteArray>
#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/io/udp.h"

namespace tillon::driver::dialogs {
namespace {

// The text after `key` and one character more, up to its first ";".
QString ValueAfter(const QString& text, QStringView key) {
  const qsizetype at = text.indexOf(key);
  QString value = text.mid(at + key.size() + 1);
  if (const qsizetype end = value.indexOf(u';'); end >= 0) value.truncate(end);
  return value;
}

QString AfterFirstSemicolon(const QString& text, int more = 0) {
  const qsizetype at = text.indexOf(u';');
  return at < 0 ? QString() : text.mid(at + 1 + more);
}

QString TrimControls(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start].unicode() <= u' ') ++start;
  while (end > start && text[end - 1].unicode() <= u' ') --end;
  return text.mid(start, end - start);
}

}  // namespace

std::optional<TTCPSearchItem> ParseAnnouncement(const QByteArray& datagram) {
  const QString text = QString::fromLatin1(datagram);
  if (!text.contains(u"SN") || !text.contains(u"IP") || !text.contains(u"port")) return std::nullopt;
  TTCPSearchItem item;
  item.FSerial = ValueAfter(text, u"SN");
  QString rest = AfterFirstSemicolon(text);
  item.FIP = rest.contains(u"IP") ? ValueAfter(rest, u"IP") : QString();
  rest = AfterFirstSemicolon(rest, 1);
  const qsizetype at = rest.indexOf(u"port");
  const QString port = TrimControls(at >= 0 ? rest.mid(at + 5) : rest.mid(4));
  if (port.isEmpty() || !std::ranges::all_of(port, [](QChar c) { return c.isDigit(); })) return std::nullopt;
  const std::optional<int32_t> number = TryStrToInt(port);
  if (!number) return std::nullopt;
  item.FPort = *number;
  return item;
}

uint16_t SearchPort() {
  const std::optional<int32_t> port = TryStrToInt(qEnvironmentVariable("TILLON_FISKORA_SEARCH_PORT"));
  return port && *port > 0 && *port < 65536 ? static_cast<uint16_t>(*port) : 16327;
}

TTCPDeviceSearch::TTCPDeviceSearch() = default;
TTCPDeviceSearch::~TTCPDeviceSearch() = default;

void TTCPDeviceSearch::Start() {
  if (!server_) server_ = std::make_unique<UdpSocket>(SearchPort());
}

void TTCPDeviceSearch::Stop() { server_.reset(); }

void TTCPDeviceSearch::Poll() {
  while (server_) {
    const std::optional<Datagram> datagram = server_->Receive(Deadline::After(Milliseconds(0)));
    if (!datagram) return;
    OnRead(datagram->bytes);
  }
}

const TTCPSearchItem* TTCPDeviceSearch::FindBySerial(const QString& serial) const {
  const auto found = std::ranges::find(items_, serial, &TTCPSearchItem::FSerial);
  return found == items_.end() ? nullptr : &*found;
}

void TTCPDeviceSearch::OnRead(const QByteArray& datagram) {
  const std::optional<TTCPSearchItem> item = ParseAnnouncement(datagram);
  if (!item || FindBySerial(item->FSerial)) return;
  items_.push_back(*item);
  if (OnFound) OnFound(items_.back());
}

}  // namespace tillon::driver::dialogs
