/*
 * Checks a report of documents from raw TLV bytes to its binary and text archives. ThreeDocuments
 * builds the common sample, ParseDocuments turns each document's bytes into a tree of tags, and
 * the writers put those trees into a file, so a filled report is parsed before it is written.
 * Sizes and offsets in the binary archive are worked out from the parsed tags' own bytes; the text
 * archive is compared whole.
 */
#include "driver/model/fn_report.h"

#include "driver/model/format_tlv.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

// Reads four bytes at pos, low byte first. The file must reach at least to pos + 4, since sliced
// does not clamp.
uint32_t Word(const QByteArray& file, qsizetype pos) {
  return static_cast<uint32_t>(TFormatTLV::ValueTLV2Int(QByteArrayView(file).sliced(pos, 4)));
}

// The registration report, a receipt with a product code and an operator's ticket, and a shift
// report without one.
TFNReport ThreeDocuments() {
  TFNReport report;
  // A tag is a two-byte number and a two-byte length, low byte first, then its data. F503 is
  // 0x03F5, tag 1013, with 4 bytes; F903 is tag 1017 with 0x0C = 12 bytes, so its ten digits are
  // padded with two spaces.
  report.Add({.DocumentNumber = 0,
              .DocumentType = 1,
              .DataLength = 1,
              .Data = Hex("F5030400") + QByteArray("0001") + Hex("F9030C00") + QByteArray("7704211201  ")});
  // Tag 1059 (2304) is 8 bytes long and holds exactly one nested tag, 1162, of a 4-byte header and
  // 4 bytes of data. Tag 1020 follows beside it with 0x64 = 100, shown as 1.00.
  TFNDocumentRec receipt{.DocumentNumber = 2,
                         .DocumentType = 3,
                         .DataLength = 1,
                         .Data = Hex("23040800"
                                     "8A040400"
                                     "444D0102"
                                     "FC030100"
                                     "64")};
  // 0x5FEFE2A5 in Unix seconds is 02.01.2021 3:04:05, and A and B are the bytes 41 and 42; both
  // come back as tags 1012 and 1078 of the ticket.
  receipt.Ticket = {.Data = Hex("01"), .Date = DateTime::FromUnix(0x5FEFE2A5), .DocumentMac = u"AB"_s};
  report.Add(receipt);
  report.Add({.DocumentNumber = 3,
              .DocumentType = 5,
              .DataLength = 1,
              .Data = Hex("0E040400"
                          "07000000")});
  return report;
}

TEST(FNReport, ParsesEachDocumentUnderItsTypeWithItsTicket) {
  TFNReport report = ThreeDocuments();
  report.ParseDocuments();
  EXPECT_TRUE(report.Valid());
  const TTLVTags& receipt = report.Documents().Items(1).Tags();
  // The document's type, 3, becomes the one root tag. The document's tags go under it, and the
  // ticket is appended after them as tag 107.
  ASSERT_EQ(receipt.Count(), 1);
  EXPECT_EQ(receipt.Items(0).TagID(), 3);
  EXPECT_EQ(receipt.GetText2(true, {}),
            u"3,Кассовый чек:\r\n"
            u"  1059,ПРЕДМ. РАСЧЕТА:\r\n"
            u"    1162,КТ:44 4D 01 02\r\n"
            u"  1020,ИТОГ:1.00\r\n"
            u"  107,:\r\n"
            u"    1012,ДАТА, ВРЕМЯ:02.01.2021 3:04:05\r\n"
            u"    1078,ФП ОПЕРАТОРА:41 42\r\n");
  const TTLVTags& registration = report.Documents().Items(0).Tags();
  EXPECT_FALSE(registration.TagExists(107)) << "no ticket";

  TFNReport with_inn;
  TFNDocumentRec document{.DocumentType = 3, .Data = Hex("F9030C00") + QByteArray("7704211201  ")};
  // Ticket data alone is enough to get a tag 107. The document's own tag 1017 is repeated in it as
  // a third item; the receipt above has no 1017, and its ticket has two.
  document.Ticket.Data = Hex("01");
  with_inn.Add(document);
  with_inn.ParseDocuments();
  const TTLVTag& ticket = *with_inn.Documents().Items(0).Tags().Items(0).Items().FindTag(107);
  ASSERT_EQ(ticket.Items().Count(), 3);
  EXPECT_EQ(ticket.Items().Items(2).TagID(), 1017);
  EXPECT_EQ(ticket.Items().Items(2).Data(), QByteArray("7704211201  "));
}

