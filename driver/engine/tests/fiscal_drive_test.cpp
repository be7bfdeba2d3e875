#include <QFile>

#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/code_page.h"

namespace tillon::driver {
namespace {

QByteArray FF(uint8_t sub, const QByteArray& data = {}, uint8_t error = 0) {
  QByteArray answer = Hex("ff");
  answer += static_cast<char>(sub);
  answer += static_cast<char>(error);
  return answer + data;
}

const QByteArray kLost;  // the device stays silent

// The drive's status: its number 9999078900001234 and last document 7.
QByteArray DriveStatus() {
  return FF(0x01, Hex("0300000000 180703 0a14") + QByteArray("9999078900001234") + Hex("07000000"));
}

// The 0x0A answer of a receipt (type 3) or a shift opening (type 2): document 5, sign 0x01020304.
QByteArray FoundDocument(uint8_t type, uint8_t year = 24) {
  QByteArray head = QByteArray(1, static_cast<char>(type)) + Hex("01");
  QByteArray body = QByteArray(1, static_cast<char>(year)) + Hex("0305 0a14 05000000 04030201");
  if (type == 3) return FF(0x0A, head + body + Hex("01 d204000000"));
  return FF(0x0A, head + body + Hex("0200"));
}

class FiscalDrive : public EngineTest {
 protected:
  FiscalDrive() {
    device.Answer(0x11, LongStatusAnswer());  // the register's serial number is 123
    device.Answer(0x10, Hex("1000 1e") + QByteArray(13, '\0'));
    printer.Set_Password(30);
  }
  QByteArray Last(uint16_t code) const {
    for (auto it = device.received.rbegin(); it != device.received.rend(); ++it) {
      if (CommandCode(*it) == code) return *it;
    }
    return {};
  }
  // A document of `type` whose TLV comes in `blocks`, ending with the device's "no more data".
  void Document(uint16_t type, std::deque<QByteArray> blocks) {
    device.Answer(0xFF3A, FF(0x3A, QByteArray(1, static_cast<char>(type)) + Hex("00 1000")));
    std::deque<QByteArray> answers;
    for (const QByteArray& block : blocks) answers.push_back(block.isEmpty() ? kLost : FF(0x3B, block));
    answers.push_back(FF(0x3B, {}, 8));
    device.AnswerInTurn(0xFF3B, answers);
  }
  void Ticket(bool present) {
    device.Answer(0xFF3C, present ? FF(0x3C, Hex("1803050a14") + QByteArray(18, 'S') + Hex("05000000"))
                                  : FF(0x3C, {}, 2));
  }
  // The registration report, in two blocks.
  void Registration() {
    device.Answer(0xFF03, FF(0x03, Hex("1c0101 1e 01")));
    device.Answer(0xFF0E, FF(0x0E, Hex("ffff")));
    device.AnswerInTurn(
        0xFF3B, {FF(0x3B, Hex("1104 0400 01020304")), FF(0x3B, Hex("2504 0100 07")), FF(0x3B, {}, 8)});
  }
};

TEST_F(FiscalDrive, ADocumentReadKeepsItsBlocksUntilTheDeviceSaysNoMore) {
  Document(3, {Hex("0104 0100 01"), Hex("0204 0100 02")});
  QByteArray data;
  printer.DocumentNumber = 5;
  ASSERT_EQ(printer.FNRequestFiscalDocumentTLV(), 0);
  EXPECT_EQ(printer.ReadFiscalDocumentTLV(data), 8);
  EXPECT_EQ(data, Hex("0104 0100 01 0204 0100 02"));
}

TEST_F(FiscalDrive, ALinkLostOnABlockIsTriedThreeTimesThenClearsTheDocument) {
  // Two silences, then the block: read on.
  Document(3, {Hex("0104 0100 01"), {}, {}, Hex("0204 0100 02")});
  QByteArray data;
  EXPECT_EQ(printer.ReadFiscalDocumentTLV(data), 8);
  EXPECT_EQ(data, Hex("0104 0100 01 0204 0100 02"));
  // Three silences: half a document is none.
  Document(3, {Hex("0104 0100 01"), {}, {}, {}, Hex("0204 0100 02")});
  EXPECT_EQ(printer.ReadFiscalDocumentTLV(data), -1);
  EXPECT_TRUE(data.isEmpty());
}

TEST_F(FiscalDrive, TheArchiveStartsWithTheRegistrationReportOnce) {
  Registration();
  ASSERT_EQ(printer.FNBeginReadArchive(), 0);
  EXPECT_EQ(printer.ResultCode, 0) << "the end of the report's blocks is no failure";
  const TFNDocuments& documents = printer.FNReport().Documents();
  ASSERT_EQ(documents.Count(), 1);
  EXPECT_EQ(documents.Items(0).Data().DocumentType, 1u);
  // The last block is not repeated though the loop ends on a device error.
  EXPECT_EQ(documents.Items(0).Data().Data, Hex("1104 0400 01020304 2504 0100 07"));
  EXPECT_EQ(Last(0xFF0E), Hex("ff0e 1e000000 01 ffff"));
}

TEST_F(FiscalDrive, ArchiveItems) {
  Registration();
  ASSERT_EQ(printer.FNBeginReadArchive(), 0);
  const TFNDocuments& documents = printer.FNReport().Documents();

  // The same data as the registration report: one document stays.
  Document(1, {Hex("1104 0400 01020304 2504 0100 07")});
  Ticket(true);
  printer.DocumentNumber = 1;
  ASSERT_EQ(printer.FNReadArchiveItem(), 0);
  EXPECT_EQ(documents.Count(), 1);

  // A lost link fails the item and adds nothing, at the request, in the blocks, or at the ticket.
  for (int step = 0; step < 3; ++step) {
    Document(3, {Hex("0104 0100 01")});
    Ticket(true);
    if (step == 0) device.Answer(0xFF3A, kLost);
    if (step == 1) device.AnswerInTurn(0xFF3B, {kLost});
    if (step == 2) device.Answer(0xFF3C, kLost);
    printer.DocumentNumber = 2;
    EXPECT_EQ(printer.FNReadArchiveItem(), -1) << step;
    EXPECT_EQ(printer.ResultCode, -1) << step;
    EXPECT_EQ(documents.Count(), 1) << step;
  }

  // A refusal of the device: 0, with its code kept, and nothing added.
  device.Answer(0xFF3A, FF(0x3A, {}, 2));
  ASSERT_EQ(printer.FNReadArchiveItem(), 0);
  EXPECT_EQ(printer.ResultCode, 2);
  EXPECT_EQ(documents.Count(), 1);

  // A document without its ticket: later ones are read without asking.
  Document(3, {Hex("0104 0100 01")});
  Ticket(false);
  printer.DocumentNumber = 2;
  ASSERT_EQ(printer.FNReadArchiveItem(), 0);
  EXPECT_EQ(printer.ResultCode, 0) << "the document is in, though its ticket is not";
  ASSERT_EQ(documents.Count(), 2);
  EXPECT_EQ(documents.Items(1).Data().DocumentNumber, 2u);
  EXPECT_EQ(documents.Items(1).Data().DocumentType, 3u);
  const int tickets = device.Count(0xFF3C);
  Document(3, {Hex("0104 0100 02")});
  printer.DocumentNumber = 3;
  ASSERT_EQ(printer.FNReadArchiveItem(), 0);
  EXPECT_EQ(printer.ResultCode, 0) << "its blocks ended with no more data";
  EXPECT_EQ(documents.Count(), 3);
  EXPECT_EQ(device.Count(0xFF3C), tickets);
}

TEST_F(FiscalDrive, TheArchiveIsSavedAsTheTypeSays) {
  Registration();
  ASSERT_EQ(printer.FNBeginReadArchive(), 0);
  printer.FileName = TestPath(u"archive.bin"_s);
  printer.FNArchiveType = 0;
  ASSERT_EQ(printer.FNSaveArchive(), 0);
  QFile file(printer.FileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.read(4), QByteArray("CRPT"));
  printer.FNArchiveType = 2;
  EXPECT_EQ(printer.FNSaveArchive(), -9);
  EXPECT_TRUE(printer.ResultCodeDescription.contains(u"FNArchiveType"_s));
}

TEST_F(FiscalDrive, TheQRTextNamesTheDriveEvenWithoutAConnection) {
  device.Answer(0xFF01, DriveStatus());
  device.Answer(0xFF0A, FoundDocument(3));
  printer.DocumentNumber = 5;
  ASSERT_EQ(printer.FNReadFiscalBarcode(), 0) << printer.ResultCodeDescription.toStdString();
  EXPECT_EQ(printer.BarCode, u"t=20240305T1020&s=12.34&fn=9999078900001234&i=5&fp=16909060&n=1"_s);
  EXPECT_EQ(device.Count(0x11), 1) << "the money factor was asked of the register on the way";

  device.Answer(0xFF0A, FoundDocument(2));
  EXPECT_EQ(printer.FNReadFiscalBarcode(), -9);
  EXPECT_TRUE(printer.ResultCodeDescription.contains(u"DocumentType (2)"_s));
}

TEST_F(FiscalDrive, ADocumentReadsBackAsTextWithTheTaxOfItsDate) {
  // Tag 1102 is the sum of the tax whose rate the text names.
  for (const auto& [year, rate] : {std::pair{18, u"18"_s}, std::pair{19, u"20"_s}}) {
    device.Answer(0xFF0A, FoundDocument(3, static_cast<uint8_t>(year)));
    Document(3, {Hex("4e04 0100 64")});
    printer.DocumentNumber = 5;
    ASSERT_EQ(printer.FNGetDocumentAsString(), 0) << year;
    EXPECT_TRUE(printer.StringForPrinting.startsWith(TLVDocTypeToStr(3) + u"\r\n"_s)) << year;
    EXPECT_TRUE(printer.StringForPrinting.contains(u"НДС "_s + rate + u"%"_s))
        << printer.StringForPrinting.toStdString();
  }
  // A lost link while reading is the result, with the text read so far.
  Document(3, {Hex("4e04 0100 64"), {}, {}, {}});
  EXPECT_EQ(printer.FNGetDocumentAsString(), -1);
}

TEST_F(FiscalDrive, TheOperatorsConfirmationIsPrintedLineByLine) {
  device.Answer(0x2E, Hex("2e00") + QByteArray("FIELD").leftJustified(40, '\0') + Hex("01 14"));
  device.AnswerInTurn(0x1F, {Hex("1f00") + QByteArray("7704211201").leftJustified(20, '\0'),
                             Hex("1f00") + QByteArray("9999078900001234").leftJustified(20, '\0')});
  device.Answer(0xFF3C,
                FF(0x3C, Hex("1803050a14") + Hex("0102030405060708090a0b0c0d0e0f101112") + Hex("05000000")));
  device.Answer(0x26, Hex("2600 8001 0c 19 07"));
  device.Answer(0x2F, Hex("2f00 1e"));
  device.Answer(0x53, Hex("5300 1e"));
  printer.FDefaultFont = 1;  // known already: the table reads below are the confirmation's own
  printer.DocumentNumber = 5;
  ASSERT_EQ(printer.FNPrintOperatorConfirm(), 0) << printer.ResultCodeDescription.toStdString();
  // Lines wider than the paper's 32 characters wrap.
  std::vector<QString> printed;
  for (const QByteArray& frame : device.received) {
    if (CommandCode(frame) == 0x2F) printed.push_back(FromAnsi(frame.mid(7)).section(QChar(0), 0, 0));
  }
  EXPECT_EQ(printed,
            (std::vector<QString>{u"ПОДТВЕРЖДЕНИЕ"_s, u"ИНН ОФД: 7704211201"_s,
                                  u"ФПО: 01 02 03 04 05 06 07 08 09 "_s, u"0A 0B 0C 0D 0E 0F 10 11 12"_s,
                                  u"ФН: 9999078900001234"_s, u"ФД: 5"_s, u"ДАТА: 05.03.2024 10:20:00"_s}));
  EXPECT_EQ(Last(0x53), Hex("53 1e000000 00"));
  EXPECT_EQ(Last(0x1F).mid(5, 4), Hex("12 0100 04")) << "the model's fiscal-drive table, row 1, field 4";
}

// The commands that carry the operator password alone, on the wire: a code of the 0xFF family goes
// as 0xFF and its sub-code, any other as its one byte.
TEST_F(FiscalDrive, ACommandOfThePasswordAloneSendsItsCodeAndThePassword) {
  const struct {
    int (TFiscalPrinter::*operation)();
    uint16_t code;
    const char* frame;
  } cases[] = {
      {&TFiscalPrinter::GetECRStatus, 0x11, "11 1e000000"},
      {&TFiscalPrinter::FNGetStatus, 0xFF01, "ff01 1e000000"},
      {&TFiscalPrinter::FNReadNotificationBlock, 0xFF72, "ff72 1e000000"},
      {&TFiscalPrinter::FNGetKMServerExchangeStatus, 0xFF68, "ff68 1e000000"},
      {&TFiscalPrinter::FNGetMarkingCodeWorkStatus, 0xFF70, "ff70 1e000000"},
      {&TFiscalPrinter::ReadRandomSequence, 0xFF65, "ff65 1e000000"},
  };
  for (const auto& [operation, code, frame] : cases) {
    SCOPED_TRACE(frame);
    if (code > 0xFF) device.Answer(code, FF(code & 0xFF, QByteArray(64, '\0')));
    (printer.*operation)();
    EXPECT_EQ(Last(code), Hex(frame));
  }
}

TEST_F(FiscalDrive, AnswersAreCutAsTheDriveSendsThem) {
  device.Answer(0xFF63, FF(0x63, Hex("01000000 02000000")));
  ASSERT_EQ(printer.FNGetFreeMemoryResource(), 0);
  EXPECT_EQ(printer.FNMarkingFillPercentage, -1);
  device.Answer(0xFF63, FF(0x63, Hex("01000000 02000000 2a")));
  ASSERT_EQ(printer.FNGetFreeMemoryResource(), 0);
  EXPECT_EQ(printer.FNMarkingFillPercentage, 42);
  EXPECT_EQ(printer.FN30DayResource, 2);

  device.Answer(0xFF0E, FF(0x0E, Hex("2504 0100 07")));
  printer.TagNumber = 0xFFFF;
  ASSERT_EQ(printer.FNRequestRegistrationTLV(), 0);
  EXPECT_TRUE(printer.TLVData.isEmpty());
  printer.TagNumber = 1061;
  ASSERT_EQ(printer.FNRequestRegistrationTLV(), 0);
  EXPECT_EQ(ToAnsi(printer.TLVData), Hex("2504 0100 07"));
  printer.TagNumber = 65536;
  const auto sent = device.received.size();
  EXPECT_EQ(printer.FNRequestRegistrationTLV(), -9);
  EXPECT_EQ(device.received.size(), sent);

  // A block size beyond the data takes what is there.
  device.Answer(0xFF72, FF(0x72, Hex("09000000 2000 0000 1000 aabbcc")));
  ASSERT_EQ(printer.FNReadNotificationBlock(), 0);
  EXPECT_EQ(printer.DataBlock, Hex("aabbcc"));

  // A short answer changes nothing.
  printer.DocumentCount = 77;
  device.Answer(0xFF3F, FF(0x3F, Hex("01")));
  EXPECT_EQ(printer.FNGetUnconfirmedDocCount(), -7);
  EXPECT_EQ(printer.DocumentCount, 77);

  device.Answer(0xFF3C, FF(0x3C, Hex("1803050a14") + QByteArray(18, 'S') + Hex("09000000")));
  printer.DocumentNumber = 9;
  ASSERT_EQ(printer.FNGetOFDTicketByDocNumber(), 0);
  EXPECT_EQ(printer.FiscalSignOFD, QString(18, u'S'));
  EXPECT_EQ(Last(0xFF3C), Hex("ff3c 1e000000 09000000"));
}

}  // namespace
}  // namespace tillon::driver
