// One exchange with a cloud service: connect, send one frame holding one item, read one frame of
// answer items, close. An exchange shares nothing with another, so the calling thread and the
// worker may each run one at the same time.
#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>
#include <stop_token>

#include "cashier/frame/tlv_items.h"
#include "platform/core/clock.h"

namespace tillon::tallix {

inline constexpr QStringView kCloudCategory = u"Cloud_Cashier";
inline constexpr Milliseconds kAnswerLimit = 180000ms;

// The frame: magic, the identifier in 20 blanks-padded characters, the format text, the body length
// (2 bytes, or 4 in the long form), the identifier as a 64-bit number, four zero bytes, the body.
// Raises ConvertError for an identifier that is no decimal number and Error for a body too long for
// the short length.
QByteArray BuildFrame(QStringView device_id, QByteArrayView body, bool long_form);
inline qsizetype HeaderSize(bool long_form) { return long_form ? 48 : 46; }

class CloudProtocol {
 public:
  CloudProtocol(QString host, uint16_t port);

  QString Host() const;
  uint16_t Port() const { return port_; }
  void SetHost(QString host, uint16_t port);

  // Every exchange leaves its request and the bytes received in the folder; empty: none.
  void SetLogFolder(QString folder);
  QString LogFolder() const;

  // The last 20 characters, right-aligned with blanks.
  void SetDeviceId(QStringView id);
  QString DeviceId() const;

  // The answer items as the children of a root container of tag 0. Nothing when the host is not
  // found, when the answer did not arrive whole (a header and the announced body) within the limit
  // or before the peer ended the stream, or when `stop` ended the wait. Raises Error with the
  // texts of a failed connection or send.
  std::optional<TlvItem> SendData(QByteArrayView body, bool long_form, std::stop_token stop = {}) const;
  std::optional<TlvItem> SendItem(const TlvItem& item, bool long_form, std::stop_token stop = {}) const {
    return SendData(item.Wire(), long_form, stop);
  }

 private:
  mutable std::mutex mutex_;  // of the settings, which the configuration may change at any time
  QString host_;
  uint16_t port_;
  QString log_folder_;
  QString device_id_;
};

// True when the first 8101 container holding an 8213 item has the expected code there.
bool ValidateResponse(const std::optional<TlvItem>& answer, int64_t expected);

}  // namespace tillon::tallix
