// Registering the driver module writes the keys by which clients find the class.
#include "platform/automation/com_server.h"
#include "platform/io/library.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// The class id of the Fiskora coclass in type_library.h. The path leaves out the root, which is
// given apart at each read.
constexpr char16_t kClassKey[] = u"Software\\Classes\\CLSID\\{E187099F-8C5C-4723-8866-D8DBB6353ADE}";

TEST(FiskoraRegistration, ForTheUserWritesTheClassItsProgIdAndItsControlKeys) {
  const QString module = BuildPath(u"lib/Fiskora.so"_s);
  SharedLibrary library(module);
  // DllInstall takes 1 to install and 0 to remove, and the text picks the user's registration. An
  // assertion, since the reads below need the key.
  ASSERT_EQ(library.Require<DllInstallFunction>("DllInstall")(1, u"user"), hr::kOk);

  const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kCurrentUser, kClassKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Text(u""), u"KORVEL-T: Fiskora");
  // Tells a missing key from a key that lacks the value, so a failed comparison shows which of the
  // two it was.
  const auto text = [&](QStringView path, QStringView name = u"") -> QString {
    const RegistryKey* sub = key->Find(path);
    return sub ? sub->Text(name).value_or(u"(none)"_s) : u"(no key)"_s;
  };
  EXPECT_EQ(text(u"ProgID"), u"Addin.Fiskora");
  EXPECT_EQ(text(u"InprocServer32", u"ThreadingModel"), u"Apartment");
  EXPECT_EQ(text(u"TypeLib"), u"{332C8050-469C-4B4D-A192-68CD3CB252BA}");
  // Major and minor of the type library, joined by a dot.
  EXPECT_EQ(text(u"Version"), u"5.17");
  EXPECT_EQ(text(u"MiscStatus"), u"0");
  EXPECT_EQ(text(u"MiscStatus\\1"), u"132497");
  EXPECT_EQ(text(u"Verb\\0"), u"Properties,0,2");
  EXPECT_TRUE(key->Find(u"Control"));
  EXPECT_TRUE(text(u"ToolboxBitmap32").endsWith(u",1"));

  ASSERT_EQ(library.Require<DllInstallFunction>("DllInstall")(0, u"user"), hr::kOk);
  // Removal must take away the class key itself, not just empty it.
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kCurrentUser, kClassKey));
}

}  // namespace
}  // namespace tillon
