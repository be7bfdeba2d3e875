/*
 * Checks the list of logical devices, its storage in the registry and the setting that picks the
 * registry root. The tests work the list through its LD record: they set LDNumber or other fields
 * there, and GetParamLD, SetParamLD and DeleteLD then act on the device of that number, while
 * AddLD makes a new one from the record. Load and Save move the whole list between memory and the
 * subkeys of one key. Two tests save from other processes, one of which is killed, to see that a
 * load finds one whole save and no mixture.
 */
#include "driver/model/logic_devices.h"

#include "driver/common/driver_error.h"
#include "driver/model/storage_type.h"
#include "platform/storage/files.h"
#include "platform/testing/forked_child.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

const QString kKey = QString::fromUtf16(kLogicDevicesKey);

// Writes a subkey by hand, past Save, so that a test can begin from what Save itself would not
// leave, such as equal numbers or subkeys named by letters. An empty name leaves the Name value
// out.
void StoreDevice(const QString& subkey, int32_t number, const QString& name = {}) {
  UpdateRegistry(RegistryRoot::kCurrentUser, kKey + u'\\' + subkey, [&](RegistryKey& key) {
    key.SetInteger(u"Number", number);
    if (!name.isEmpty()) key.SetText(u"Name", name);
  });
}

std::vector<int32_t> Numbers(const TLogicDevices& list) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < list.Count(); ++i) numbers.push_back(list.Items(i).LDNumber);
  return numbers;
}

// The code and text of the driver error that `action` raises.
template <class Action>
std::pair<int, QString> Raised(Action&& action) {
  // Another type of exception is not caught here and fails the test.
  try {
    action();
  } catch (const EDriverError& e) {
    return {e.ErrorCode(), QString::fromUtf8(e.what())};
  }
  // Code 0 with no text means that nothing was raised.
  return {0, {}};
}

TEST(LogicDevices, LoadWithoutKeyMakesOneActiveDevice) {
  TLogicDevices list;
  list.Load(1);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.LD.LDName, u"Устройство №1");
  EXPECT_EQ(list.LD.LDNumber, 1);
  EXPECT_EQ(list.ActiveLDNumber, 1);
  EXPECT_EQ(list.LD.LDTCPPort, 1002);
  EXPECT_EQ(list.LD.LDTimeout, 300);
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kCurrentUser, kKey));  // reading writes nothing
}

TEST(LogicDevices, LoadSortsAndKeepsStoredNumbersUnique) {
  StoreDevice(u"a"_s, 5);
  StoreDevice(u"b"_s, 2);
  StoreDevice(u"c"_s, 3);
  StoreDevice(u"d"_s, 3, u"second three"_s);
  // Number on the list's own key says which device is current; in a subkey it is the number of
  // that device.
  UpdateRegistry(RegistryRoot::kCurrentUser, kKey, [](RegistryKey& key) { key.SetInteger(u"Number", 7); });
  TLogicDevices list;
  list.Load(1);
  // The second 3 takes the smallest free number; 7 is no device, so the first one is current.
  EXPECT_THAT(Numbers(list), ElementsAre(1, 2, 3, 5));
  EXPECT_EQ(list.Items(0).LDName, u"second three");
  EXPECT_EQ(list.LDIndex, 0);
  EXPECT_EQ(list.LD.LDNumber, 1);
  EXPECT_EQ(list.ActiveLDNumber, 1);
}

TEST(LogicDevices, ValueOfWrongTypeRaisesButLeavesAnActiveDevice) {
  UpdateRegistry(RegistryRoot::kCurrentUser, kKey + u"\\0", [](RegistryKey& key) {
    key.SetInteger(u"Number", 4);
    key.SetText(u"Timeout", u"long");
  });
  TLogicDevices list;
  EXPECT_THROW(list.Load(1), std::exception);
  // The error reaches the caller, yet the device whose Timeout could not be read stays in the list
  // and is active.
  EXPECT_THAT(Numbers(list), ElementsAre(4));
  EXPECT_EQ(list.ActiveLDNumber, 4);
}

