// The cash control as the engine and its clients use it: the settings, the hooks' conditions and
// what they leave behind.
#include "driver/engine/tests/engine_fixture.h"
#include "driver/plugins/cash_control/tests/cash_control_fixture.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

// Checks the stored settings first and then the effect of cash control on the engine's commands.
// The CashParams tests save and load settings files in a test folder, with the password key placed
// in the environment for as long as each test runs. The CashControlHooks tests drive a printer
// connected to the register stand and read what it sends from a local UDP receiver. Received and
// Lines consume what has arrived, so calling one before a step discards the earlier traffic.
class CashParams : public ::testing::Test {
 protected:
  CashParams() { setenv("TILLON_FISKORA_PASSWORD_KEY", "5f66c89dfd819bc172fb9fe40b28d84c", 1); }
  ~CashParams() override { unsetenv("TILLON_FISKORA_PASSWORD_KEY"); }
};

TEST_F(CashParams, ThePasswordIsStoredEncryptedAndAPlainOneIsStillRead) {
  TCashParams params;
  params.SetFolder(TestPath());
  params.SetDefaults();
  params.GetItem(3).Password = 4711;
  params.Save();
  const QByteArray file = ReadFile(params.GetXmlFileName());
  EXPECT_FALSE(file.contains("4711"));
  // A second object makes the password come from the file and not from the memory of the first.
  TCashParams loaded;
  loaded.SetFolder(TestPath());
  loaded.Load();
  EXPECT_EQ(loaded.GetItem(3).Password, 4711);

  // Here the attribute is a bare number, and loading must take it as it is.
  ReplaceFile(params.GetXmlFileName(),
              "<CashParams><CashParam Caption=\"Общие\" Password=\"29\"/></CashParams>");
  loaded.Load();
  EXPECT_EQ(loaded.GetItem(0).Password, 29);
}

TEST_F(CashParams, AFileWithNoSetGivesTheDefaultSets) {
  TCashParams params;
  params.SetFolder(TestPath());
  ReplaceFile(params.GetXmlFileName(), "<CashParams Mode=\"cmPortParams\" Enabled=\"true\"/>");
  params.Load();
  // The common set has index 0, which leaves 256 sets for ports, and port 5 finds its own by
  // number.
  EXPECT_EQ(params.GetCount(), 257);
  EXPECT_TRUE(params.Enabled);
  EXPECT_EQ(params.GetCurrentParam(5).Caption, u"COM5");
}

// The settings stay in memory only, and the next process would read the old ones: the save says so.
TEST_F(CashParams, AFailedSaveChangesNothingAndRaises) {
  TCashParams params;
  params.SetFolder(TestPath(u"driver"_s));
  params.SetDefaults();
  // This makes a folder at the settings file's path, with another folder inside so that it isn't
  // empty. The save can neither open that path as a file nor replace it.
  MakeFolders(params.GetXmlFileName() + u"/kept");  // a name that no file can take
  EXPECT_THROW(params.Save(), std::exception);
  EXPECT_TRUE(FolderExists(params.GetXmlFileName() + u"/kept"));
}

class CashControlHooks : public CashControlOnStand {};

TEST_F(CashControlHooks, OffSendsNothingAndMakesNoStream) {
  ASSERT_EQ(printer.Connect(), 0);
  // The port points at the test's receiver, so a frame sent in spite of the setting would be seen.
  printer.SetCashControlPort(QString::number(receiver.Port()));
  printer.SetCashControlUseTCP(false);
  Sell(1, 10, u"Хлеб"_s);
  EXPECT_TRUE(Received().empty());
  // The order of the names matches the numbers given to UseProtocol: 0, 1 and 2.
  EXPECT_EQ(printer.GetCashControlProtocols(), u"Cash Control 1.31\r\nPos Control\r\nCash Control 2.11");
}

TEST_F(CashControlHooks, InPortModeThePortsSetAppliesAndAPortWithoutOneStopsTheCommand) {
  UseProtocol(0);
  TCashParams& params = printer.GetCashParams();
  params.Mode = cmPortParams;
  params.ItemByCaption(u"COM5"_s).CashProtocol = 1;  // the endpoint stays the common set's
  printer.ConnectionParams().ComNumber = 5;
  ASSERT_EQ(printer.Connect(), 0) << printer.ResultCodeDescription;
  // Discards whatever the connection sent, so the lines read below come from the sale.
  Received();
  Sell(1, 10, u"Хлеб"_s);
  // The common set asks for protocol 0, so a 1 here can only come from the COM5 set.
  EXPECT_EQ(dynamic_cast<TCashControl&>(printer.GetCashControl()).GetCashProtocol(), 1);
  const std::vector<QString> lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"Хлеб"_s), lines.end());

  // No set exists for port 300, and the sale must fail with -8 instead of falling back to the
  // common set.
  printer.ConnectionParams().ComNumber = 300;
  printer.Quantity = 1;
  EXPECT_EQ(printer.Sale(), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Параметры не найдены, COM300.");
}

TEST_F(CashControlHooks, TheCommandsPropertiesAndTheClientsSlotAreAsWithCashControlOff) {
  const auto run = [&](bool on, TDriverState& after, TDriverState& slot) {
    printer.SetCashControlEnabled(on);
    Sell(2, 45.5, u"Кофе"_s);
    // Fills the client's slot between the sale and the closing. If the hooks used the same slot
    // for their own queries, RestoreState would bring back other values than in the run without
    // cash control.
    printer.SaveState();
    printer.Summ1 = Currency(100);
    printer.StringForPrinting = u"Спасибо"_s;
    ASSERT_EQ(printer.CloseCheck(), 0);
    after.Assign(printer);
    printer.RestoreState();
    slot.Assign(printer);
  };
  UseProtocol(2);
  ASSERT_EQ(printer.Connect(), 0);
  TDriverState off_after, off_slot, on_after, on_slot;
  // The run with cash control off gives the expected values for the second run.
  run(false, off_after, off_slot);
  run(true, on_after, on_slot);
  for (const auto& [off, on] : {std::pair{&off_after, &on_after}, std::pair{&off_slot, &on_slot}}) {
    EXPECT_EQ(on->Summ1, off->Summ1);
    EXPECT_EQ(on->Change, off->Change);
    EXPECT_EQ(on->StringForPrinting, off->StringForPrinting);
    EXPECT_EQ(on->TableNumber, off->TableNumber);
    EXPECT_EQ(on->RowNumber, off->RowNumber);
    EXPECT_EQ(on->FPassword, off->FPassword);
    EXPECT_EQ(on->Quantity, off->Quantity);
    EXPECT_EQ(on->ResultCode, off->ResultCode);
  }
  // Shows that frames were really sent, since otherwise the two runs would be equal for no good
  // reason.
  EXPECT_FALSE(Received().empty());
}

}  // namespace
}  // namespace tillon::driver
