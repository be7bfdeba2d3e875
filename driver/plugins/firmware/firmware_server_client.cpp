#include "driver/plugins/firmware/firmware_server_client.h"

#include "driver/model/aes_routines.h"
#include "driver/model/installation_settings.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/io/tcp.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

const TVeskoTag* FindTag(int Number) {
  for (const TVeskoTag& tag : VeskoTags())
    if (tag.Number == Number) return &tag;
  return nullptr;
}

uint64_t LittleEndian(QByteArrayView bytes) {
  uint64_t value = 0;
  for (qsizetype i = bytes.size() - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[i]);
  return value;
}

QByteArray Element(int Tag, QByteArrayView Value) {
  return ToLittleEndian(static_cast<uint64_t>(Tag), 2) +
         ToLittleEndian(static_cast<uint64_t>(Value.size()), 2) + Value.toByteArray();
}

}  // namespace

const std::vector<TVeskoTag>& VeskoTags() {
  static const std::vector<TVeskoTag> tags = {
      {8101, 5, u"Запрос обновления ПО ККМ"},
      {7000, 4, u"Дата, время"},
      {8219, 4, u"Номер версии ПО"},
      {8220, 0, u"Номер запрашиваемой части"},
      {8103, 5, u"Обновление ПО ККМ"},
      {8225, 2, u"Номер документа Сервера"},
      {8221, 0, u"Количество частей"},
      {8222, 3, u"файл данных"},
      {8101, 5, u"Ответ сервера"},
      {8213, 0, u"Код ответа сервера"},
      {8215, 1, u"Флаги ответа сервера"},
      {8200, 2, u"Номер документа ККМ"},
      {8400, 5, u"Номер документа ККМ"},
  };
  return tags;
}

void TVeskoTLVParser::ParseTLV(QByteArrayView Data, TVeskoAnswerRec& Answer) const {
  if (Data.size() < 4) throw Error(u"TLV length error"_s);
  qsizetype at = 0;
  while (Data.size() - at >= 4) {
    const int tag = static_cast<int>(LittleEndian(Data.sliced(at, 2)));
    const qsizetype length = static_cast<qsizetype>(LittleEndian(Data.sliced(at + 2, 2)));
    const TVeskoTag* known = FindTag(tag);
    if (known == nullptr) {
      // The padding of the decrypted payload reads as such a tag, and ends the data.
      at += 4 + length;
      continue;
    }
    // A value cut short would go into the firmware file as it is.
    if (Data.size() - at - 4 < length) throw Error(u"TLV length error"_s);
    const QByteArrayView value = Data.sliced(at + 4, length);
    switch (tag) {
      case 8200: Answer.KKMDocNumber = static_cast<int64_t>(LittleEndian(value)); break;
      case 8213: Answer.ErrorCode = static_cast<int64_t>(LittleEndian(value)); break;
      case 8215: Answer.FlagsServer = static_cast<int64_t>(LittleEndian(value)); break;
      case 8220: Answer.PartNumber = static_cast<int64_t>(LittleEndian(value)); break;
      case 8221: Answer.PartCount = static_cast<int64_t>(LittleEndian(value)); break;
      case 8219:
        Answer.FirmwareVersion = DateTime::FromUnix(static_cast<int64_t>(LittleEndian(value)));
        break;
      case 8222: Answer.FirmwareData = value.toByteArray(); break;
      default: break;
    }
    if (known->Type == 5) ParseTLV(value, Answer);
    at += 4 + length;
  }
}

QString VeskoErrorToStr(int64_t Code) {
  switch (Code) {
    case 0: return u"Сообщение принято"_s;
    case 11: return u"Сообщение принято, запрашиваемая информация отсутствует"_s;
    case 21: return u"Сообщение не принято, неисправимая ошибка"_s;
    case 22: return u"Сообщение не принято, сервер перегружен, попробуйте позже"_s;
    case 23: return u"Сообщение не принято, неверное СRC"_s;
    case 24: return u"Сообщение не принято, кассе не разрешено работать с выбранным Сервером"_s;
    case 41: return u"Принят запрос на начальную регистрацию. Неизвестный АРМИ"_s;
    case 42: return u"Принят запрос на начальную регистрацию. Не удалось расшифровать пакет АРМИ"_s;
    case 43: return u"Принят запрос на начальную регистрацию. Подпись пакета АРМИ недействительна.."_s;
    case 44: return u"Принят запрос на начальную регистрацию. Пакет АРМИ поврежден.."_s;
    default: return u"Неизвестная ошибка"_s;
  }
}

TVeskoClient::TVeskoClient() : Host(FirmwareServerHost()), FMasterKey(FirmwareServerMasterKey()) {}

QString TVeskoClient::MakeUIN(const QString& Serial, bool WithKeys) {
  return (WithKeys ? u"3"_s : u"4"_s) + Serial.rightJustified(16, u'0');
}

QByteArray TVeskoClient::GetKey(const QString& Serial) const {
  FLogger.Debug(u"GetKey: " + Serial);
  return AESEncrypt_Korvel(Serial.toLatin1(), FMasterKey).left(16);
}

QByteArray TVeskoClient::GetContainer(int32_t Part) {
  const auto now = static_cast<uint64_t>(Now().ToUnix());
  const QByteArray value = Element(7000, ToLittleEndian(now, 4)) + Element(8219, ToLittleEndian(0, 4)) +
                           Element(8220, ToLittleEndian(static_cast<uint64_t>(Part), 4));
  return Element(8003, value);
}

