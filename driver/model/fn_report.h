// The fiscal drive's documents as read one by one, parsed into tag trees and saved as an archive:
// a binary file that starts with "CRPT", or a text file that lists every tag.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/model/tlv_parser.h"
#include "driver/model/tlv_tags.h"
#include "platform/core/date_time.h"

namespace tillon::driver {

// The fiscal-data operator's ticket for a document.
struct TFNTicketRec {
  QByteArray Data;  // the whole answer of the ticket request; empty when none was read
  DateTime Date;
  QString DocumentMac;  // the operator's fiscal sign
  uint32_t DocumentNum = 0;
};

struct TFNDocumentRec {
  uint32_t DocumentNumber = 0;  // 0 for the registration report that opens the archive
  uint32_t DocumentType = 0;
  uint32_t DataLength = 0;  // 0: the document was not read
  QByteArray Data;          // its TLV items
  TFNTicketRec Ticket;
};

struct TFNReportHeader {
  uint32_t Signature = 0;
  uint32_t DocNumber = 0;
  QString FSSerial;
};

struct TSaveParams {
  QString FileName;
  bool Only1162 = false;  // only documents with a product code, and the registration report
  bool IncludeCRC = false;
};

class TFNDocument {
 public:
  explicit TFNDocument(const TFNDocumentRec& data) : data_(data) {}
  const TFNDocumentRec& Data() const { return data_; }
  TTLVTags& Tags() { return tags_; }
  const TTLVTags& Tags() const { return tags_; }

 private:
  TFNDocumentRec data_;
  TTLVTags tags_;
};

class TFNDocuments {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  TFNDocument& Items(int index) const { return *list_.at(static_cast<size_t>(index)); }
  TFNDocument& Add(const TFNDocumentRec& data);
  void Clear() { list_.clear(); }
  void RemoveLast() { list_.pop_back(); }

 private:
  std::vector<std::unique_ptr<TFNDocument>> list_;
};

class TFNReport {
 public:
  static constexpr uint32_t kSignature = 0x54505243;  // "CRPT"

  TFNReport() { header_.Signature = kSignature; }

  TFNDocument& Add(const TFNDocumentRec& document) { return documents_.Add(document); }
  void Clear();
  // Every document into its tag tree, in order. Raises the parser's error for a document that
  // does not parse.
  void ParseDocuments();
  // The tree: the document type's container holding the parsed tags and, with a ticket, tag 107
  // holding the ticket's date and time (1012), the operator's sign (1078) and the operator's
  // INN (1017) when the document holds it.
  void ParseDocument(TFNDocument& document);
  TTLVTag& AddTag(int32_t tag_id, TTLVTags& owner) const;

  TFNDocuments& Documents() { return documents_; }
  const TFNDocuments& Documents() const { return documents_; }
  TFNReportHeader& Header() { return header_; }
  const TFNReportHeader& Header() const { return header_; }
  bool Valid() const { return valid_; }
  TTLVParser& Parser() { return parser_; }

 private:
  TTLVParser parser_;
  TFNDocuments documents_;
  TFNReportHeader header_;
  bool valid_ = false;
};

// Whether the document goes into the file.
bool IsValidDocument(const TFNDocument& document, const TSaveParams& params);

// CRC-32 of the archive file: polynomial 0x04C11DB7, most significant bit first, no reflection,
// register starting at 0xFFFFFFFF, four zero bytes processed after the data, no final inversion.
uint32_t ArchiveCRC(QByteArrayView data);

class TFNReportWriter {
 public:
  virtual ~TFNReportWriter() = default;
  virtual void SaveToFile(const TFNReport& report, const TSaveParams& params) = 0;
};

// "CRPT", the count N, N offsets into the data area, the documents' TLV trees, and the CRC when
// asked; all numbers 32-bit little-endian. The file is replaced in one step.
class TFNReportBinWriter : public TFNReportWriter {
 public:
  void SaveToFile(const TFNReport& report, const TSaveParams& params) override;
  static QByteArray Build(const TFNReport& report, const TSaveParams& params);
};

// The count of documents between lines of dashes, then each document's tags with their numbers,
// children two blanks further in, a line of dashes after each; ANSI text, CR LF.
class TFNReportTextWriter : public TFNReportWriter {
 public:
  void SaveToFile(const TFNReport& report, const TSaveParams& params) override;
  const QStringList& Lines() const { return lines_; }

 private:
  void WriteTag(const TTLVTag& tag, const QString& prefix);
  QStringList lines_;
};

}  // namespace tillon::driver
