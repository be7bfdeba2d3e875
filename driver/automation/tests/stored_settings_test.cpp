// The driver's settings kept beside its registry key, the storage-type file and the firmware
// update's key, as a client of the module meets them: a store that cannot be written fails the call
// that writes it, and one that is there but cannot be read is not taken for the defaults. A name
// that a folder holds refuses root as well; the memory of a process reads back as an input-output
// error, for root too.
#include <QFile>

#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

QString StorageTypeFile() { return JoinPath(UserDataFolder(), u"KORVEL-T/Fiskora/Fiskora.xml"); }
QString UserRegistryFile() { return JoinPath(StateFolder(), u"registry/user.txt"); }

std::string Description(TillHost& host) { return host.Get("d", "ResultCodeDescription").get<std::string>(); }

// A put that fails comes back to the client as an exception with the reason.
void ExpectPutRefused(TillHost& host, const std::string& property, const Json& value, const QString& named) {
  const Json answer = host.Send({{"on", "d"}, {"set", property}, {"value", value}});
  EXPECT_EQ(answer["ok"], false) << answer.dump();
  EXPECT_THAT(QString::fromStdString(answer.dump()), HasText(named)) << answer.dump();
}

TEST(FiskoraStoredSettings, AStorageTypeThatCannotBeWrittenFailsItsPut) {
  MakeFolders(StorageTypeFile());
  TillHost host;
  host.New("Addin.Fiskora", "d");
  ExpectPutRefused(host, "SaveSettingsType", 0, u"Fiskora.xml"_s);
}

// The file may name the machine's root: the user's settings are not loaded, nor saved, in its place.
TEST(FiskoraStoredSettings, AStorageTypeThatCannotBeReadFailsTheLoadAndTheSave) {
  MakeFolders(FolderOf(StorageTypeFile()));
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, StorageTypeFile()));
  TillHost host;
  host.New("Addin.Fiskora", "d");
  for (const char* method : {"LoadParams", "SaveParams"}) {
    EXPECT_EQ(host.Call("d", method), -8) << method;
    EXPECT_THAT(QString::fromStdString(Description(host)), HasText(u"Fiskora.xml"_s)) << method;
  }
  EXPECT_FALSE(FileExists(UserRegistryFile())) << "nothing was saved into the user's root";
}

// The firmware update's settings of the driver's properties: each put keeps the others stored.
TEST(FiskoraStoredSettings, AFirmwareUpdatePutKeepsTheOtherStoredSettings) {
  {
    TillHost host;
    host.New("Addin.Fiskora", "d");
    host.Set("d", "FWUpdateServerURL", "http://127.0.0.1:9/check");
    host.Set("d", "FWUpdatePollInterval", 40);
  }
  TillHost host;
  host.New("Addin.Fiskora", "d");
  host.Set("d", "FWUpdateEnabled", true);
  EXPECT_EQ(host.Get("d", "FWUpdateServerURL"), "http://127.0.0.1:9/check");
  EXPECT_EQ(host.Get("d", "FWUpdatePollInterval"), 40);
  EXPECT_EQ(host.Get("d", "FWUpdateEnabled"), true);
}

TEST(FiskoraStoredSettings, FirmwareUpdateSettingsThatCannotBeStoredOrReadAreRefused) {
  TillHost host;
  host.New("Addin.Fiskora", "d");
  MakeFolders(UserRegistryFile());
  for (const auto& [property, value] : {std::pair<std::string, Json>{"FWUpdateEnabled", true},
                                        {"FWUpdatePollInterval", 40},
                                        {"FWUpdateServerURL", "http://127.0.0.1:9/check"}}) {
    SCOPED_TRACE(property);
    ExpectPutRefused(host, property, value, u"user.txt"_s);
    const Json got = host.Send({{"on", "d"}, {"get", property}});
    EXPECT_EQ(got["ok"], false) << "not the default: " << got.dump();
  }
}

}  // namespace
}  // namespace tillon
