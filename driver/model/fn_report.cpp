#include "driver/model/fn_report.h"

#include <array>

#include "driver/common/resources.h"
#include "driver/model/format_tlv.h"
#include "platform/core/code_page.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 0x80000000U) != 0 ? (value << 1) ^ 0x04C11DB7U : value << 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void AppendWord(QByteArray& out, uint32_t value) { out += TFormatTLV::Int2ValueTLV(4, value); }

void Store(const QString& file_name, QByteArrayView content) {
  const QString folder = FolderOf(file_name);
  if (!folder.isEmpty()) MakeFolders(folder);
  ReplaceFile(file_name, content);
}

const QString kDashes(57, u'-');

}  // namespace

TFNDocument& TFNDocuments::Add(const TFNDocumentRec& data) {
  list_.push_back(std::make_unique<TFNDocument>(data));
  return *list_.back();
}

void TFNReport::Clear() {
  documents_.Clear();
  valid_ = false;
}

void TFNReport::ParseDocuments() {
  for (int i = 0; i < documents_.Count(); ++i) ParseDocument(documents_.Items(i));
  valid_ = true;
}

TTLVTag& TFNReport::AddTag(int32_t tag_id, TTLVTags& owner) const {
  if (const TTLVTag* known = parser_.Tags().FindTag(tag_id)) return owner.AddTag(known->Info());
  return owner.AddTag(TTagInfo{tag_id, 0, ttSTLV, false, {}, {}});
}

void TFNReport::ParseDocument(TFNDocument& document) {
  document.Tags().Clear();
  parser_.Parse(document.Data().Data);
  TTLVTag& document_tag = AddTag(static_cast<int32_t>(document.Data().DocumentType), document.Tags());
  document_tag.Items().Assign(parser_.Items());
  const TFNTicketRec& ticket = document.Data().Ticket;
  if (ticket.Data.isEmpty()) return;
  TTLVTag& ticket_tag = AddTag(107, document_tag.Items());
  AddTag(1012, ticket_tag.Items()).SetData(TFormatTLV::UnixTime2ValueTLV(ticket.Date));
  AddTag(1078, ticket_tag.Items()).SetData(ToAnsi(ticket.DocumentMac));
  if (const TTLVTag* inn = parser_.Items().FindTag(1017)) ticket_tag.Items().Add(*inn);
}

bool IsValidDocument(const TFNDocument& document, const TSaveParams& params) {
  return !params.Only1162 || document.Tags().TagExists(1162) || document.Tags().TagExists(1);
}

uint32_t ArchiveCRC(QByteArrayView data) {
  uint32_t crc = 0xFFFFFFFFU;
  const auto step = [&crc](uint8_t byte) { crc = kCrcTable[crc >> 24] ^ (crc << 8) ^ byte; };
  for (const char byte : data) step(static_cast<uint8_t>(byte));
  for (int i = 0; i < 4; ++i) step(0);
  return crc;
}

QByteArray TFNReportBinWriter::Build(const TFNReport& report, const TSaveParams& params) {
  QByteArray offsets;
  QByteArray area;
  uint32_t count = 0;
  for (int i = 0; i < report.Documents().Count(); ++i) {
    const TFNDocument& document = report.Documents().Items(i);
    if (!IsValidDocument(document, params)) continue;
    ++count;
    AppendWord(offsets, static_cast<uint32_t>(area.size()));
    area += document.Tags().GetBinData();
  }
  QByteArray file;
  file.reserve(8 + offsets.size() + area.size() + 4);
  AppendWord(file, report.Header().Signature);
  AppendWord(file, count);
  file += offsets;
  file += area;
  if (params.IncludeCRC) AppendWord(file, ArchiveCRC(file));
  return file;
}

void TFNReportBinWriter::SaveToFile(const TFNReport& report, const TSaveParams& params) {
  Store(params.FileName, Build(report, params));
}

void TFNReportTextWriter::SaveToFile(const TFNReport& report, const TSaveParams& params) {
  lines_.clear();
  int count = 0;
  for (int i = 0; i < report.Documents().Count(); ++i) {
    if (IsValidDocument(report.Documents().Items(i), params)) ++count;
  }
  lines_ << kDashes << GetRes(u"Количество документов: %d").replace(u"%d"_s, QString::number(count))
         << kDashes;
  for (int i = 0; i < report.Documents().Count(); ++i) {
    const TFNDocument& document = report.Documents().Items(i);
    if (!IsValidDocument(document, params)) continue;
    for (int j = 0; j < document.Tags().Count(); ++j) WriteTag(document.Tags().Items(j), {});
    lines_ << kDashes;
  }
  Store(params.FileName, ToAnsi(lines_.join(u"\r\n"_s) + u"\r\n"_s));
}

void TFNReportTextWriter::WriteTag(const TTLVTag& tag, const QString& prefix) {
  lines_ << prefix + tag.GetText2(true);
  for (int i = 0; i < tag.Items().Count(); ++i) WriteTag(tag.Items().Items(i), prefix + u"  "_s);
}

}  // namespace tillon::driver
