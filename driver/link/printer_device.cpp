#include "driver/link/printer_device.h"

#include "driver/common/bin_utils.h"
#include "driver/common/driver_error.h"
#include "driver/common/driver_utils.h"
#include "platform/core/text.h"

namespace tillon::driver {
namespace {

// The total length and the offsets travel in 2 bytes, a block's length in 1.
constexpr qsizetype kMaxBufferLength = 0xFFFF;

}  // namespace

int32_t TPrinterDevice::FNGetBufferData(uint32_t& data_length, uint32_t& data_block_size) {
  TCommand command(FCommandSender, TCommandKind::kFNGetBufferData);
  command.InPassword = FSysAdminPassword;
  const int32_t result = command.Execute();
  if (result == 0) {
    data_length = command.OutDataLength;
    data_block_size = command.OutDataBlockSize;
  }
  return result;
}

int32_t TPrinterDevice::FNReadBufferDataBlock(int32_t data_block_number, int32_t data_length,
                                              QByteArray& data_block) {
  TCommand command(FCommandSender, TCommandKind::kFNReadBufferDataBlock);
  command.InPassword = FSysAdminPassword;
  command.InDataBlockNumber = data_block_number;
  command.InDataLength = data_length;
  const int32_t result = command.Execute();
  if (result == 0) data_block = command.OutDataBlock;
  return result;
}

int32_t TPrinterDevice::FNStartWriteBufferData(int32_t data_length, uint32_t& data_block_size) {
  TCommand command(FCommandSender, TCommandKind::kFNStartWriteBufferData);
  command.InPassword = FSysAdminPassword;
  command.InDataLength = data_length;
  const int32_t result = command.Execute();
  if (result == 0) data_block_size = command.OutDataBlockSize;
  return result;
}

int32_t TPrinterDevice::FNWriteBufferDataBlock(int32_t data_block_number, int32_t data_length,
                                               const QByteArray& data_block) {
  TCommand command(FCommandSender, TCommandKind::kFNWriteBufferDataBlock);
  command.InPassword = FSysAdminPassword;
  command.InDataBlockNumber = data_block_number;
  command.InDataLength = data_length;
  command.InDataBlock = data_block;
  return command.Execute();
}

int32_t TPrinterDevice::ReadOFDData(QByteArray& data) {
  data.clear();
  uint32_t length = 0, block_size = 0;
  const int32_t result = FNGetBufferData(length, block_size);
  FLogger.Debug([&] { return u"DataLength = %1"_s.arg(length); });
  FLogger.Debug([&] { return u"DataBlockSize = %1"_s.arg(block_size); });
  if (result != 0) return result;
  if (length == 0 || block_size == 0) return 0;
  const uint32_t count = (length + block_size - 1) / block_size;
  FLogger.Debug([&] { return u"Length: %1"_s.arg(length); });
  FLogger.Debug([&] { return u"BlockSize: %1"_s.arg(block_size); });
  FLogger.Debug([&] { return u"BlockCount: %1"_s.arg(count); });
  QByteArray collected;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = i * block_size;
    FLogger.Debug([&] { return u"ReadOffset: %1"_s.arg(offset); });
    QByteArray block;
    const int32_t block_result = FNReadBufferDataBlock(
        static_cast<int32_t>(offset), static_cast<int32_t>(std::min(block_size, length - offset)), block);
    // A block that did not come leaves a hole: the buffer is not read.
    if (block_result != 0) return block_result;
    collected += block;
  }
  FLogger.Debug([&] { return u"FN Read: "_s + StrToHex(collected); });
  data = collected;
  return 0;
}

int32_t TPrinterDevice::WriteOFDData(const QByteArray& data) {
  FLogger.Debug([&] { return u"FN Write: "_s + StrToHex(data); });
  if (data.size() > kMaxBufferLength)
    RaiseError(kOtherError,
               u"Длина данных для ФН больше %1 байт (%2)"_s.arg(kMaxBufferLength).arg(data.size()));
  uint32_t block_size = 0;
  const int32_t result = FNStartWriteBufferData(static_cast<int32_t>(data.size()), block_size);
  if (result != 0) return result;
  if (block_size == 0) return 0;
  const auto length = static_cast<uint32_t>(data.size());
  const uint32_t count = (length + block_size - 1) / block_size;
  FLogger.Debug([&] { return u"Length: %1"_s.arg(length); });
  FLogger.Debug([&] { return u"BlockSize: %1"_s.arg(block_size); });
  FLogger.Debug([&] { return u"BlockCount: %1"_s.arg(count); });
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = i * block_size;
    FLogger.Debug([&] { return u"WriteOffset: %1"_s.arg(offset); });
    const QByteArray block = data.mid(offset, block_size);
    const int32_t block_result =
        FNWriteBufferDataBlock(static_cast<int32_t>(offset), static_cast<int32_t>(block.size()), block);
    if (block_result != 0) return block_result;
  }
  return 0;
}

int32_t TPrinterDevice::ReadTableInt(int32_t table_number, int32_t row_number, int32_t field_number) {
  TCommand field(FCommandSender, TCommandKind::kReadFieldStruct);
  field.InPassword = FSysAdminPassword;
  field.InTableNumber = static_cast<uint32_t>(table_number);
  field.InFieldNumber = static_cast<uint8_t>(field_number);
  if (field.Execute() != 0) throw Error(field.ResultCodeDesctiption());
  if (field.OutIsString) throw Error(u"Field is not integer type");
  TCommand read(FCommandSender, TCommandKind::kReadTableInt);
  read.InPassword = FSysAdminPassword;
  read.InTableNumber = static_cast<uint32_t>(table_number);
  read.InRowNumber = row_number;
  read.InFieldNumber = static_cast<uint8_t>(field_number);
  read.InFieldSize = field.OutFieldSize;
  if (read.Execute() != 0) throw Error(read.ResultCodeDesctiption());
  return read.OutValue;
}

QString TPrinterDevice::ReadTableStr(int32_t table_number, int32_t row_number, int32_t field_number) {
  TCommand field(FCommandSender, TCommandKind::kReadFieldStruct);
  field.InPassword = FSysAdminPassword;
  field.InTableNumber = static_cast<uint32_t>(table_number);
  field.InFieldNumber = static_cast<uint8_t>(field_number);
  if (field.Execute() != 0) throw Error(field.ResultCodeDesctiption());
  if (!field.OutIsString) throw Error(u"Field is not string type");
  TCommand read(FCommandSender, TCommandKind::kReadTableStr);
  read.InPassword = FSysAdminPassword;
  read.InTableNumber = static_cast<uint32_t>(table_number);
  read.InRowNumber = row_number;
  read.InFieldNumber = static_cast<uint8_t>(field_number);
  read.InFieldSize = field.OutFieldSize;
  if (read.Execute() != 0) throw Error(read.ResultCodeDesctiption());
  return read.OutText;
}

int32_t TPrinterDevice::ReadModel() {
  TCommand command(FCommandSender, TCommandKind::kGetDeviceMetrics);
  if (command.Execute() != 0) throw Error(command.ResultCodeDesctiption());
  return static_cast<int32_t>(command.OutModel);
}

int32_t TPrinterDevice::GetOFDTableNumber() { return ReadModel() == 19 ? 15 : 19; }

void TPrinterDevice::ReadOFDParams(QString& server, int32_t& port) {
  const int32_t table = GetOFDTableNumber();
  server = Trim2(ReadTableStr(table, 1, 1));
  port = ReadTableInt(table, 1, 2);
}

}  // namespace tillon::driver