TEST(LogicDevices, SaveLeavesExactlyTheList) {
  // Left from an earlier save of a longer list.
  for (int i = 0; i < 5; ++i) StoreDevice(QString::number(i), 10 + i);
  TLogicDevices list;
  list.Load(1);
  // The list holds 10 to 14. Without 12 four devices are left, so the save has to number the
  // subkeys afresh from 0 to 3 and remove the fifth.
  list.LD.LDNumber = 12;
  list.DeleteLD();
  list.LD.LDNumber = 11;
  list.LD.LD1CLineLength = 57;
  list.SetParamLD();
  // The number in LD at the time of the save is the one expected back as the current device.
  list.LD.LDNumber = 11;
  list.Save(1);

  const RegistryKey key = ReadRegistry(RegistryRoot::kCurrentUser, kKey).value();
  EXPECT_THAT(key.KeyNames(), ElementsAre(u"0", u"1", u"2", u"3"));
  EXPECT_EQ(key.Integer(u"Number"), 11);
  EXPECT_EQ(key.Find(u"0")->Integer(u"Baudrate"), 1);  // spelt with a lower-case r

  TLogicDevices again;
  again.Load(1);
  EXPECT_THAT(Numbers(again), ElementsAre(10, 11, 13, 14));
  EXPECT_EQ(again.LD.LDNumber, 11);
  EXPECT_EQ(again.LD.LD1CLineLength, 40);  // kept only in memory
}

// Without the settings' key a save keeps what each device's password was stored as, and names the
// devices whose changed password it could not store; every other value is saved.
TEST(LogicDevices, ASaveWithoutTheKeyKeepsTheStoredPasswordsAndNamesTheChangedOnes) {
  UpdateRegistry(RegistryRoot::kCurrentUser, kKey + u"\\0", [](RegistryKey& key) {
    key.SetInteger(u"Number", 1);
    key.SetInteger(u"SysAdminPassword", 62839105);  // an earlier version's plain number
  });
  StoreDevice(u"1"_s, 2, u"Касса 2"_s);
  TLogicDevices list;
  list.Load(1);
  // A password stored as a plain number is read without the key; it is storing a changed one that
  // needs it.
  EXPECT_EQ(list.LD.LDSysAdminPassword, 62839105);
  list.LD.LDNumber = 2;
  // Fills LD from device 2. Without this SetParamLD would write the values of device 1, still in
  // LD, over those of device 2.
  list.GetParamLD();
  list.LD.LDSysAdminPassword = 41726395;
  list.LD.LDTimeout = 777;
  list.SetParamLD();
  try {
    list.Save(1);
    ADD_FAILURE() << "the changed password was not answered";
  } catch (const std::exception& error) {
    EXPECT_EQ(ErrorText(error),
              u"Logical Devices SysAdminPassword (Касса 2): TILLON_FISKORA_PASSWORD_KEY не задан: "
              u"здесь нужен ключ этой установки");
  }
  // The save raised and still wrote: the new timeout is there, the unchanged password is as it
  // was, and the changed one is left out.
  const RegistryKey key = ReadRegistry(RegistryRoot::kCurrentUser, kKey).value();
  EXPECT_EQ(key.Find(u"0")->Integer(u"SysAdminPassword"), 62839105);
  EXPECT_FALSE(key.Find(u"1")->Has(u"SysAdminPassword"));
  EXPECT_EQ(key.Find(u"1")->Integer(u"Timeout"), 777);
}

TEST(LogicDevices, DeleteAfterSaveRemovesTheDevicesOwnKey) {
  StoreDevice(u"0"_s, 5);
  StoreDevice(u"1"_s, 2);
  TLogicDevices list;
  list.Load(1);
  list.Save(1);  // 2 now lives under "0", 5 under "1"
  // DeleteLD takes the subkey away at once, with no further Save. It must go by the name that the
  // save gave, "0"; the name known from the load, "1", belongs to device 5 by now, and that device
  // would be lost.
  list.LD.LDNumber = 2;
  list.DeleteLD();

  TLogicDevices again;
  again.Load(1);
  EXPECT_THAT(Numbers(again), ElementsAre(5));
}

