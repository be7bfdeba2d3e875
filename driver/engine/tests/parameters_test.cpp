/*
 * Changes settings on one printer, saves them, and reads them back through a fresh TFiscalPrinter,
 * so that a value can match only if it went through the store. The driver's settings and logical
 * devices go to the registry, the cash control sets to CashControl.cfg in the models folder, and
 * one SaveParams or LoadParams call covers both. The tests share two things outside the printers,
 * the password key in the environment and the cached storage type, and the fixture sets both up
 * before each test. Other tests plant damaged or mistyped data and check what survives a result of
 * -8.
 */
#include <cstdlib>

#include "driver/engine/tests/engine_fixture.h"
#include "driver/model/storage_type.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

const QString kParam = u"\\SOFTWARE\\KorvelT\\Fiskora\\Param"_s;

// Some tests unset the password key and leave it unset on return, so the constructor sets it anew
// each time; the last argument of setenv makes it replace a value already there.
class Parameters : public EngineTest {
 protected:
  Parameters() {
    setenv("TILLON_FISKORA_PASSWORD_KEY", "5f66c89dfd819bc172fb9fe40b28d84c", 1);
    // The cached storage type does not belong to a printer, so a choice made by an earlier test
    // would otherwise decide which registry root this one uses.
    ResetStorageTypeCache();
  }
  // Clears the cache again, so that a test which chose the machine root does not pass that choice
  // on to tests of other fixtures in the process.
  ~Parameters() override { ResetStorageTypeCache(); }
};

TEST_F(Parameters, FreshMachineGivesDefaultsAndWritesNothing) {
  EXPECT_EQ(printer.LoadParams(true), 0);
  EXPECT_EQ(printer.ConnectionParams().Timeout, 10000);
  EXPECT_EQ(printer.ConnectionParams().TCPPort, 7778);
  EXPECT_TRUE(printer.AutoOFDExchange);
  EXPECT_EQ(printer.GetLDCount(), 1);
  // An empty result means that the key itself is absent, so the load has not even created it.
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kCurrentUser, kParam));
}

TEST_F(Parameters, SaveThenLoadKeepsSettingsAndTheEncryptedPassword) {
  printer.LoadParams(true);
  printer.ConnectionParams().ComNumber = 7;
  printer.ConnectionParams().ComputerName = u"till-2"_s;
  printer.OFDServer = u"ofd.example"_s;
  printer.OFDEnabled = -1;
  printer.WrapStrings = false;
  printer.DelayOnDisconnect = 55;
  printer.SetCommandRetryCount(6);
  printer.BarcodeFirstLine = 4;
  printer.QRDisplayText = u"К оплате"_s;
  printer.TrovinParamName = u"sbp.Password"_s;
  printer.TrovinParamValue = u"s3cret"_s;
  // TrovinSetParam takes its input from the two properties above: the name sbp.Password leads to
  // SbpAuthorize().Password, and to the registry value Trovin_Sbp_Password on a save.
  ASSERT_EQ(printer.TrovinSetParam(), 0);
  printer.GetDevices().LD.LDName = u"second"_s;
  // A fresh printer already has one logical device, so this one makes two, which the count after
  // the reload checks.
  ASSERT_EQ(printer.AddLD(), 0);
  ASSERT_EQ(printer.SaveParams(true), 0);

  const RegistryKey key = ReadRegistry(RegistryRoot::kCurrentUser, kParam).value();
  // The 82 settings of the driver, and the barcode's first line and the QR display's text, which
  // its settings pages edit.
  EXPECT_EQ(key.ValueNames().size(), 84);
  // The sealed password is kept as hex text. The six characters of the password take 16 bytes once
  // decoded, so the length of the stored text does not follow that of the password directly.
  const QString stored = key.Text(u"Trovin_Sbp_Password").value();
  EXPECT_FALSE(stored.contains(u"s3cret"));
  EXPECT_EQ(QByteArray::fromHex(stored.toLatin1()).size(), 16);

  TFiscalPrinter other;
  // Planted before the load and different from the saved 55, so the check below proves that the
  // load overwrites what the printer held.
  other.DelayOnDisconnect = 1;
  ASSERT_EQ(other.LoadParams(true), 0);
  EXPECT_EQ(other.ConnectionParams().ComNumber, 7);
  EXPECT_EQ(other.ConnectionParams().ComputerName, u"till-2");
  EXPECT_EQ(other.OFDServer, u"ofd.example");
  EXPECT_EQ(other.OFDEnabled, -1);
  EXPECT_FALSE(other.WrapStrings);
  EXPECT_EQ(other.DelayOnDisconnect, 55);
  EXPECT_EQ(other.GetCommandRetryCount(), 6);
  EXPECT_EQ(other.FCommandRetryCount, 6) << "the engine's copy and the connection's are one";
  EXPECT_EQ(other.BarcodeFirstLine, 4);
  EXPECT_EQ(other.QRDisplayText, u"К оплате");
  EXPECT_EQ(other.SbpAuthorize().Password, u"s3cret");
  EXPECT_EQ(other.GetLDCount(), 2);
}

