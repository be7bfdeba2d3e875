#include "driver/link/commands.h"

#include "driver/common/bin_utils.h"
#include "driver/common/logger.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

QString TrimRight(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == u' ') --end;
  return text.left(end);
}

void WriteTableCell(TBinStream& data, int32_t password, uint32_t table, int32_t row, uint8_t field) {
  data.WriteInt(4, static_cast<uint32_t>(password));
  data.WriteByte(static_cast<uint8_t>(table));
  data.WriteInt(2, static_cast<uint32_t>(row));
  data.WriteByte(field);
}

}  // namespace

void TCommand::WriteCode(TBinStream& data) const {
  if (GetCode() > 0xFF) {
    data.WriteIntRev(2, GetCode());
  } else {
    data.WriteByte(static_cast<uint8_t>(GetCode()));
  }
}

void TFNGetBufferDataCommand::Encode(TBinStream& data) {
  WriteCode(data);
  data.WriteInt(4, static_cast<uint32_t>(InPassword));
}

void TFNGetBufferDataCommand::Decode(TBinStream& data) {
  CheckMinLength(data, 3);
  OutDataLength = data.ReadWord();
  OutDataBlockSize = data.ReadByte();
  static const TLogger logger(QStringLiteral("TFNGetBufferDataCommand"));
  if (TLogger::Enabled()) logger.Debug(u">>" + StrToHex(data.GetData()));
}

void TFNReadBufferDataBlockCommand::Encode(TBinStream& data) {
  WriteCode(data);
  data.WriteInt(4, static_cast<uint32_t>(InPassword));
  data.WriteInt(2, static_cast<uint32_t>(InDataBlockNumber));
  data.WriteInt(1, static_cast<uint32_t>(InDataLength));
}

void TFNStartWriteBufferDataCommand::Encode(TBinStream& data) {
  WriteCode(data);
  data.WriteInt(4, static_cast<uint32_t>(InPassword));
  data.WriteInt(2, static_cast<uint32_t>(InDataLength));
}

void TFNStartWriteBufferDataCommand::Decode(TBinStream& data) {
  CheckMinLength(data, 1);
  OutDataBlockSize = data.ReadByte();
}

void TFNWriteBufferDataBlockCommand::Encode(TBinStream& data) {
  WriteCode(data);
  data.WriteInt(4, static_cast<uint32_t>(InPassword));
  data.WriteInt(2, static_cast<uint32_t>(InDataBlockNumber));
  data.WriteInt(1, static_cast<uint32_t>(InDataLength));
  data.WriteString(InDataBlock);
}

void TGetDeviceMetricsCommand::Decode(TBinStream& data) {
  CheckMinLength(data, 6);
  OutDeviceType = data.ReadByte();
  OutDeviceSubType = data.ReadByte();
  OutProtocolVersion = data.ReadByte();
  OutProtocolSubVersion = data.ReadByte();
  OutModel = data.ReadByte();
  OutLanguage = data.ReadByte();
  OutDeviceName = TrimRight(FromAnsi(data.ReadString()));
}

void TReadFieldStructCommand::Encode(TBinStream& data) {
  WriteCode(data);
  data.WriteInt(4, static_cast<uint32_t>(InPassword));
  data.WriteByte(static_cast<uint8_t>(InTableNumber));
  data.WriteByte(InFieldNumber);
}

void TReadFieldStructCommand::Decode(TBinStream& data) {
  CheckMinLength(data, 42);
  OutFieldName = TrimRight(FromAnsi(data.ReadString(40)));
  OutIsString = data.ReadByte() != 0;
  OutFieldSize = data.ReadByte();
  OutMinValue = 0;
  OutMaxValue = 0;
  if (!OutIsString) {
    OutMinValue = static_cast<int32_t>(data.ReadInt(static_cast<int>(OutFieldSize)));
    OutMaxValue = static_cast<int32_t>(data.ReadInt(static_cast<int>(OutFieldSize)));
  }
}

void TReadTableIntCommand::Encode(TBinStream& data) {
  WriteCode(data);
  WriteTableCell(data, InPassword, InTableNumber, InRowNumber, InFieldNumber);
}

void TReadTableIntCommand::Decode(TBinStream& data) {
  CheckMinLength(data, InFieldSize);
  OutValue = static_cast<int32_t>(data.ReadInt(static_cast<int>(InFieldSize)));
}

void TReadTableStrCommand::Encode(TBinStream& data) {
  WriteCode(data);
  WriteTableCell(data, InPassword, InTableNumber, InRowNumber, InFieldNumber);
}

void TReadTableStrCommand::Decode(TBinStream& data) {
  OutValue = TrimRight(FromAnsi(data.ReadString(InFieldSize)));
}

}  // namespace tillon::driver
