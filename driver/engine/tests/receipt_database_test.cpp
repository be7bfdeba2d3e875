#include "driver/engine/tests/engine_fixture.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

class ReceiptDatabase : public EngineTest {
 protected:
  ReceiptDatabase() {
    printer.Set_Password(30);
    printer.DBFilePath = TestPath(u"journal"_s);
    device.Answer(0xFF02, Hex("ff02 00") + QByteArray("9999078900012345"));
    device.Answer(0x26, Hex("2600 8001 0c 19 07"));  // 32 characters a line
    for (uint16_t code : {0x2F, 0x53, 0xDD, 0xDE}) {
      device.Answer(code, QByteArray(1, static_cast<char>(code)) + Hex("00 1e"));
    }
    printer.FDefaultFont = 1;
    MakeFolders(printer.DBFilePath);
  }

  QString File() const { return printer.DBFilePath + u"\\FS9999078900012345.db"_s; }

  void Post(uint32_t number, int32_t type, int32_t session, const QString& text) {
    TRecDB db;
    db.SetFileName(File());
    db.CreateDBIfMissing();
    TReceiptDBRec rec;
    rec.FDNumber = number;
    rec.RecText = text;
    rec.RecDateTime = DateTime::Make(2026, 12, 28, 9, 7, 30);
    rec.FiscalSign = 3000000000u;
    rec.RecType = type;
    rec.SessionNumber = session;
    rec.Summ = Currency::Parse(u"150,5");
    EXPECT_TRUE(db.PostReceipt(rec));
  }

  std::vector<QString> Printed() const {
    std::vector<QString> lines;
    for (const QByteArray& frame : device.received) {
      if (CommandCode(frame) == 0x2F) lines.push_back(FromAnsi(frame.mid(7)).section(QChar(0), 0, 0));
    }
    return lines;
  }
  QByteArray Last(uint16_t code) const {
    for (auto at = device.received.rbegin(); at != device.received.rend(); ++at) {
      if (CommandCode(*at) == code) return *at;
    }
    return {};
  }
};

TEST_F(ReceiptDatabase, TheFileIsNamedAfterTheDriveWhoseNumberIsReadWhenUnknown) {
  const struct {
    const char16_t* serial;
    const char16_t* name;
  } cases[] = {
      {u"", u"FS9999078900012345.db"},  // read from the drive
      {u"12345", u"FS0000000000012345.db"},
      {u"12345678901234567890", u"FS1234567890123456.db"},
  };
  for (const auto& c : cases) {
    printer.SerialNumber = QString::fromUtf16(c.serial);
    QString file;
    ASSERT_EQ(printer.GetDBFileName(file), 0);
    EXPECT_EQ(file, printer.DBFilePath + u"\\" + QString::fromUtf16(c.name));
  }
  EXPECT_EQ(device.Count(0xFF02), 1);

  // A separator in the number would lead the file out of its folder.
  for (const QString& serial : {u"..\\..\\x"_s, u"a/b"_s}) {
    printer.SerialNumber = serial;
    QString file;
    EXPECT_EQ(printer.GetDBFileName(file), -9) << serial;
    EXPECT_EQ(printer.DBFindDocument(), -9) << serial;
    EXPECT_EQ(printer.ResultCode, -9);
  }
}

