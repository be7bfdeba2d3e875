#include "stands/remote_server/remote_server_stand.h"

#include <nlohmann/json.hpp>

#include "platform/core/text.h"
#include "platform/io/stream.h"
#include "platform/io/tcp.h"
#include "stands/register/register_stand.h"

namespace tillon::stand {
namespace {

using Json = nlohmann::json;

// The register's frame of `data` as the link puts it on the line: STX, length, data, XOR check.
QByteArray Framed(const QByteArray& data) {
  QByteArray frame(1, '\x02');
  frame += static_cast<char>(data.size());
  frame += data;
  uint8_t check = static_cast<uint8_t>(data.size());
  for (const char c : data) check ^= static_cast<uint8_t>(c);
  return frame + static_cast<char>(check);
}

std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

}  // namespace

struct RemoteServerStand::Client {
  std::unique_ptr<TcpSocket> socket;
  int number = 0;
  bool greeted = false, connected = false;
  int protocol = 0;
  int open_port = 0;
  std::string description = "Ошибок нет";
  QByteArray raw_answer, raw_tx;
};

RemoteServerStand::RemoteServerStand() = default;

RemoteServerStand::~RemoteServerStand() { Stop(); }

void RemoteServerStand::AddPort(int com_number, RegisterStand& device) {
  const std::lock_guard lock(mutex_);
  ports_[com_number].device = &device;
}

uint16_t RemoteServerStand::Serve(uint16_t port) {
  listener_ = std::make_unique<TcpListener>(port);
  acceptor_ = std::jthread([this](std::stop_token stop) { Accept(stop); });
  return listener_->Port();
}

void RemoteServerStand::Stop() {
  acceptor_.request_stop();
  if (acceptor_.joinable()) acceptor_.join();
  for (std::jthread& talker : talkers_) talker.request_stop();
  talkers_.clear();  // joins
  const std::lock_guard lock(mutex_);
  clients_.clear();
  listener_.reset();
  for (auto& [number, port] : ports_) port.locked_by = 0;
}

int RemoteServerStand::Connections() const {
  const std::lock_guard lock(mutex_);
  return connections_;
}

QStringList RemoteServerStand::Applications() const {
  const std::lock_guard lock(mutex_);
  return applications_;
}

int RemoteServerStand::Commands() const {
  const std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<Milliseconds> RemoteServerStand::LockRequests() const {
  const std::lock_guard lock(mutex_);
  return lock_requests_;
}

void RemoteServerStand::Accept(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::unique_ptr<TcpSocket> socket = listener_->Accept(Deadline::Never(), stop);
    if (!socket) continue;
    auto client = std::make_shared<Client>();
    client->socket = std::move(socket);
    {
      const std::lock_guard lock(mutex_);
      client->number = next_client_++;
      clients_.push_back(client);
    }
    talkers_.emplace_back([this, client](std::stop_token talk_stop) { Talk(client, talk_stop); });
  }
}

void RemoteServerStand::Talk(std::shared_ptr<Client> client, std::stop_token stop) {
  const auto reply = [&](const Json& answer) {
    const std::string text = answer.dump();
    QByteArray frame(4, '\0');
    const auto size = static_cast<uint32_t>(text.size());
    frame[0] = static_cast<char>(size >> 24), frame[1] = static_cast<char>(size >> 16);
    frame[2] = static_cast<char>(size >> 8), frame[3] = static_cast<char>(size);
    client->socket->Write(frame + QByteArray::fromStdString(text), Deadline::After(5s), stop);
  };
  try {
    while (!stop.stop_requested()) {
      const QByteArray head = client->socket->ReadExactly(4, Deadline::Never(), stop);
      const uint32_t size = (uint32_t(uint8_t(head[0])) << 24) | (uint32_t(uint8_t(head[1])) << 16) |
                            (uint32_t(uint8_t(head[2])) << 8) | uint32_t(uint8_t(head[3]));
      if (size > 1024 * 1024) return;
      const QByteArray body = client->socket->ReadExactly(size, Deadline::After(5s), stop);
      const Json message = Json::parse(body.toStdString(), nullptr, false);
      if (!message.is_object()) return;
      if (!client->greeted) {
        if (message.value("object", std::string()) != kRemoteServerClassId) {
          reply({{"error", "Класс не зарегистрирован"}});
          return;
        }
        client->greeted = true;
        reply(Json::object());
        continue;
      }
      Json args = message.value("args", Json::array());
      if (message.contains("put")) {
        if (message["put"] != "ProtocolType" || args.size() != 1 || !args[0].is_number_integer()) {
          reply({{"error", "Неизвестное свойство"}});
          continue;
        }
        client->protocol = args[0].get<int>();
        reply(Json::object());
        continue;
      }
      const std::string name = message.value("call", std::string());
      const std::lock_guard lock(mutex_);
      // Every call but these needs the client's Connect first.
      if (!client->connected && name != "Connect" && name != "FileVersion" && name != "ResultDescription") {
        reply({{"error", "Клиент не подключен"}});
        continue;
      }
      const auto integer = [&](size_t i) { return args.size() > i && args[i].is_number_integer(); };
      const auto result = [&](int code, const char* text) {
        client->description = text;
        reply({{"result", code}, {"args", args}});
      };
      const auto port_of = [&](int number) -> Port* {
        const auto found = ports_.find(number);
        return found == ports_.end() ? nullptr : &found->second;
      };
      if (name == "Connect" && integer(0) && args.size() == 3 && args[1].is_string() && args[2].is_string()) {
        client->connected = true;
        ++connections_;
        applications_.push_back(QString::fromStdString(args[1].get<std::string>()));
        result(0, "Ошибок нет");
      } else if (name == "ResultDescription") {
        reply({{"result", client->description}});
      } else if (name == "FileVersion") {
        reply({{"result", "1.4.0.27"}});
      } else if (name == "OpenPort" && integer(0) && integer(1) && integer(2)) {
        Port* port = port_of(args[0].get<int>());
        if (!port) {
          result(-2, "Порт недоступен");
        } else if (port->locked_by != 0 && port->locked_by != client->number) {
          result(-18, "Порт заблокирован другим клиентом");
        } else if (args[1].get<int>() < 0 || args[1].get<int>() > 9) {
          result(-9, "Неверная скорость");
        } else {
          client->open_port = args[0].get<int>();
          result(0, "Ошибок нет");
        }
      } else if (name == "ClosePort") {
        client->open_port = 0;
        result(0, "Ошибок нет");
      } else if (name == "SendData" && integer(0) && args.size() == 3 && args[1].is_string()) {
        Port* port = port_of(client->open_port);
        const QByteArray command = QByteArray::fromHex(QByteArray::fromStdString(args[1].get<std::string>()));
        std::string answer;
        if (!port) {
          args[2] = -3;
          client->description = "Порт не открыт";
        } else if (port->locked_by != 0 && port->locked_by != client->number) {
          args[2] = -18;
          client->description = "Порт заблокирован другим клиентом";
        } else if (command.isEmpty()) {
          args[2] = -9;
          client->description = "Нет данных";
        } else {
          const QByteArray bytes = port->device->With(
              [&](FiscalRegister& device, RegisterWire&) { return device.Execute(command); });
          ++commands_;
          client->raw_tx = Framed(command);
          client->raw_answer = Framed(bytes);
          answer = Hex(bytes);
          args[2] = 0;
          client->description = "Ошибок нет";
        }
        if (omit_send_data_result_) {
          reply({{"result", answer}});
        } else {
          reply({{"result", answer}, {"args", args}});
        }
      } else if (name == "RawAnswer") {
        reply({{"result", Hex(client->raw_answer)}});
      } else if (name == "RawTxData") {
        reply({{"result", Hex(client->raw_tx)}});
      } else if ((name == "OpenCheck" && integer(0) && integer(1)) || (name == "CloseCheck" && integer(0))) {
        result(0, "Ошибок нет");
      } else if (name == "LockPort" && integer(0)) {
        lock_requests_.push_back(Ticks());
        Port* port = port_of(args[0].get<int>());
        if (!port) {
          result(-2, "Порт недоступен");
        } else if (port->locked_by != 0 && port->locked_by != client->number) {
          result(-18, "Порт заблокирован другим клиентом");
        } else {
          port->locked_by = client->number;
          result(0, "Ошибок нет");
        }
      } else if (name == "UnlockPort") {
        for (auto& [number, port] : ports_) {
          if (port.locked_by == client->number) port.locked_by = 0;
        }
        result(0, "Ошибок нет");
      } else if (name == "AdminUnlockPort" && integer(0)) {
        if (Port* port = port_of(args[0].get<int>())) port->locked_by = 0;
        result(0, "Ошибок нет");
      } else if (name == "AdminUnlockPorts") {
        for (auto& [number, port] : ports_) port.locked_by = 0;
        result(0, "Ошибок нет");
      } else {
        reply({{"error", "Неизвестное имя: " + name}});
      }
    }
  } catch (const std::exception&) {
    // The client went away or broke the form: its locks go with it.
  }
  const std::lock_guard lock(mutex_);
  for (auto& [number, port] : ports_) {
    if (port.locked_by == client->number) port.locked_by = 0;
  }
  client->socket.reset();
}

}  // namespace tillon::stand