TEST(LogicDevices, AddTakesTheFirstFreeNumberAndSorts) {
  TLogicDevices list;
  list.Load(1);
  for (int i = 0; i < 3; ++i) list.AddLD();  // 1 2 3 4
  list.LD.LDNumber = 3;
  list.DeleteLD();
  EXPECT_EQ(list.GetFreeNumber(), 3);
  list.LD.LDName = u"касса"_s;
  // LD gives the new device its fields, but the number is the smallest free one, 3. Sorting puts
  // it at index 2, and LDIndex follows it there.
  list.AddLD();
  EXPECT_THAT(Numbers(list), ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(list.LDIndex, 2);
  EXPECT_EQ(list.LD.LDNumber, 3);
  EXPECT_EQ(list.Items(2).LDName, u"касса");
}

TEST(LogicDevices, ChecksTheWorkingProperties) {
  struct Case {
    void (*set)(TLogicDeviceData&);
    const char* refused;  // nullptr when accepted
  };
  // COM numbers go up to 256 and connection types up to 6. One more is refused, and so are 0 for
  // the COM number and -1 for the connection type.
  const Case cases[] = {
      {[](TLogicDeviceData& d) { d.LDComNumber = 0; }, "LDComNumber"},
      {[](TLogicDeviceData& d) { d.LDComNumber = 257; }, "LDComNumber"},
      {[](TLogicDeviceData& d) { d.LDComNumber = 256; }, nullptr},
      {[](TLogicDeviceData& d) { d.LDBaudRate = -1; }, "LDBaudRate"},
      {[](TLogicDeviceData& d) { d.LDBaudRate = 10; }, "LDBaudRate"},
      {[](TLogicDeviceData& d) { d.LDConnectionType = 6; }, nullptr},
      {[](TLogicDeviceData& d) { d.LDConnectionType = 7; }, "LDConnectionType"},
      {[](TLogicDeviceData& d) { d.LDConnectionType = -1; }, "LDConnectionType"},
      {[](TLogicDeviceData& d) { d.LDTCPPort = -1; }, "LDTCPPort"},
  };
  for (const Case& c : cases) {
    // Each row has a list of its own, so a bad value left in LD cannot spoil the next row. With
    // nothing stored, Load gives one device, hence the counts 2 and 1 below.
    TLogicDevices list;
    list.Load(1);
    c.set(list.LD);
    const auto [code, text] = Raised([&] { list.AddLD(); });
    if (c.refused == nullptr) {
      EXPECT_EQ(code, 0) << text;
      EXPECT_EQ(list.Count(), 2);
    } else {
      EXPECT_EQ(code, kInvalidProperty);
      EXPECT_EQ(text, u"Неверное значение свойства "_s + QString::fromLatin1(c.refused) + u'.');
      EXPECT_EQ(list.Count(), 1);
    }
  }
}

TEST(LogicDevices, LimitOf256BindsAddingOnly) {
  TLogicDevices list;
  list.Load(1);
  while (list.Count() < kMaxLogicDevices) list.AddLD();
  // The 257th device is refused with the code of a bad property but a text of its own.
  const auto [code, text] = Raised([&] { list.AddLD(); });
  EXPECT_EQ(code, kInvalidProperty);
  EXPECT_EQ(text, u"Количество логических устройств не может быть больше 256.");
  // A full list can still be edited, since SetParamLD changes a device that is already there.
  list.LD.LDNumber = 200;
  list.LD.LDName = u"edited"_s;
  EXPECT_EQ(Raised([&] { list.SetParamLD(); }).first, 0);
  EXPECT_EQ(list.ItemByNumber(200)->LDName, u"edited");
}

TEST(LogicDevices, OperationsNameTheMissingProperty) {
  TLogicDevices list;
  list.Load(1);
  // The one loaded device has number 1 and index 0. Number 9, index 1 and active number 0 all miss
  // it, and each error names the property that was wrong.
  list.LD.LDNumber = 9;
  EXPECT_EQ(Raised([&] { list.GetParamLD(); }).second, u"Неверное значение свойства LDNumber.");
  EXPECT_EQ(Raised([&] { list.DeleteLD(); }).second, u"Неверное значение свойства LDNumber.");
  list.LDIndex = 1;
  EXPECT_EQ(Raised([&] { list.EnumLD(); }).second, u"Неверное значение свойства LDIndex.");
  list.ActiveLDNumber = 0;
  EXPECT_EQ(Raised([&] { list.GetActiveLD(); }).second, u"Неверное значение свойства ActiveLDNumber.");
}

TEST(LogicDevices, DeletingTheLastPositionMovesTheIndex) {
  TLogicDevices list;
  list.Load(1);
  list.LD.LDName = u"two"_s;
  list.AddLD();
  list.LD.LDName = u"three"_s;
  list.AddLD();
  list.ActiveLDNumber = 3;
  ASSERT_EQ(list.LDIndex, 2);
  list.LD.LDNumber = 3;
  list.DeleteLD();
  // The deleted device was the active one, so none is active now, which is 0. Its index 2 is past
  // the end too: LDIndex drops to the last position, 1, and LD is filled from the device there.
  EXPECT_EQ(list.ActiveLDNumber, 0);
  EXPECT_EQ(list.LDIndex, 1);
  EXPECT_EQ(list.LD.LDName, u"two");
  list.LD.LDNumber = 1;
  list.DeleteLD();
  list.LD.LDNumber = 2;
  list.DeleteLD();
  EXPECT_EQ(list.Count(), 0);
  // An empty list has no position to point to.
  EXPECT_EQ(list.LDIndex, -1);
}

// A list of `count` devices named after `tag`, numbered 1 to count.
TLogicDevices Named(const QString& tag, int count) {
  TLogicDevices list;
  for (int i = 0; i < count; ++i) {
    // Add hands out the device in the list itself, so the name is set without going through LD.
    TLogicDevice& device = list.Add();
    device.LDName = tag;
  }
  return list;
}

// Every load sees one saved list whole: all names alike and the length that name was saved with.
void ExpectWhole(const TLogicDevices& list) {
  // Leaves the helper on an empty list, where there is no first device to read the name from.
  ASSERT_GT(list.Count(), 0);
  const QString tag = list.Items(0).LDName;
  // The name tells who saved the list: three devices from the parent, seven from the child, and
  // one for any other name, such as the device that Load makes when nothing is stored. A mixture
  // of two saves shows up as a wrong count or a differing name.
  const int expected = tag == u"parent" ? 3 : tag == u"child" ? 7 : 1;
  EXPECT_EQ(list.Count(), expected) << tag;
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Items(i).LDName, tag);
}

