#include "cashier/frame/cloud_protocol.h"

#include "cashier/frame/component_log.h"
#include "platform/core/format.h"
#include "platform/io/network.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"

namespace tillon::tallix {
namespace {

constexpr char kMagic[] = "\x06\xDF\x09\x42";
// The system's own limit for a connection that is not answered.
constexpr Milliseconds kConnectLimit = 21000ms;

void AppendLittle(QByteArray& out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t DeviceIdNumber(QStringView device_id) {
  bool ok = false;
  const uint64_t number = device_id.trimmed().toULongLong(&ok);
  if (!ok) throw ConvertError(u"'" + device_id.trimmed().toString() + u"' не является целым числом");
  return number;
}

// The frames hold what the configuration sends, files included, so the copy is its owner's alone. A
// file that cannot be written is only a lost copy: the exchange goes on.
void WriteExchangeFile(const QString& folder, const QString& stamp, QStringView what, QByteArrayView bytes) {
  if (folder.isEmpty()) return;
  try {
    ReplaceFile(folder + stamp + u'_' + what + u".txt", bytes, FileAccess::kOwnerOnly);
  } catch (const Error&) {
  }
}

uint64_t ReadBodyLength(QByteArrayView received, bool long_form) {
  uint64_t length = 0;
  for (int i = 0; i < (long_form ? 4 : 2); ++i) length |= uint64_t(uint8_t(received[32 + i])) << (8 * i);
  return length;
}

}  // namespace

QByteArray BuildFrame(QStringView device_id, QByteArrayView body, bool long_form) {
  if (!long_form && body.size() > 0xFFFF)
    throw Error(u"Сообщение длиной " + QString::number(body.size()) +
                u" байт не помещается в короткую форму");
  const uint64_t number = DeviceIdNumber(device_id);
  QByteArray frame(kMagic, 4);
  frame.append(device_id.toLatin1().rightJustified(20, ' ', true));
  frame.append(long_form ? "02010101" : "01010101");
  AppendLittle(frame, static_cast<uint64_t>(body.size()), long_form ? 4 : 2);
  AppendLittle(frame, number, 8);
  frame.append(4, '\0');
  frame.append(body);
  return frame;
}

CloudProtocol::CloudProtocol(QString host, uint16_t port) : host_(std::move(host)), port_(port) {}

QString CloudProtocol::Host() const {
  const std::lock_guard lock(mutex_);
  return host_;
}

void CloudProtocol::SetHost(QString host, uint16_t port) {
  const std::lock_guard lock(mutex_);
  host_ = std::move(host);
  port_ = port;
}

void CloudProtocol::SetLogFolder(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  const std::lock_guard lock(mutex_);
  log_folder_ = std::move(folder);
}

QString CloudProtocol::LogFolder() const {
  const std::lock_guard lock(mutex_);
  return log_folder_;
}

void CloudProtocol::SetDeviceId(QStringView id) {
  const QString kept = id.right(20).toString().rightJustified(20, u' ');
  const std::lock_guard lock(mutex_);
  device_id_ = kept;
}

QString CloudProtocol::DeviceId() const {
  const std::lock_guard lock(mutex_);
  return device_id_;
}

std::optional<TlvItem> CloudProtocol::SendData(QByteArrayView body, bool long_form,
                                               std::stop_token stop) const {
  QString host, folder, device_id;
  uint16_t port;
  {
    const std::lock_guard lock(mutex_);
    host = host_;
    port = port_;
    folder = log_folder_;
    device_id = device_id_;
  }
  LogMessage(2, Format(u"%s-->SendData: bagin  %s (ip=%s)", u"TProtocol", host, host), kCloudCategory);
  const QByteArray frame = BuildFrame(device_id, body, long_form);

  std::unique_ptr<TcpSocket> socket;
  try {
    socket = std::make_unique<TcpSocket>(host, port, Deadline::After(kConnectLimit), stop);
  } catch (const ResolveError&) {
    return std::nullopt;
  } catch (const StoppedError&) {
    return std::nullopt;
  } catch (const Error& error) {
    LogMessage(1, Format(u"%s-->SendData: ERROR: SOCKET_ERROR %s  (%x)", u"TProtocol", error.Message(), 0),
               kCloudCategory);
    throw Error(u"Не удалось подключиться к серверу: " + error.Message());
  }

  const QString stamp = Now().Format(u"yyyymmddhhnnsszzz");
  WriteExchangeFile(folder, stamp, u"send", frame);
  const Deadline deadline = Deadline::After(kAnswerLimit);
  try {
    socket->Write(frame, deadline, stop);
  } catch (const StoppedError&) {
    return std::nullopt;
  } catch (const Error& error) {
    LogMessage(1, Format(u"%s-->SendData: ERROR: sendcount<0 %s  (%x)", u"TProtocol", error.Message(), 0),
               kCloudCategory);
    throw Error(u"Ошибка при отправке сообщения: " + error.Message());
  }

  const qsizetype header = HeaderSize(long_form);
  QByteArray received;
  std::optional<uint64_t> body_length;
  bool complete = false;
  while (!complete) {
    QByteArray chunk;
    try {
      chunk = socket->ReadSome(4096, deadline, stop);
    } catch (const StreamClosedError&) {
      break;  // the peer ended the stream: nothing more will come
    }
    if (chunk.isEmpty()) break;  // the limit passed or the wait was stopped
    received.append(chunk);
    if (!body_length && received.size() >= header) body_length = ReadBodyLength(received, long_form);
    // A length of 0 never completes the answer: the reading waits for the limit or the end.
    complete = body_length && *body_length != 0 &&
               static_cast<uint64_t>(received.size()) >= static_cast<uint64_t>(header) + *body_length;
  }
  WriteExchangeFile(folder, stamp, u"recv", received);
  socket->Close();
  if (stop.stop_requested() && !complete) return std::nullopt;
  // Only a whole header and the whole announced body are an answer.
  if (!body_length || static_cast<uint64_t>(received.size()) < static_cast<uint64_t>(header) + *body_length)
    return std::nullopt;
  // Bytes past the announced body belong to no answer: taken in, they would add its items.
  TlvItem root = TlvItem::Stlv(0, long_form);
  root.SetValue(QByteArrayView(received).sliced(header, static_cast<qsizetype>(*body_length)));
  return root;
}

bool ValidateResponse(const std::optional<TlvItem>& answer, int64_t expected) {
  if (!answer) return false;
  if (answer->Kind() != TlvItem::Class::kStlv) {
    LogMessage(2, u"validateResponseError: ResponseData is nil ", kCloudCategory);
    return false;
  }
  if (answer->Children().empty()) {
    LogMessage(2, u"validateResponseError: Response ChildNodes is nil ", kCloudCategory);
    return false;
  }
  try {
    for (const TlvItem& child : answer->Children()) {
      if (child.Tag() != 8101 || child.Kind() != TlvItem::Class::kStlv || child.Children().empty()) continue;
      if (const TlvItem* code = child.Find(8213)) return code->Integer() == expected;
    }
  } catch (const Error& error) {
    LogMessage(1, u"validateResponse Exception: " + error.Message(), kCloudCategory);
  }
  return false;
}

}  // namespace tillon::tallix
