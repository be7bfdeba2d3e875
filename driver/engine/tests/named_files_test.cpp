// The files that the configuration names to the driver (a picture, a font, tables to import, a file
// for the register's card), run as root with the name in another account's folder: whatever that
// account puts there, or makes of the folder, the driver refuses it at once, sends the register
// nothing of it and holds no more memory than such a file may fill.
#include <QBuffer>
#include <QImage>

#include "driver/engine/tests/engine_fixture.h"
#include "platform/io/system.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

QByteArray Picture() {
  QImage picture(16, 2, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

class NamedFiles : public EngineTest {
 protected:
  NamedFiles() {
    device.Answer(0xC4, Hex("c400 1e"));
    device.Answer(0xFE, Hex("fe00"));
    device.Answer(0xFF4E, Hex("ff4e00"));
    device.Answer(0x2E, Hex("2e00") + QByteArray("F").leftJustified(40, '\0') + Hex("00 01 00ff"));
    device.Answer(0x1F, Hex("1f00 07"));
    device.Answer(0x1E, Hex("1e00"));
    printer.Set_Password(30);
  }
  // Table 1 of one row and one field, then no more tables: for every import anew.
  void OneTable() {
    device.AnswerInTurn(
        0x2D, {Hex("2d00") + QByteArray("T").leftJustified(40, '\0') + Hex("0100 01"), Hex("2d5d")});
  }
};

// What the driver is told to load, a file that it would take, and the command that carries it.
struct Load {
  const char* name;
  int (TFiscalPrinter::*operation)();
  QByteArray content;
  uint16_t command;
};

TEST_F(NamedFiles, AnotherAccountsNameOrFolderNeverReachesTheRegister) {
  ASSERT_TRUE(RunsAsRoot());
  const Load loads[] = {
      {"logo.png", &TFiscalPrinter::LoadImage, Picture(), 0xC4},
      {"font.spf", &TFiscalPrinter::LoadFont,
       QByteArray("SPF") + Hex("00 01 0c00 1800") + 'A' + QByteArray(48, '\x11'), 0xFE},
      {"tables.csv", &TFiscalPrinter::ImportTables, "1,1,1,1,0,0,255,\"F\",\"3\"\r\n", 0x1F},
      {"card.bin", &TFiscalPrinter::LoadFileOnSDCard, QByteArray(100, 'c'), 0xFF4E},
  };
  printer.GetPrinterModel().SetParamValue(CapLoadBlockGraphics, Variant(false));
  printer.FileType = 2;
  // Root's own file of each kind, which a link at the name leads to.
  MakeFolders(TestPath(u"roots"_s));
  for (const Load& load : loads) {
    SCOPED_TRACE(load.name);
    const QString roots_file = TestPath(u"roots/"_s + QString::fromLatin1(load.name));
    ReplaceFile(roots_file, load.content, FileAccess::kOwnerOnly);
    {
      OthersFolder folder(TestPath(u"exchange"_s));
      ReplaceFile(folder.PathOf(QString::fromLatin1(load.name)), load.content);
      printer.FileName = folder.PathOf(QString::fromLatin1(load.name));
      OneTable();
      ASSERT_EQ((printer.*load.operation)(), 0)
          << "a file of the folder's own: " << printer.ResultCodeDescription;
      ASSERT_GT(device.Count(load.command), 0);
    }
    for (const Planted what : kPlanted) {
      SCOPED_TRACE(Name(what));
      OthersFolder folder(TestPath(u"exchange"_s));
      Plant(folder, QString::fromLatin1(load.name), what, roots_file);
      printer.FileName = folder.PathOf(QString::fromLatin1(load.name));
      OneTable();
      const int before = device.Count(load.command);
      int result = 0;
      EXPECT_TRUE(FinishesWithin(
          20, [&] { result = (printer.*load.operation)(); }, [&] { folder.Unjam(); }));
      EXPECT_NE(result, 0);
      EXPECT_EQ(device.Count(load.command), before) << "nothing of it went to the register";
      HeldFolder::Open(folder.Path()).Remove(QString::fromLatin1(load.name));  // what Damage would read
      EXPECT_EQ(folder.Damage(), "");
    }
    {
      SCOPED_TRACE("the folder linked");
      OthersFolder folder(TestPath(u"exchange"_s));
      folder.ReplaceByLink();
      printer.FileName = folder.PathOf(u"secret");
      OneTable();
      const int before = device.Count(load.command);
      EXPECT_NE((printer.*load.operation)(), 0);
      EXPECT_EQ(device.Count(load.command), before);
      EXPECT_EQ(folder.Damage(), "");
    }
  }
  const int64_t peak = PeakMemoryOf(CurrentProcessId());
  RecordProperty("peak memory, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t(400) << 20));
}

}  // namespace
}  // namespace tillon::driver