TEST(LogicDevices, AnotherProcessSeesWholeSavesOnly) {
  ForkedChild child([] {
    TLogicDevices list = Named(u"child"_s, 7);
    for (int i = 0; i < 150; ++i) list.Save(1);
  });
  TLogicDevices mine = Named(u"parent"_s, 3);
  for (int i = 0; i < 150; ++i) {
    mine.Save(1);
    // A new list on each round, so what it shows comes from the registry and not from memory. The
    // child may have saved since, so either process's list is right here.
    TLogicDevices seen;
    seen.Load(1);
    ExpectWhole(seen);
  }
  ASSERT_TRUE(child.Succeeded());

  // The other process's last save is what a new load shows, once this one stops saving.
  ASSERT_TRUE(ForkedChild([] { Named(u"child"_s, 7).Save(1); }).Succeeded());
  TLogicDevices seen;
  seen.Load(1);
  EXPECT_EQ(seen.Count(), 7);
  ExpectWhole(seen);
}

// Saves version 1, 2, ... of the list: version n has n % 20 + 1 devices, each named "v<n>".
TILLON_TEST_CHILD(DeviceListSaver) {
  Acknowledge("ready");
  // The loop has no end; the process runs until it is killed.
  for (int n = FirstVersion();; ++n) {
    // The length changes with each version, and after version 19 with twenty devices comes version
    // 20 with one, so subkeys left from an older save would show in the count.
    Named(u"v%1"_s.arg(n), n % 20 + 1).Save(1);
    // Sent once Save has returned, so a number that was acknowledged stands for a finished save.
    Acknowledge(QByteArray::number(n));
  }
}

TEST(LogicDevicesKill, AListSavedBeforeAKillIsLoadedWhole) {
  KillVersionWriter("DeviceListSaver", std::chrono::milliseconds(40), [] {
    TLogicDevices seen;
    seen.Load(1);
    const QString name = seen.Items(0).LDName;
    // A name not made of v and a number gives 0, which means that no version was found.
    const int found = name.startsWith(u'v') ? name.mid(1).toInt() : 0;
    if (found > 0) {
      EXPECT_EQ(seen.Count(), found % 20 + 1);
      for (int i = 0; i < seen.Count(); ++i) EXPECT_EQ(seen.Items(i).LDName, name);
    }
    return found;
  });
}

TEST(StorageType, FileChoosesTheRootOncePerProcess) {
  // The type is kept for the life of the process. Dropping the kept value makes the next call read
  // the file, as a new process would.
  ResetStorageTypeCache();
  EXPECT_EQ(GetStorageRoot(), RegistryRoot::kCurrentUser);  // reads no file
  EXPECT_EQ(GetStorageType(), 1);
  EXPECT_FALSE(QFile::exists(TXmlDriverParams::GetFileName()));  // reading makes no file

  SetStorageType(0);
  EXPECT_EQ(GetStorageRoot(), RegistryRoot::kLocalMachine);
  ResetStorageTypeCache();
  EXPECT_EQ(GetStorageType(), 0);

  // A value other than 0 and 1 is stored and given back as it is, and its root is the current
  // user's, as for 1.
  SetStorageType(5);
  ResetStorageTypeCache();
  EXPECT_EQ(GetStorageType(), 5);
  EXPECT_EQ(GetStorageRoot(), RegistryRoot::kCurrentUser);

  // Text that is no number and, further down, a root element of another name both give type 1.
  ReplaceFile(TXmlDriverParams::GetFileName(),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Root><StorageType>x</StorageType></Root>");
  ResetStorageTypeCache();
  EXPECT_EQ(GetStorageType(), 1);
  ReplaceFile(TXmlDriverParams::GetFileName(), "<Other/>");
  ResetStorageTypeCache();
  EXPECT_EQ(GetStorageType(), 1);
  // Leaves no kept type behind for tests that run later in the same process.
  ResetStorageTypeCache();
}

}  // namespace
}  // namespace tillon::driver
