// The receipt text journal keeps whole lines after a writer killed in the middle of one, and whole
// receipts on a full disk.
#include "driver/plugins/journal/text_file.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

const QString kReceipt = u"КАССОВЫЙ ЧЕК\r\nИТОГ =100.00\r\n"_s;

TEST(TextJournal, ALineLeftHalfWrittenIsCutOffByTheNextReceipt) {
  const QString path = TestPath(u"txt/FS0001_20261228_0001.txt"_s);
  TTextFile file;
  file.SetFileName(path);
  file.Write(kReceipt);
  AppendToFile(path, ToAnsi(u"КАССОВЫЙ ЧЕК\r\nИТ"_s));  // a writer killed here
  file.Write(kReceipt);
  EXPECT_EQ(ReadFile(path), ToAnsi(kReceipt + u"\r\nКАССОВЫЙ ЧЕК\r\n" + kReceipt + u"\r\n"));
}

TEST(TextJournal, AFullDiskRaisesAndLeavesTheFileAsItWas) {
  SmallDisk disk(1 << 20);
  if (!OnTheSmallDisk(disk)) return;
  TTextFile file;
  file.SetFileName(disk.Path(u"FS0001_20261228_0001.txt"_s));
  file.Write(kReceipt);
  disk.Fill(1000);
  const QString long_receipt = kReceipt + QString(5000, u'=');
  EXPECT_THAT(RaisedText([&] { file.Write(long_receipt); }), HasText(u"На устройстве не осталось места"));
  EXPECT_EQ(ReadFile(file.FileName()), ToAnsi(kReceipt + u"\r\n"));
}

}  // namespace
}  // namespace tillon::driver