TEST(FNReport, TheBinaryArchive) {
  TFNReport report = ThreeDocuments();
  report.ParseDocuments();
  const QString path = TestPath(u"archive/fn.bin"_s);
  TFNReportBinWriter().SaveToFile(report, {.FileName = path, .IncludeCRC = true});
  const QByteArray file = ReadFile(path);
  EXPECT_EQ(file.left(4), QByteArray("CRPT"));
  ASSERT_EQ(Word(file, 4), 3u);
  // The signature and the count take 4 bytes each, then comes one 4-byte offset per document. With
  // three documents the area starts at byte 20, and the offsets count from there, not from the
  // start of the file.
  const qsizetype area = 8 + 3 * 4;
  const QByteArray first = report.Documents().Items(0).Tags().GetBinData();
  const QByteArray second = report.Documents().Items(1).Tags().GetBinData();
  EXPECT_EQ(Word(file, 8), 0u);
  EXPECT_EQ(Word(file, 12), static_cast<uint32_t>(first.size()));
  EXPECT_EQ(Word(file, 16), static_cast<uint32_t>(first.size() + second.size()));
  // The wrapping tag is the document's type: 0100 is 1 and 1800 is 24, the length of its two tags,
  // 4 + 4 and 4 + 12.
  EXPECT_EQ(file.mid(area, first.size()), Hex("01001800") + report.Documents().Items(0).Data().Data);
  // The checksum is the last four bytes and covers all that stands before it, the signature and
  // the offsets included.
  EXPECT_EQ(Word(file, file.size() - 4), ArchiveCRC(file.left(file.size() - 4)));

  const QByteArray only = TFNReportBinWriter::Build(report, {.Only1162 = true});
  ASSERT_EQ(Word(only, 4), 2u) << "the registration report and the receipt with a product code";
  // The offset table shrinks with the documents left out: two entries here, not three.
  EXPECT_EQ(only.size(), 8 + 2 * 4 + first.size() + second.size()) << "no CRC unless asked";

  TFNReport empty;
  const QByteArray nothing = TFNReportBinWriter::Build(empty, {.IncludeCRC = true});
  // Signature, count and CRC at 4 bytes each; without documents there are no offsets.
  EXPECT_EQ(nothing.size(), 12);
  EXPECT_EQ(nothing.left(8), QByteArray("CRPT") + Hex("00000000"));
}

TEST(FNReport, TheArchiveChecksumIsTheDevicesOwn) {
  EXPECT_EQ(ArchiveCRC("abc"), 0xAD13F0CAu);
  EXPECT_NE(ArchiveCRC("abd"), ArchiveCRC("abc"));
}

TEST(FNReport, TheTextArchive) {
  TFNReport report = ThreeDocuments();
  report.ParseDocuments();
  const QString path = TestPath(u"fn.txt"_s);
  TFNReportTextWriter writer;
  writer.SaveToFile(report, {.FileName = path, .Only1162 = true});
  const QString dashes(57, u'-');
  const QString text = FromAnsi(ReadFile(path));
  // The two spaces that pad tag 1017 in the data are gone from the text.
  EXPECT_EQ(text, dashes + u"\r\nКоличество документов: 2\r\n"_s + dashes + u"\r\n"_s +
                      u"1,Отчет о регистрации:\r\n  1013,ЗН ККТ:0001\r\n  1017,ИНН ОФД:7704211201\r\n"_s +
                      dashes +
                      u"\r\n3,Кассовый чек:\r\n  1059,ПРЕДМ. РАСЧЕТА:\r\n    1162,КТ:44 4D 01 02\r\n"
                      u"  1020,ИТОГ:1.00\r\n  107,:\r\n    1012,ДАТА, ВРЕМЯ:02.01.2021 3:04:05\r\n"
                      u"    1078,ФП ОПЕРАТОРА:41 42\r\n"_s +
                      dashes + u"\r\n"_s);
  // One line of dashes at the top, one under the count and one after each of the two documents.
  EXPECT_EQ(text.count(dashes), 4);
}

TEST(FNReport, ADocumentThatDoesNotParseRaises) {
  TFNReport report;
  // Two bytes make a tag number with no length behind it.
  report.Add({.DocumentType = 3, .Data = Hex("0300")});
  EXPECT_EQ(RaisedText([&] { report.ParseDocuments(); }), u"TLV length error");
  EXPECT_FALSE(report.Valid());
}

}  // namespace
}  // namespace tillon::driver