// The fast-payment password is sealed with the installation's key; a till without the key still
// keeps every other setting, and the stored password stays exactly as it was.
TEST_F(Parameters, APasswordThatCannotBeSealedCostsNoOtherSetting) {
  printer.LoadParams(true);
  printer.TrovinParamName = u"sbp.Password"_s;
  printer.TrovinParamValue = u"first"_s;
  ASSERT_EQ(printer.TrovinSetParam(), 0);
  ASSERT_EQ(printer.SaveParams(true), 0);
  // Kept as the reference: the later saves without the key must leave exactly this text in place.
  const QString sealed =
      ReadRegistry(RegistryRoot::kCurrentUser, kParam)->Text(u"Trovin_Sbp_Password").value();

  // The same printer has just saved with the key, and its next save fails for want of it, so the
  // key is looked up at the time of sealing and not remembered.
  unsetenv("TILLON_FISKORA_PASSWORD_KEY");
  printer.TrovinParamValue = u"second"_s;
  // Setting the password succeeds without the key, because sealing is left to SaveParams.
  ASSERT_EQ(printer.TrovinSetParam(), 0);
  printer.ConnectionParams().Timeout = 3456;
  printer.TrovinParamName = u"sbp.INN"_s;
  printer.TrovinParamValue = u"7700000001"_s;
  ASSERT_EQ(printer.TrovinSetParam(), 0);
  printer.GetDevices().LD.LDName = u"second"_s;
  ASSERT_EQ(printer.AddLD(), 0);
  // Here -8 does not mean that nothing was written: the time-out, the INN and the second device
  // set above are all read back below.
  EXPECT_EQ(printer.SaveParams(true), -8);
  EXPECT_EQ(printer.ResultCodeDescription,
            u"Ошибка записи параметров: Trovin_Sbp_Password: TILLON_FISKORA_PASSWORD_KEY не задан: "
            u"здесь нужен ключ этой установки");

  const RegistryKey key = ReadRegistry(RegistryRoot::kCurrentUser, kParam).value();
  EXPECT_EQ(key.Text(u"Trovin_Sbp_Password"), sealed);
  EXPECT_EQ(key.ValueNames().size(), 84);
  // Opened without the key, the stored password is passed over and everything else is read; a
  // save then writes it back untouched.
  TFiscalPrinter other;
  EXPECT_EQ(other.LoadParams(true), -8);
  EXPECT_THAT(other.ResultCodeDescription.toStdString(), testing::HasSubstr("Trovin_Sbp_Password"));
  EXPECT_EQ(other.ConnectionParams().Timeout, 3456);
  EXPECT_EQ(other.SbpAuthorize().INN, u"7700000001");
  EXPECT_EQ(other.SbpAuthorize().Password, u"");
  EXPECT_EQ(other.GetLDCount(), 2);
  other.ConnectionParams().Timeout = 4567;
  // This save succeeds without the key, while the one above gave -8: that printer held a new
  // password to seal, this one only has a stored text that it could not open.
  EXPECT_EQ(other.SaveParams(true), 0) << other.ResultCodeDescription;
  EXPECT_EQ(ReadRegistry(RegistryRoot::kCurrentUser, kParam)->Text(u"Trovin_Sbp_Password"), sealed);

  setenv("TILLON_FISKORA_PASSWORD_KEY", "5f66c89dfd819bc172fb9fe40b28d84c", 1);
  TFiscalPrinter keyed;
  ASSERT_EQ(keyed.LoadParams(true), 0) << keyed.ResultCodeDescription;
  // The password is the first one, since the second could not be sealed and was not stored in any
  // form.
  EXPECT_EQ(keyed.SbpAuthorize().Password, u"first");
  EXPECT_EQ(keyed.ConnectionParams().Timeout, 4567);
}

