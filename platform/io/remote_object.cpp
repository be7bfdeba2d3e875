#include "platform/io/remote_object.h"

#include <nlohmann/json.hpp>

#include "platform/core/text.h"
#include "platform/io/tcp.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

constexpr qsizetype kMaxMessage = 16 * 1024 * 1024;

Json ToJson(const RemoteValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  if (const auto* text = std::get_if<QString>(&value)) return text->toStdString();
  return nullptr;
}

RemoteValue FromJson(const Json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned()) return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return std::monostate{};
  throw Error(u"Неверный формат данных: значение неизвестного типа от удалённого объекта"_s);
}

Json Parse(const QByteArray& message) {
  Json answer = Json::parse(message.begin(), message.end(), nullptr, false);
  if (answer.is_discarded() || !answer.is_object())
    throw Error(u"Неверный формат данных: удалённый объект прислал не объект JSON"_s);
  if (answer.contains("error")) {
    const Json& error = answer["error"];
    throw RemoteCallError(error.is_string() ? QString::fromStdString(error.get<std::string>()) : u"?"_s);
  }
  return answer;
}

}  // namespace

RemoteCallError::~RemoteCallError() = default;

RemoteObject::RemoteObject(const QString& host, uint16_t port, const QString& class_id, Milliseconds timeout)
    : socket_(std::make_unique<TcpSocket>(host, port, Deadline::After(timeout))) {
  Json hello = {{"object", class_id.toStdString()}};
  Parse(Exchange(QByteArray::fromStdString(hello.dump()), timeout));
}

RemoteObject::~RemoteObject() = default;

void RemoteObject::Close() { socket_.reset(); }

QByteArray RemoteObject::Exchange(const QByteArray& message, Milliseconds timeout) {
  if (!socket_) throw StreamClosedError(u"Нет связи с удалённым объектом"_s);
  try {
    const Deadline deadline = Deadline::After(timeout);
    QByteArray frame(4, '\0');
    const auto size = static_cast<uint32_t>(message.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((size >> (8 * (3 - i))) & 0xFF);
    socket_->Write(frame + message, deadline);
    const QByteArray head = socket_->ReadExactly(4, deadline);
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(head[i]);
    if (length > kMaxMessage)
      throw Error(u"Неверный формат данных: слишком длинное сообщение удалённого объекта"_s);
    return socket_->ReadExactly(length, deadline);
  } catch (...) {
    // A call whose answer did not come leaves the stream out of step: it is not used again.
    socket_.reset();
    throw;
  }
}

RemoteValue RemoteObject::Call(const QString& name, std::vector<RemoteValue>& args, Milliseconds timeout) {
  Json call = {{"call", name.toStdString()}, {"args", Json::array()}};
  for (const RemoteValue& arg : args) call["args"].push_back(ToJson(arg));
  const Json answer = Parse(Exchange(QByteArray::fromStdString(call.dump()), timeout));
  const Json back = answer.contains("args") && answer["args"].is_array() ? answer["args"] : Json::array();
  for (size_t i = 0; i < args.size(); ++i) args[i] = i < back.size() ? FromJson(back[i]) : RemoteValue{};
  return answer.contains("result") ? FromJson(answer["result"]) : RemoteValue{};
}

void RemoteObject::Put(const QString& name, const RemoteValue& value, Milliseconds timeout) {
  const Json put = {{"put", name.toStdString()}, {"args", Json::array({ToJson(value)})}};
  Parse(Exchange(QByteArray::fromStdString(put.dump()), timeout));
}

int64_t RemoteInteger(const RemoteValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return *number;
  if (const auto* text = std::get_if<QString>(&value)) {
    bool ok = false;
    const int64_t number = text->trimmed().toLongLong(&ok);
    if (ok) return number;
  }
  throw Error(u"Неверный формат данных: значение удалённого объекта не является числом"_s);
}

QString RemoteText(const RemoteValue& value) {
  if (const auto* number = std::get_if<int64_t>(&value)) return QString::number(*number);
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  return {};
}

}  // namespace tillon
