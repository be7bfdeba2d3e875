/*
 * Turns command objects into request bytes and answer payloads into fields, driven by one constant
 * table. A command's kind is the index of its row; Encode writes the row's code and then its
 * request fields in order, and Decode calls the row's function on the payload. The command object
 * itself serves as the field store for both directions, so a decoder can also read In fields that
 * the caller has set.
 */
#include "driver/link/commands.h"

#include <array>
#include <initializer_list>

#include "driver/common/bin_utils.h"
#include "driver/common/logger.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

// Strips trailing spaces only; leading and inner ones stay, and a text of nothing but spaces
// becomes empty.
QString TrimRight(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == u' ') --end;
  return text.left(end);
}

QString AnsiText(const QByteArray& bytes) { return TrimRight(FromAnsi(bytes)); }

// A request field after the code: which value, in how many bytes (little-endian). The data block
// goes whole.
enum class In { kNone, kPassword, kTable, kRow, kField, kOffset, kLength, kBlock };
struct RequestField {
  In value = In::kNone;
  int size = 0;
};
using Request = std::array<RequestField, 4>;

// Signed fields pass through uint32_t so that a negative value is not sign-extended to 64 bits: -1
// gives 0xFFFFFFFF.
uint64_t RequestValue(const TCommandFields& fields, In value) {
  switch (value) {
    case In::kPassword: return static_cast<uint32_t>(fields.InPassword);
    case In::kTable: return fields.InTableNumber;
    case In::kRow: return static_cast<uint32_t>(fields.InRowNumber);
    case In::kField: return fields.InFieldNumber;
    case In::kOffset: return static_cast<uint32_t>(fields.InDataBlockNumber);
    case In::kLength: return static_cast<uint32_t>(fields.InDataLength);
    case In::kNone:
    case In::kBlock: break;
  }
  return 0;
}

// The decoders are plain function pointers, so a lambda in the table must capture nothing and
// reach its data through the two arguments.
struct CommandRow {
  const char16_t* name;
  uint16_t code;
  Request request;
  void (*decode)(TBinStream& data, TCommandFields& fields);
};

constexpr RequestField kPassword{In::kPassword, 4};
// Both table reads send this same request. Password 30, table 1, row 2, field 3 go out as 1F, 1E
// 00 00 00, 01, 02 00, 03: nine bytes.
constexpr Request kTableCell = {kPassword, RequestField{In::kTable, 1}, RequestField{In::kRow, 2},
                                RequestField{In::kField, 1}};

// The answer does not tell its own width, so the caller must set InFieldSize before executing, for
// instance from the OutFieldSize of a ReadFieldStruct command.
void DecodeTableInt(TBinStream& data, TCommandFields& fields) {
  CheckMinLength(data, fields.InFieldSize);
  fields.OutValue = static_cast<int32_t>(data.ReadInt(static_cast<int>(fields.InFieldSize)));
}

// No length check: a short payload gives what is there.
void DecodeTableStr(TBinStream& data, TCommandFields& fields) {
  fields.OutText = AnsiText(data.ReadString(fields.InFieldSize));
}