TEST_F(Parameters, ADamagedRegistryIsAnErrorOfTheLoadAndOfTheSave) {
  printer.LoadParams(true);
  // The load above writes nothing on a fresh machine, so the folder has to be made before the
  // damaged file can be put there.
  MakeFolders(JoinPath(StateFolder(), u"registry"));
  ReplaceFile(JoinPath(StateFolder(), u"registry/user.txt"), "\x01 no registry here");
  // A value other than the default, so that 10000 after the failed load shows a return to the
  // defaults and not a time-out left alone.
  printer.ConnectionParams().Timeout = 3456;
  EXPECT_EQ(printer.SaveParams(true), -8);
  EXPECT_THAT(printer.ResultCodeDescription.toStdString(),
              testing::StartsWith("Ошибка записи параметров: Файл повреждён: "));
  EXPECT_EQ(printer.LoadParams(true), -8);
  EXPECT_THAT(printer.ResultCodeDescription.toStdString(),
              testing::StartsWith("Ошибка чтения параметров: Файл повреждён: "));
  EXPECT_EQ(printer.ConnectionParams().Timeout, 10000) << "the defaults stand";
}

// Settings are read in a fixed order and the first wrong type ends the reading. ComNumber comes
// before Timeout and keeps its 4; Timeout itself falls back to 10000; TCPPort comes later, so its
// valid 9000 is not taken and the default 7778 stands.
TEST_F(Parameters, WrongTypeKeepsEarlierValuesAndDefaultsTheRest) {
  UpdateRegistry(RegistryRoot::kCurrentUser, kParam, [](RegistryKey& key) {
    key.SetInteger(u"ComNumber", 4);
    key.SetText(u"Timeout", u"long");
    key.SetInteger(u"TCPPort", 9000);
  });
  // The load tells what it could not read; it is no success.
  EXPECT_EQ(printer.LoadParams(false), -8);
  EXPECT_EQ(printer.ResultCodeDescription, u"Ошибка чтения параметров: Invalid data type for 'Timeout'");
  EXPECT_EQ(printer.ConnectionParams().ComNumber, 4);
  EXPECT_EQ(printer.ConnectionParams().Timeout, 10000);
  EXPECT_EQ(printer.ConnectionParams().TCPPort, 7778);
}

// The argument of LoadParams decides whether the logical devices are read too. With false,
// CurrentDevice gives the index, 3; with true, the devices' own data replaces it.
TEST_F(Parameters, CurrentDeviceDecidesTheIndexOnlyWithoutDevices) {
  UpdateRegistry(RegistryRoot::kCurrentUser, kParam,
                 [](RegistryKey& key) { key.SetInteger(u"CurrentDevice", 3); });
  UpdateRegistry(RegistryRoot::kCurrentUser, u"\\SOFTWARE\\KorvelT\\Fiskora\\Logical Devices"_s,
                 [](RegistryKey& key) {
                   // Subkeys are named by index and hold the device's number, while Number on the
                   // parent key is the active device's number. Active number 2 is found in subkey
                   // 1, hence LDIndex 1.
                   key.Create(u"0").SetInteger(u"Number", 1);
                   key.Create(u"1").SetInteger(u"Number", 2);
                   key.SetInteger(u"Number", 2);
                 });
  printer.LoadParams(false);
  EXPECT_EQ(printer.GetDevices().LDIndex, 3);
  printer.LoadParams(true);
  EXPECT_EQ(printer.GetDevices().LDIndex, 1);
  EXPECT_EQ(printer.GetDevices().ActiveLDNumber, 2);
}