TEST_F(ReceiptDatabase, AStoredReceiptIsFoundIntoTheProperties) {
  printer.DocumentNumber = 7;
  EXPECT_EQ(printer.DBFindDocument(), -40);
  EXPECT_EQ(printer.ResultCodeDescription, u"Файл не найден " + File());
  EXPECT_EQ(printer.DBQueryDocumentsInSession(), -40);

  Post(7, 2, 12, u"ЧЕК\r\nИТОГ"_s);
  printer.StringForPrinting = u"kept"_s;
  printer.DocumentNumber = 8;
  EXPECT_EQ(printer.DBFindDocument(), -41);
  EXPECT_EQ(printer.ResultCodeDescription, u"Документ не найден");
  EXPECT_EQ(printer.StringForPrinting, u"kept");

  printer.DocumentNumber = 7;
  ASSERT_EQ(printer.DBFindDocument(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(printer.ResultCode, 0);
  EXPECT_EQ(printer.StringForPrinting, u"ЧЕК\r\nИТОГ");
  EXPECT_EQ(printer.GetFiscalSignAsString(), u"3000000000");
  EXPECT_EQ(DateTime::FromDays(printer.FECRDate), DateTime::Make(2026, 12, 28));
  EXPECT_EQ(DateTime::FromDays(printer.FECRDate + printer.FECRTime), DateTime::Make(2026, 12, 28, 9, 7, 30));
  EXPECT_EQ(printer.SessionNumber, 12);
  EXPECT_EQ(printer.DBDocType, 2);
  EXPECT_EQ(printer.Summ1, Currency::Parse(u"150,5"));
}

TEST_F(ReceiptDatabase, AReceiptIsPrintedAgainWithItsQRCodeAndFinished) {
  Post(7, 2, 12, u"КАССОВЫЙ ЧЕК ВОЗВРАТ ПРИХОДА, ДЛИННАЯ СТРОКА\r\nИТОГ =150.50\r\n"_s);
  Post(8, 5, 12, u"ОТЧЕТ"_s);
  printer.GetPrinterModel().SetParamValue(Cap2DBarcode, Variant(true));
  printer.DocumentNumber = 7;
  ASSERT_EQ(printer.DBPrintDocument(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(Printed(), (std::vector<QString>{u"КАССОВЫЙ ЧЕК ВОЗВРАТ ПРИХОДА, ДЛ"_s, u"ИННАЯ СТРОКА"_s,
                                             u"ИТОГ =150.50"_s}));
  EXPECT_EQ(printer.StringForPrinting, u"КАССОВЫЙ ЧЕК ВОЗВРАТ ПРИХОДА, ДЛИННАЯ СТРОКА\r\nИТОГ =150.50\r\n");
  // Type 2, the return of an income, is calculation sign 3.
  EXPECT_EQ(printer.BarCode, u"t=20261228T0907&s=150.50&fn=9999078900012345&i=7&fp=3000000000&n=3");
  EXPECT_EQ(Last(0xDE), Hex("de 1e000000 03") + Hex("4200 00 00 00 05 00 02 01"));
  EXPECT_EQ(device.Codes().back(), 0x53);

  device.received.clear();
  printer.DocumentNumber = 8;
  ASSERT_EQ(printer.DBPrintDocument(), 0) << printer.ResultCodeDescription;
  EXPECT_EQ(Printed(), std::vector<QString>{u"ОТЧЕТ"_s});
  EXPECT_EQ(device.Count(0xDE), 0);
  EXPECT_EQ(device.Codes().back(), 0x53);

  // A failing print is the result, and the document is not finished.
  device.received.clear();
  device.Answer(0x2F, Hex("2f 58"));
  printer.DocumentNumber = 7;
  EXPECT_EQ(printer.DBPrintDocument(), 0x58);
  EXPECT_EQ(device.Count(0x53), 0);
}

TEST_F(ReceiptDatabase, TheReceiptsOfASessionComeOneByOne) {
  EXPECT_EQ(printer.DBGetNextDocument(), -41);  // no query yet
  Post(1, 1, 4, u"ОДИН"_s);
  Post(2, 1, 5, u"ДВА"_s);
  Post(3, 3, 4, u"ТРИ"_s);
  printer.SessionNumber = 4;
  ASSERT_EQ(printer.DBQueryDocumentsInSession(), 0) << printer.ResultCodeDescription;
  std::vector<int32_t> numbers;
  while (printer.DBGetNextDocument() == 0) numbers.push_back(printer.DocumentNumber);
  EXPECT_THAT(numbers, testing::UnorderedElementsAre(1, 3));
  EXPECT_EQ(printer.ResultCode, -41);
  EXPECT_EQ(printer.DBGetNextDocument(), -41);

  printer.SessionNumber = 5;
  ASSERT_EQ(printer.DBQueryDocumentsInSession(), 0);
  ASSERT_EQ(printer.DBPrintNextDocument(), 0);
  EXPECT_EQ(Printed(), std::vector<QString>{u"ДВА"_s});
  EXPECT_EQ(device.Count(0xDE) + device.Count(0x53), 0) << "no QR code and no finish";
  EXPECT_EQ(printer.DBPrintNextDocument(), -41);

  // A file that is no database cannot be queried: the engine's exception code.
  ReplaceFile(File(), QByteArray(4096, 'x'));
  EXPECT_EQ(printer.DBQueryDocumentsInSession(), -8);
  EXPECT_EQ(printer.DBGetNextDocument(), -41);
}

}  // namespace
}  // namespace tillon::driver