// In the order of TCommandKind.
constexpr CommandRow kCommands[] = {
    {u"FNGetBufferData",
     0xFF30,
     {{kPassword}},
     [](TBinStream& data, TCommandFields& fields) {
       CheckMinLength(data, 3);
       fields.OutDataLength = data.ReadWord();
       fields.OutDataBlockSize = data.ReadByte();
       static const TLogger logger(QStringLiteral("TFNGetBufferDataCommand"));
       if (TLogger::Enabled()) logger.Debug(u">>" + StrToHex(data.GetData()));
     }},
    {u"FNReadBufferDataBlock",
     0xFF31,
     {{kPassword, {In::kOffset, 2}, {In::kLength, 1}}},
     [](TBinStream& data, TCommandFields& fields) { fields.OutDataBlock = data.ReadString(); }},
    {u"StartWriteBufferData",
     0xFF32,
     {{kPassword, {In::kLength, 2}}},
     [](TBinStream& data, TCommandFields& fields) {
       CheckMinLength(data, 1);
       fields.OutDataBlockSize = data.ReadByte();
     }},
    {u"WriteBufferDataBlock",
     0xFF33,
     {{kPassword, {In::kOffset, 2}, {In::kLength, 1}, {In::kBlock}}},
     [](TBinStream&, TCommandFields&) {}},
    {u"GetDeviceMetrics",
     0xFC,
     {},
     [](TBinStream& data, TCommandFields& fields) {
       CheckMinLength(data, 6);
       // The list is in the order of the bytes in the answer; moving an entry would give a value
       // to the wrong field.
       for (uint32_t* number : {&fields.OutDeviceType, &fields.OutDeviceSubType, &fields.OutProtocolVersion,
                                &fields.OutProtocolSubVersion, &fields.OutModel, &fields.OutLanguage}) {
         *number = data.ReadByte();
       }
       fields.OutDeviceName = AnsiText(data.ReadString());
     }},
    {u"ReadFieldStruct",
     0x2E,
     {{kPassword, {In::kTable, 1}, {In::kField, 1}}},
     [](TBinStream& data, TCommandFields& fields) {
       // The fixed part: 40 bytes of name, one of type and one of size.
       CheckMinLength(data, 42);
       fields.OutFieldName = AnsiText(data.ReadString(40));
       fields.OutIsString = data.ReadByte() != 0;
       fields.OutFieldSize = data.ReadByte();
       // Cleared first, so that a command object used again for a text field does not keep the
       // bounds of an earlier number field.
       fields.OutMinValue = 0;
       fields.OutMaxValue = 0;
       if (!fields.OutIsString) {
         // Each bound is as wide as the field itself: for size 2, the minimum takes payload bytes
         // 42 and 43 and the maximum 44 and 45.
         const int size = static_cast<int>(fields.OutFieldSize);
         fields.OutMinValue = static_cast<int32_t>(data.ReadInt(size));
         fields.OutMaxValue = static_cast<int32_t>(data.ReadInt(size));
       }
     }},
    {u"ReadTableInt", 0x1F, kTableCell, DecodeTableInt},
    {u"ReadTableStr", 0x1F, kTableCell, DecodeTableStr},
};

// Catches a row added or left out, but not two rows swapped, which would make a kind send another
// command.
static_assert(std::size(kCommands) == static_cast<size_t>(TCommandKind::kReadTableStr) + 1);

const CommandRow& RowOf(TCommandKind kind) { return kCommands[static_cast<size_t>(kind)]; }

}  // namespace

TCommand::TCommand(std::shared_ptr<ICommandExecutor> executor, TCommandKind kind)
    : FExecutor(std::move(executor)), FKind(kind) {}

QString TCommand::GetName() const { return QString::fromUtf16(RowOf(FKind).name); }
uint32_t TCommand::GetCode() const { return RowOf(FKind).code; }

// The code goes as one byte or, for a fiscal-drive command, as its two bytes high first.
void TCommand::Encode(TBinStream& data) const {
  const CommandRow& row = RowOf(FKind);
  if (row.code > 0xFF) {
    data.WriteIntRev(2, row.code);
  } else {
    data.WriteByte(static_cast<uint8_t>(row.code));
  }
  for (const RequestField& field : row.request) {
    // Unused entries of the array default to kNone, so the first one ends the request and a field
    // placed after a gap would not be sent. GetDeviceMetrics has no fields and sends its code
    // alone.
    if (field.value == In::kNone) break;
    if (field.value == In::kBlock) {
      // The block goes out whole, whatever InDataLength says; the caller must set both to agree.
      data.WriteString(InDataBlock);
    } else {
      data.WriteInt(field.size, RequestValue(*this, field.value));
    }
  }
}

void TCommand::Decode(TBinStream& data) { RowOf(FKind).decode(data, *this); }

}  // namespace tillon::driver