QByteArray TVeskoClient::GetPacket(const QString& Serial, bool WithKeys, int32_t Part) const {
  const QString uin = MakeUIN(Serial, WithKeys);
  FLogger.Debug(u"UIN = " + uin);
  FLogger.Debug(Format(u"GetPacket: %s %s %d", Serial, uin, Part));
  bool valid = false;
  const uint64_t uin_number = uin.toULongLong(&valid);
  if (!valid) throw Error(u"'" + uin + u"' is not a valid integer value");
  const QByteArray payload = AESEncrypt_Korvel(PKCS7Padding(GetContainer(Part)), GetKey(Serial));
  QByteArray packet = QByteArray::fromHex("06df0942");
  packet += uin.rightJustified(20, u' ').toLatin1();
  packet += "01010101";
  packet += ToLittleEndian(static_cast<uint64_t>(payload.size()), 2);
  packet += ToLittleEndian(uin_number, 8);
  packet += QByteArray::fromHex("00280000");
  packet += payload;
  FLogger.Debug(QString::fromLatin1(packet.toHex().toUpper()));
  return packet;
}

void TVeskoClient::CheckCancelled() const {
  if (FCancel || (Cancelled && Cancelled())) throw Error(u"Aborted"_s);
}

QByteArray TVeskoClient::ReadPart(TcpSocket& Socket, qsizetype Count) {
  CheckCancelled();
  QByteArray data;
  const Milliseconds start = Ticks();
  while (data.isEmpty()) {
    try {
      data = Socket.ReadSome(1, Deadline::After(10ms));
    } catch (const TimeoutError&) {
    }
    CheckCancelled();
    if (data.isEmpty() && Ticks() - start > 10000ms) throw Error(u"No answer from server"_s);
  }
  while (data.size() < Count) {
    CheckCancelled();
    data += Socket.ReadSome(Count - data.size(), Deadline::After(10000ms));
  }
  return data;
}

void TVeskoClient::Read(const QString& Serial, bool WithKeys, TVeskoAnswerRec& Answer, int32_t Part) {
  FCancel = false;
  TcpSocket socket(Host, Port, Deadline::After(20000ms));
  socket.Write(GetPacket(Serial, WithKeys, Part), Deadline::After(10000ms));
  ReadPart(socket, 32);
  const auto length = static_cast<qsizetype>(LittleEndian(ReadPart(socket, 2)));
  ReadPart(socket, 12);
  const QByteArray payload = length > 0 ? ReadPart(socket, length) : QByteArray();
  socket.Close();
  Answer = {};
  FParser.ParseTLV(AESDecrypt_Korvel(payload, GetKey(Serial)), Answer);
}

void TVeskoClient::CheckAnswer(const TVeskoAnswerRec& Answer) const {
  if (Answer.ErrorCode != 0)
    throw Error(Format(u"Vesko server error: %d, %s", Answer.ErrorCode, VeskoErrorToStr(Answer.ErrorCode)));
}

QString TVeskoClient::GetFileName(bool WithKeys, const DateTime& Version) const {
  const QString folder = FilePath + u'/' + Version.Format(u"yyyymmdd");
  MakeFolders(folder);
  return folder + u'/' + (WithKeys ? u"upd_app.bin"_s : u"upd_app_for_old_frs.bin"_s);
}

void TVeskoClient::GetFirmware(const QString& Serial, bool WithKeys, DateTime& Version, QString& FileName) {
  FLogger.Debug(
      Format(u"GetFirmware: %s %s %s", Serial, WithKeys ? u"True"_s : u"False"_s, Version.DateText()));
  FileName.clear();
  TVeskoAnswerRec answer;
  Read(Serial, WithKeys, answer, 1);
  CheckAnswer(answer);
  FLogger.Debug(u"VESKO FW version available: " + answer.FirmwareVersion.DateText());
  const auto day = [](const DateTime& moment) { return static_cast<int64_t>(std::floor(moment.ToDays())); };
  if (day(answer.FirmwareVersion) == day(Version)) {
    FLogger.Debug(u"No update needed. Current version is " + Version.DateText());
    Version = answer.FirmwareVersion;
    return;
  }
  // An older firmware from the server is taken too: the server decides what a register runs.
  if (day(answer.FirmwareVersion) < day(Version)) FLogger.Debug(u"Downgrade update");
  CheckCancelled();
  Version = answer.FirmwareVersion;
  const QString name = GetFileName(WithKeys, Version);
  if (FileExists(name)) {
    FLogger.Debug(u"Firmware file already exists: " + name);
    FileName = name;
    return;
  }
  QByteArray firmware = answer.FirmwareData;
  for (int64_t part = 2; part <= answer.PartCount; ++part) {
    FLogger.Debug(Format(u"FW read part %d/%d", part, answer.PartCount));
    CheckCancelled();
    TVeskoAnswerRec next;
    Read(Serial, WithKeys, next, static_cast<int32_t>(part));
    CheckAnswer(next);
    firmware += next.FirmwareData;
  }
  // Under its name only once it is whole, since a file of that name is taken as downloaded.
  FLogger.Debug(u"writing firmware to " + name);
  ReplaceFile(name, firmware);
  FileName = name;
}

}  // namespace tillon::driver
