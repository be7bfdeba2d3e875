#include "driver/link/mc_scanner.h"

#include <thread>

#include "driver/common/code_texts.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/serial_port.h"

namespace tillon::driver {
namespace {

constexpr char kSTX = 0x02;
constexpr Milliseconds kPortTimeout = 2000ms;

// The failures of the port itself, worded as the driver's serial port words them: its error type
// by number and name. The scanner meets only a few of them.
enum class CommError { kOpen = 8, kWrite = 9, kRead = 10, kPurge = 12 };

QString CommErrorName(CommError error) {
  static constexpr const char16_t* kNames[] = {
      u"BAD_SERIAL_PORT", u"BAD_BAUD_RATE",     u"BAD_PORT_NUMBER", u"BAD_STOP_BITS",    u"BAD_PARITY",
      u"BAD_BYTESIZE",    u"PORT_ALREADY_OPEN", u"PORT_NOT_OPEN",   u"OPEN_ERROR",       u"WRITE_ERROR",
      u"READ_ERROR",      u"CLOSE_ERROR",       u"PURGECOMM",       u"FLUSHFILEBUFFERS", u"GETCOMMSTATE",
      u"SETCOMMSTATE",    u"SETUPCOMM",         u"SETCOMMTIMEOUTS", u"CLEARCOMMERROR",
  };
  return QString::fromUtf16(kNames[static_cast<int>(error)]);
}

[[noreturn]] void RaiseCommError(const QString& port, CommError error, const QString& system_text) {
  throw Error(Format(u"Serial port \"%s\" failed with code %d, %s: %s", port, static_cast<int>(error),
                     CommErrorName(error), system_text));
}

}  // namespace

EVMCScannerError::~EVMCScannerError() = default;

QString GetDeviceName(uint8_t ADeviceType) {
  static constexpr CodeText<uint8_t> kNames[] = {
      {100, u"scanbat"},
      {150, u"burstscan_2"},
      {152, u"burstscan_2"},
      {151, u"burstscan_hd"},
      {153, u"burstscan_lite"},
      {154, u"burstscan_v"},
      {155, u"burstscan_lite_v2"},
      {156, u"burstscan_x_l"},
      {157, u"burstscan_x_vb"},
      {158, u"BurstScanX_HD"},
      {159, u"BurstScanX_BTA"},
      {200, u"ironscan"},
      {201, u"ironscan_plus"},
      {202, u"microscan"},
      {203, u"ironscan_transport"},
      {204, u"ironscan_plus_v2"},
      {205, u"rv_scan"},
      {206, u"vko_scan"},
      {207, u"IronScan_plus_v3"},
      {208, u"MCC"},
  };
  return FindText(kNames, ADeviceType).value_or(u"Неизвестная модель"_s);
}

QString VMCErrorCodeToStr(uint8_t ACode) {
  static constexpr CodeText<uint8_t> kTexts[] = {
      {0x00, u"Ошибок нет"},
      {0x02, u"Сканер занят"},
      {0x04, u"Некорректные параметры в команде"},
      {0x08, u"Команда не поддерживается  данным устройством"},
      {0x73, u"Несоответствия режима команде или параметрам"},
      {0x90, u"Неверный размер блока данных"},
      {0x91, u"Выход за диапазон адресов"},
      {0x92, u"Неверное выравнивание блока данных в адресном пространстве"},
      {0x94, u"Ошибка TWI интерфейса"},
      {0xC2, u"Ошибка проверки hash кода маркировки"},
      {0xC4, u"Имитовставка не прошла проверку"},
      {0xC6, u"Не установлен ключ AES-128 CMAC для включения индикатора Честный ЗНАК"},
  };
  return FindText(kTexts, ACode).value_or(u"Неизвестная ошибка"_s);
}

uint8_t TVMCScanner::GetCRC(QByteArrayView Data) {
  uint8_t crc = 0;
  for (const char byte : Data) crc ^= static_cast<uint8_t>(byte);
  return crc;
}

void TVMCScanner::CheckAnswerLength(const QByteArray& Answer, qsizetype Length) {
  if (Answer.size() < Length) throw EVMCScannerError(u"VMC Scanner: wrong answer length"_s);
}

QByteArray TVMCScanner::SendCommand(const QByteArray& Data) {
  try {
    return Exchange(Data);
  } catch (const std::exception& error) {
    throw EVMCScannerError(u"VMC Scanner Error: "_s + ErrorText(error));
  }
}

QByteArray TVMCScanner::Exchange(const QByteArray& Data) {
  if (Data.size() > 255) throw Error(u"answer length error"_s);
  const QString name = u"\\\\.\\COM"_s + QString::number(FComNumber);
  std::unique_ptr<SerialPort> port;
  try {
    port = std::make_unique<SerialPort>(FComNumber, SerialSettings{.speed = 115200});
    port->SetDtr(false);
    port->SetRts(false);
  } catch (const SystemError& error) {
    RaiseCommError(name, CommError::kOpen, error.SystemText());
  } catch (const std::exception& error) {
    RaiseCommError(name, CommError::kOpen, ErrorText(error));
  }
  try {
    port->Purge();
  } catch (const std::exception& error) {
    RaiseCommError(name, CommError::kPurge, ErrorText(error));
  }
  QByteArray frame(1, kSTX);
  frame += static_cast<char>(Data.size());
  frame += Data;
  frame += static_cast<char>(GetCRC(frame.mid(1)));
  FLogger.WriteTxData(frame);
  try {
    port->Write(frame, Deadline::After(kPortTimeout));
  } catch (const std::exception& error) {
    RaiseCommError(name, CommError::kWrite, ErrorText(error));
  }
  auto read = [&](qsizetype count) {
    try {
      return port->ReadExactly(count, Deadline::After(kPortTimeout));
    } catch (const std::exception& error) {
      RaiseCommError(name, CommError::kRead, ErrorText(error));
    }
  };
  if (read(1)[0] != kSTX) throw Error(u"Connect error: NO STX"_s);
  const QByteArray length = read(1);
  const QByteArray data = read(static_cast<uint8_t>(length[0]));
  const QByteArray crc = read(1);
  FLogger.WriteRxData(QByteArray(1, kSTX) + length + data + crc);
  if (static_cast<uint8_t>(crc[0]) != GetCRC(length + data)) throw Error(u"CRC error"_s);
  if (data.size() < 2) throw Error(u"answer length error"_s);
  const auto code = static_cast<uint8_t>(data[1]);
  if (code != 0) throw Error(Format(u"Error: 0x%.2X, %s", code, VMCErrorCodeToStr(code)));
  return data.mid(2);
}

TVMCDeviceInfoRec TVMCScanner::GetDeviceInfo() {
  const QByteArray answer = SendCommand(QByteArray::fromHex("9E01"));
  CheckAnswerLength(answer, 5);
  TVMCDeviceInfoRec info;
  info.FirmwareVer =
      static_cast<uint16_t>(static_cast<uint8_t>(answer[0]) | (static_cast<uint8_t>(answer[1]) << 8));
  info.HardwareVer =
      static_cast<uint16_t>(static_cast<uint8_t>(answer[2]) | (static_cast<uint8_t>(answer[3]) << 8));
  info.DeviceType = static_cast<uint8_t>(answer[4]);
  return info;
}

QByteArray TVMCScanner::ReadKey() {
  const QByteArray answer = SendCommand(QByteArray::fromHex("AB00"));
  CheckAnswerLength(answer, 16);
  return answer;
}

void TVMCScanner::SendMCStatus(const QByteArray& Status) {
  SendCommand(QByteArray::fromHex("AA01") + Status);
}

bool TSearchScanner::Search() { return Search(PresentSerialPorts()); }

bool TSearchScanner::Search(const std::vector<int>& Ports) {
  struct Task {
    int port;
    bool found = false;
    TVMCDeviceInfoRec info;
  };
  std::vector<Task> tasks;
  for (const int port : Ports) tasks.push_back({port});
  {
    std::vector<std::jthread> threads;
    for (Task& task : tasks) {
      threads.emplace_back([&task] {
        try {
          task.info = TVMCScanner(task.port).GetDeviceInfo();
          task.found = true;
        } catch (const std::exception&) {
        }
      });
    }
  }  // every probe has ended here
  for (const Task& task : tasks) {
    if (task.found) {
      FComNumber = task.port;
      FDeviceInfo = task.info;
      return true;
    }
  }
  return false;
}

}  // namespace tillon::driver