TEST_F(Parameters, StorageTypeZeroUsesTheMachineRoot) {
  printer.SetSaveSettingsType(0);
  printer.ConnectionParams().ComNumber = 9;
  printer.SaveParams(true);
  EXPECT_TRUE(ReadRegistry(RegistryRoot::kLocalMachine, kParam));
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kCurrentUser, kParam));
  // Without this the second printer could take the type from the cache, and the test would not
  // show that the choice of the machine root was itself stored.
  ResetStorageTypeCache();
  TFiscalPrinter other;
  other.LoadParams(true);
  EXPECT_EQ(other.GetSaveSettingsType(), 0);
  EXPECT_EQ(other.ConnectionParams().ComNumber, 9);
}

TEST_F(Parameters, SetActiveLDAppliesTheDevice) {
  printer.LoadParams(true);
  TLogicDevices& devices = printer.GetDevices();
  devices.LD.LDComNumber = 5;
  devices.LD.LDIPAddress = u"10.0.0.9"_s;
  devices.LD.LDConnectionType = 6;
  ASSERT_EQ(printer.AddLD(), 0);
  // SetActiveLD goes by LD.LDNumber, which AddLD has left at 2, the number of the new device; that
  // is why the test does not set it.
  EXPECT_EQ(printer.SetActiveLD(), 0);
  EXPECT_EQ(devices.ActiveLDNumber, 2);
  EXPECT_EQ(printer.ConnectionParams().ComNumber, 5);
  EXPECT_EQ(printer.ConnectionParams().IPAddress, u"10.0.0.9");
  EXPECT_EQ(printer.ConnectionType, 6);

  // No device has number 9. The call must fail before it changes anything, so the active number
  // stays 2.
  devices.LD.LDNumber = 9;
  EXPECT_EQ(printer.SetActiveLD(), kInvalidProperty);
  EXPECT_EQ(printer.ResultCodeDescription, u"Неверное значение свойства LDNumber.");
  EXPECT_EQ(devices.ActiveLDNumber, 2);
}

TEST_F(Parameters, CharLineLengthIsMeasuredOnce) {
  printer.LoadParams(true);
  // The width comes low byte first: 40 01 is 0x0140, or 320 dots. Divided by 12 dots a character
  // that is 26.67, cut down to 26 whole characters.
  device.Answer(0x26, Hex("2600") + Hex("4001 0c 18 00"));  // width 320, character 12
  EXPECT_EQ(printer.GetCharLineLength(), 0);
  EXPECT_EQ(printer.GetDevices().LD.LDCharLineLength, 26);
  // The length is written both to the device being edited and to its entry in the list. The second
  // call is then answered from the stored value, so the register sees command 0x26 once.
  EXPECT_EQ(printer.GetDevices().Items(0).LDCharLineLength, 26);
  EXPECT_EQ(printer.GetCharLineLength(), 0);
  EXPECT_EQ(device.Count(0x26), 1);
}

}  // namespace
}  // namespace tillon::driver

