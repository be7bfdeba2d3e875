#include "driver/plugins/slip_sender.h"

#include <QUuid>

#include "driver/model/format_tlv.h"
#include "driver/model/ofd_client.h"
#include "driver/model/tlv_tags.h"
#include "platform/core/bytes.h"
#include "platform/core/error.h"
#include "platform/core/format.h"

namespace tillon::driver {
namespace {

QByteArray Tag(int32_t Number, const QByteArray& Value) {
  return ToLittleEndian(static_cast<uint64_t>(Number), 2) +
         ToLittleEndian(static_cast<uint64_t>(Value.size()), 2) + Value;
}

// A text in the code page of the tags, padded with blanks to the catalogue's length of the tag.
QByteArray Padded(int32_t Number, const QString& Text) {
  QByteArray value = TFormatTLV::ASCII2ValueTLV(Text);
  if (const TTagInfo* info = FindCatalogueTag(Number); info != nullptr && value.size() < info->TagLen) {
    value.append(info->TagLen - value.size(), ' ');
  }
  return value;
}

QByteArray Time(DateTime Value) { return TFormatTLV::UnixTime2ValueTLV(Value); }

}  // namespace

QByteArray EncodeDocument(const TOFDSlipItem& Item) {
  const QByteArray children =
      Tag(16102, TFormatTLV::Int2ValueTLV(4, Item.FDNumberBefore)) + Tag(16103, Time(Item.FDDateBefore)) +
      Tag(16105, TFormatTLV::Int2ValueTLV(4, 0)) + Tag(16106, Time(DateTime())) +
      Tag(16104, Padded(16104, Item.Text)) + Tag(1041, Padded(1041, Item.FNNumber)) +
      Tag(1209, TFormatTLV::Int2ValueTLV(1, Item.FFD)) + Tag(1018, TFormatTLV::ASCII2ValueTLV(Item.INN)) +
      Tag(1040, TFormatTLV::Int2ValueTLV(4, Item.FDNumberBefore)) + Tag(1012, Time(Item.FDDateBefore)) +
      Tag(1038, TFormatTLV::Int2ValueTLV(4, Item.SessionNumber)) + Tag(1037, Padded(1037, Item.RNM));
  return Tag(1000, children);
}

QByteArray EncodeSlipMessage(const TOFDSlipItem& Item) {
  const QByteArray document = EncodeDocument(Item);
  QByteArray fn = Item.FNNumber.toLatin1().left(16);
  fn.append(16 - fn.size(), ' ');
  const QByteArray header = QByteArray::fromHex("2A08410A") + QByteArray::fromHex("9090") +
                            QByteArray::fromHex("0105") + fn +
                            ToLittleEndian(static_cast<uint64_t>(document.size()), 2) +
                            QByteArray::fromHex("0400") + QByteArray::fromHex("0000");
  return header + document;
}

QByteArray SendSlip(TOFDClient& Client, const TOFDSlipItem& Item) {
  static const TLogger logger(u"OFDYaUtil"_s);
  const QByteArray message = EncodeSlipMessage(Item);
  logger.Debug(u"To OFD (Header) ->"_s + QString::fromLatin1(message.left(30).toHex(' ').toUpper()));
  logger.Debug(u"To OFD (Data) ->"_s + QString::fromLatin1(message.mid(30).toHex(' ').toUpper()));
  try {
    return Client.SendData(message);
  } catch (const std::exception& error) {
    logger.Error(u"OFD SendSlip error: "_s + ErrorText(error));
    return {};
  }
}

TOFDYaSlipSender::TOFDYaSlipSender() = default;

TOFDYaSlipSender::~TOFDYaSlipSender() {
  Stop();
  if (FThread.joinable()) FThread.join();
}

void TOFDYaSlipSender::Start() {
  FLogger.Debug(u"Start");
  if (FThread.joinable()) {
    FThread.request_stop();
    FThread.join();
  }
  FThread = std::jthread([this](std::stop_token stop) { ThreadProc(stop); });
}

void TOFDYaSlipSender::Stop() {
  FLogger.Debug(u"Stop");
  FThread.request_stop();
}

void TOFDYaSlipSender::SetTarget(const QString& Host, uint32_t Port, int32_t Timeout) {
  const std::lock_guard lock(FLock);
  FHost = Host;
  FPort = Port;
  FTimeout = Timeout;
}

QString TOFDYaSlipSender::Add(TOFDSlipItem Item) {
  Item.ID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
  QString id = Item.ID;
  {
    const std::lock_guard lock(FLock);
    FItems.push_back(std::move(Item));
  }
  FAdded.notify_all();
  return id;
}

int TOFDYaSlipSender::Count() const {
  const std::lock_guard lock(FLock);
  return static_cast<int>(FItems.size());
}

void TOFDYaSlipSender::ThreadProc(const std::stop_token& Stop) {
  while (!Stop.stop_requested()) {
    TOFDSlipItem item;
    TOFDClient client;
    Milliseconds started{};
    {
      std::unique_lock lock(FLock);
      // Wakes for a new slip or for Stop; the lock is free while it waits.
      if (!FAdded.wait(lock, Stop, [&] { return !FItems.empty(); })) return;
      item = FItems.front();
      client.Server = FHost;
      client.Port = static_cast<int32_t>(FPort);
      client.Timeout = FTimeout;
    }
    started = Ticks();
    try {
      client.Stop = Stop;
      FLogger.Debug(QString(39, u'='));
      FLogger.Debug(u"Sending Slip Item");
      FLogger.Debug(u"SessionNumber: "_s + QString::number(item.SessionNumber));
      FLogger.Debug(u"FD Number: "_s + QString::number(item.FDNumberBefore));
      FLogger.Debug(u"Date: "_s + item.FDDateBefore.Format(u"dd.mm.yyyy hh:nn:ss"));
      FLogger.Debug(u"INN: "_s + item.INN);
      FLogger.Debug(u"RNM: "_s + item.RNM);
      FLogger.Debug(u"FNNumber: "_s + item.FNNumber);
      FLogger.Debug(u"FFD: "_s + QString::number(item.FFD));
      FLogger.Debug(u"Text: ");
      FLogger.Debug(item.Text);
      FLogger.Debug(QString(39, u'='));
      if (!SendSlip(client, item).isEmpty()) {
        const std::lock_guard lock(FLock);
        std::erase_if(FItems, [&](const TOFDSlipItem& queued) { return queued.ID == item.ID; });
        continue;
      }
    } catch (const std::exception& error) {
      FLogger.Error(ErrorText(error));
    }
    // Not delivered: the slip stays first. A pass that waited out the answer's time-out is followed
    // by the next at once; one that failed sooner (nothing listening, a service that hung up) waits
    // for the rest of the pause, so that a service that is down is not asked in a tight loop.
    if (const Milliseconds passed = Ticks() - started; passed < FRetryPause)
      Sleep(FRetryPause - passed, Stop);
  }
}

}  // namespace tillon::driver