namespace tillon::driver {
namespace {

class CashControlSettings : public Parameters {};

TEST_F(CashControlSettings, DefaultsAreOneCommonSetAndOnePerPort) {
  TCashParams& cash = printer.GetCashParams();
  // One common set at index 0 and one for each port from COM1 to COM256, so a port's number is its
  // index, 256 is the last valid one and 257 throws.
  ASSERT_EQ(cash.GetCount(), 257);
  EXPECT_FALSE(cash.Enabled);
  EXPECT_EQ(cash.Mode, cmCommonParams);
  EXPECT_EQ(cash.GetItem(0).Caption, u"Общие");
  EXPECT_EQ(cash.GetItem(256).Caption, u"COM256");
  for (int i = 0; i < cash.GetCount(); ++i) {
    const TCashParamRec& set = cash.GetItem(i);
    EXPECT_EQ(set.Port, u"4000");
    EXPECT_EQ(set.Host, u"127.0.0.1");
    EXPECT_EQ(set.Password, 30);
    EXPECT_EQ(set.NetProtocol, npTCP);
  }
  // Captions are matched without regard to case.
  EXPECT_EQ(cash.ItemByCaption(u"com3"_s).Caption, u"COM3");
  EXPECT_THROW(cash.GetItem(257), Error);
}

TEST_F(CashControlSettings, TheyAreSavedWithTheSettingsInAFileOfTheirOwn) {
  printer.LoadParams(true);
  TCashParams& cash = printer.GetCashParams();
  cash.Enabled = true;
  cash.Mode = cmPortParams;
  cash.ItemIndex = 4;
  TCashParamRec& com3 = cash.ItemByCaption(u"COM3"_s);
  com3.Host = u"10.0.0.5"_s;
  com3.NetProtocol = npUDP;
  com3.PosControlReceiptSeparator = u"----"_s;
  com3.UseTextAsWareName = true;
  com3.WareNameLineNumber = 2;
  // A copy, since auto drops the reference; the comparison after the reload covers the whole
  // record at once.
  const auto saved = com3;
  ASSERT_EQ(printer.SaveParams(true), 0);
  EXPECT_TRUE(FileExists(ModuleDataPath(TestPath(), u"CashControl.cfg")));

  TFiscalPrinter second;
  // CashControl.cfg is looked for by the models folder, so a second printer must be pointed to the
  // folder that the first one saved in.
  second.SetModelsFolder(TestPath());
  ASSERT_EQ(second.LoadParams(true), 0);
  TCashParams& loaded = second.GetCashParams();
  EXPECT_TRUE(loaded.Enabled);
  EXPECT_EQ(loaded.Mode, cmPortParams);
  EXPECT_EQ(loaded.ItemIndex, 4);
  EXPECT_EQ(loaded.GetCount(), 257);
  // In cmPortParams mode the argument is the port number and picks the set of COM3; the ItemIndex
  // of 4 plays no part.
  EXPECT_EQ(loaded.GetCurrentParam(3), saved);
  EXPECT_EQ(loaded.GetItem(0).Caption, u"Общие");
}

TEST_F(CashControlSettings, APasswordThatCannotBeSealedCostsNoOtherSetting) {
  printer.LoadParams(true);
  TCashParams& cash = printer.GetCashParams();
  cash.ItemByCaption(u"COM3"_s).Password = 4711;
  ASSERT_EQ(printer.SaveParams(true), 0);

  unsetenv("TILLON_FISKORA_PASSWORD_KEY");
  cash.Enabled = true;
  cash.GetItem(0).Host = u"10.0.0.9"_s;
  // Only this password is new. The one of COM3 was sealed by the save above and is unchanged, so
  // the error names COM4 alone.
  cash.ItemByCaption(u"COM4"_s).Password = 77;
  EXPECT_EQ(printer.SaveParams(true), -8);
  EXPECT_EQ(
      printer.ResultCodeDescription,
      u"Ошибка записи параметров: CashControl.cfg Password (COM4): TILLON_FISKORA_PASSWORD_KEY не задан: "
      u"здесь нужен ключ этой установки");
  // A password that cannot be sealed must not reach the file as plain text. The quotes limit the
  // search to a whole attribute value, so 77 inside a longer text does not count.
  EXPECT_FALSE(ReadFile(ModuleDataPath(TestPath(), u"CashControl.cfg")).contains("\"77\""));

  // Read without the key, the sealed passwords are passed over and the rest is read; a save then
  // writes them back untouched.
  TFiscalPrinter other;
  other.SetModelsFolder(TestPath());
  // Unlike a sealed password in the registry, which makes the load return -8 without the key,
  // sealed passwords in this file let it succeed.
  ASSERT_EQ(other.LoadParams(true), 0) << other.ResultCodeDescription;
  EXPECT_TRUE(other.GetCashParams().Enabled);
  EXPECT_EQ(other.GetCashParams().GetItem(0).Host, u"10.0.0.9");
  other.GetCashParams().ItemByCaption(u"COM5"_s).Port = u"5005"_s;
  EXPECT_EQ(other.SaveParams(true), 0) << other.ResultCodeDescription;

  setenv("TILLON_FISKORA_PASSWORD_KEY", "5f66c89dfd819bc172fb9fe40b28d84c", 1);
  TFiscalPrinter keyed;
  keyed.SetModelsFolder(TestPath());
  ASSERT_EQ(keyed.LoadParams(true), 0) << keyed.ResultCodeDescription;
  TCashParams& stored = keyed.GetCashParams();
  EXPECT_TRUE(stored.Enabled);
  EXPECT_EQ(stored.GetItem(0).Host, u"10.0.0.9");
  EXPECT_EQ(stored.ItemByCaption(u"COM3"_s).Password, 4711);
  // COM4 still had the default 30 when the first save sealed it, and the failed sealing of 77 left
  // that text in the file.
  EXPECT_EQ(stored.ItemByCaption(u"COM4"_s).Password, 30) << "the text the file held";
  EXPECT_EQ(stored.ItemByCaption(u"COM5"_s).Port, u"5005");
}

// The list is not filled up to 257 sets: a file with two gives two, and asking for port 5 throws.
// An attribute left out of a set, such as Host, takes its default.
TEST_F(CashControlSettings, AFileWithFewSetsServesOnlyThoseAndABadOneGivesTheDefaults) {
  ReplaceFile(ModuleDataPath(TestPath(), u"CashControl.cfg"),
              "<CashParams Mode=\"cmPortParams\" Enabled=\"true\"><CashParam Caption=\"Общие\"/>"
              "<CashParam Caption=\"COM3\" Port=\"5000\"/></CashParams>");
  ASSERT_EQ(printer.LoadParams(false), 0);
  TCashParams& cash = printer.GetCashParams();
  EXPECT_EQ(cash.GetCount(), 2);
  EXPECT_EQ(cash.GetCurrentParam(3).Port, u"5000");
  EXPECT_EQ(cash.GetCurrentParam(3).Host, u"127.0.0.1");
  EXPECT_THROW(cash.GetCurrentParam(5), Error);

  // An unknown mode discards the file as a whole and brings back all 257 default sets, yet the
  // load still returns 0.
  ReplaceFile(ModuleDataPath(TestPath(), u"CashControl.cfg"), "<CashParams Mode=\"sometimes\"/>");
  ASSERT_EQ(printer.LoadParams(false), 0);
  EXPECT_EQ(cash.GetCount(), 257);
  EXPECT_FALSE(cash.Enabled);

  // A settings value that cannot be read stops the load before the cash control's turn.
  ReplaceFile(ModuleDataPath(TestPath(), u"CashControl.cfg"), "<CashParams Enabled=\"true\"/>");
  UpdateRegistry(RegistryRoot::kCurrentUser, kParam,
                 [](RegistryKey& key) { key.SetText(u"Timeout", u"long"); });
  ASSERT_EQ(printer.LoadParams(false), -8);
  // The file now says true, but the load ended at the mistyped Timeout before reading it, so the
  // false from the previous load's defaults remains.
  EXPECT_FALSE(cash.Enabled);
}

}  // namespace
}  // namespace tillon::driver
