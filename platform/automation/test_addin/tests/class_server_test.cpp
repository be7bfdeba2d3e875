#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <thread>

#include "platform/automation/addin.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/com_server.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

constexpr char16_t kClsid[] = u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D301}";
constexpr char16_t kOtherClsid[] = u"{00000000-0000-0000-0000-000000000001}";

QString ModulePath() { return BuildPath(u"lib/TestAddIn.so"_s); }

int Tillreg(const QStringList& arguments) {
  return QProcess::execute(BuildPath(u"bin/tillreg"_s), arguments);
}

HResult CreationStatus(QStringView name) {
  try {
    CreateObject(name);
    return hr::kOk;
  } catch (const AutomationError& error) {
    return error.Code();
  }
}

QString Registered(const QString& path, QStringView name = {}) {
  const auto key = ReadRegistry(RegistryRoot::kClasses, path);
  return key ? key->Text(name).value_or(u"(no value)"_s) : u"(no key)"_s;
}

void SetRegistered(const QString& path, QStringView text) {
  UpdateRegistry(RegistryRoot::kClasses, path, [&](RegistryKey& key) { key.SetText({}, text); });
}

TEST(ClassCreation, FindsABuiltModuleWithoutRegistration) {
  for (const char16_t* name :
       {u"addin.TESTADDIN", u"AddIn.TestAddIn.1", u"{6d1b0c52-3f7a-4e19-9b64-0a52c7e1d301}"}) {
    const ObjectPtr object = CreateObject(name);
    EXPECT_EQ(Variant(object).Call(u"Сложить", 1, 2, 3), Variant(6));
    EXPECT_TRUE(Query<IInitDone>(object) && Query<ILanguageExtender>(object));
  }
}

TEST(ClassCreation, WhatAMemberRaisesNamesTheClassProgIdAsItsSource) {
  for (const char16_t* name : {u"AddIn.TestAddIn", u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D301}"}) {
    const auto object = std::dynamic_pointer_cast<Dispatch>(CreateObject(name));
    ASSERT_TRUE(object);
    Variant args[] = {u"broken"_s};
    const CallResult raised = object->Invoke(*object->FindMember(u"Raise"), InvokeKind::kCall, args);
    EXPECT_EQ(raised.status, hr::kException);
    EXPECT_EQ(raised.description, u"broken");
    EXPECT_EQ(raised.source, u"AddIn.TestAddIn.1") << QString::fromUtf16(name);
    const CallResult refused = object->Invoke(*object->FindMember(u"Raise"), InvokeKind::kCall, {});
    EXPECT_EQ(refused.status, hr::kBadParamCount);
    EXPECT_EQ(refused.source, u"") << "only a raised exception has a source";
  }
}

TEST(ClassCreation, TellsWhyItFailed) {
  EXPECT_EQ(CreationStatus(u"No.Such"), hr::kBadClassString);
  EXPECT_EQ(CreationStatus(u""), hr::kBadClassString);
  EXPECT_EQ(CreationStatus(kOtherClsid), hr::kClassNotRegistered);
  EXPECT_EQ(CreationStatus(u"AddIn.TestBroken"), hr::kAccessDenied);
  EXPECT_EQ(RaisedText([] { CreateObject(u"AddIn.TestBroken"); }), u"This class cannot be created");

  SetRegistered(u"CLSID\\"_s + kOtherClsid + u"\\InprocServer32", ModulePath());
  EXPECT_EQ(CreationStatus(kOtherClsid), hr::kClassNotAvailable);
  SetRegistered(u"CLSID\\"_s + kClsid + u"\\InprocServer32", TestPath(u"gone.so"_s));
  EXPECT_EQ(CreationStatus(u"AddIn.TestAddIn"), hr::kModuleNotFound);
}

// A registered module is code that runs as the till, root included: a copy of it in a folder that
// another account may change is refused, named with who may change it, and never loaded.
TEST(ClassCreation, AModuleThatAnotherAccountMayChangeIsNeverLoaded) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can make a folder of another account";
  struct Case {
    const char* what;
    uint32_t owner;
    mode_t mode;
    const char16_t* refusal;  // null: loaded
  };
  const Case cases[] = {
      {"another account's folder", 65534, 0755, u"uid 65534"},
      {"a folder every account writes", 0, 0777, u"открыт для записи всем"},
      {"root's own folder", 0, 0755, nullptr},
  };
  int index = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const QString folder = TestPath(u"modules%1"_s.arg(++index)), copy = folder + u"/TestAddIn.so";
    MakeFolders(folder);
    ReplaceFile(copy, ReadFile(ModulePath()));
    ASSERT_EQ(chown(folder.toUtf8().constData(), row.owner, row.owner), 0);
    ASSERT_EQ(chmod(folder.toUtf8().constData(), row.mode), 0);
    const QString clsid = u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D30%1}"_s.arg(index + 1);
    SetRegistered(u"CLSID\\"_s + clsid + u"\\InprocServer32", copy);
    const auto loaded = [&] { return ReadFile(u"/proc/self/maps"_s).contains(copy.toUtf8()); };
    if (!row.refusal) {
      EXPECT_EQ(CreationStatus(clsid), hr::kClassNotAvailable);  // no class of that CLSID in it
      EXPECT_TRUE(loaded());
      continue;
    }
    EXPECT_EQ(CreationStatus(clsid), hr::kAccessDenied);
    const QString refused = RaisedText([&] { CreateObject(clsid); });
    EXPECT_TRUE(refused.contains(copy) && refused.contains(QStringView(row.refusal)))
        << refused.toStdString();
    EXPECT_FALSE(loaded());
  }
}

TEST(ClassCreation, FollowsTheRegistryToTheCurrentVersion) {
  SetRegistered(u"Other.Name\\CurVer"_s, u"Other.Name.2");
  SetRegistered(u"Other.Name.2\\CLSID"_s, kClsid);
  EXPECT_EQ(CreationStatus(u"other.name"), hr::kOk);
}

TEST(ClassCreation, TheLatestLocalClassStandsInWhileItLives) {
  const ObjectPtr first = std::make_shared<Unknown>();
  const ObjectPtr second = std::make_shared<Unknown>();
  {
    const LocalClass outer(kClsid, [&] { return first; });
    {
      const LocalClass inner(kClsid, [&] { return second; });
      EXPECT_EQ(CreateObject(kClsid), second);
    }
    EXPECT_EQ(CreateObject(u"AddIn.TestAddIn"), first);
  }
  EXPECT_TRUE(Query<IInitDone>(CreateObject(kClsid)));
}

TEST(ClassCreationThreads, EveryThreadGetsObjectsOfItsOwn) {
  std::vector<std::jthread> threads;
  for (int number = 0; number < 6; ++number) {
    threads.emplace_back([number] {
      const QString alias = u"Local."_s + QString::number(number);
      for (int round = 0; round < 50; ++round) {
        const LocalClass local(alias, [] { return CreateObject(u"AddIn.TestAddIn"); });
        const Variant object = CreateObject(alias);
        object.Set(u"Value", number);
        EXPECT_EQ(object.Get(u"Value"), Variant(number));
      }
    });
  }
  threads.clear();
  EXPECT_EQ(SharedLibrary(ModulePath()).Require<DllCanUnloadNowFunction>("DllCanUnloadNow")(), hr::kOk);
}

TEST(ClassServer, IsInUseWhileAnObjectOrALockLives) {
  const SharedLibrary module(ModulePath());
  const auto can_unload = module.Require<DllCanUnloadNowFunction>("DllCanUnloadNow");
  std::shared_ptr<IClassFactory> factory;
  ASSERT_EQ(module.Require<DllGetClassObjectFunction>("DllGetClassObject")(kClsid, &factory), hr::kOk);

  ObjectPtr object = factory->CreateInstance().value.ToObject()->shared_from_this();
  EXPECT_EQ(can_unload(), hr::kFalse);
  object.reset();
  EXPECT_EQ(can_unload(), hr::kOk);
  factory->LockServer(true);
  EXPECT_EQ(can_unload(), hr::kFalse);
  factory->LockServer(false);
  EXPECT_EQ(can_unload(), hr::kOk);
}

TEST(ClassServer, ExportsTheFiveFunctionsAndNothingElse) {
  QProcess nm;
  nm.start(u"nm"_s, {u"--dynamic"_s, u"--defined-only"_s, u"--just-symbols"_s, ModulePath()});
  ASSERT_TRUE(nm.waitForFinished(-1));
  EXPECT_EQ(QString::fromUtf8(nm.readAllStandardOutput().simplified()),
            u"DllCanUnloadNow DllGetClassObject DllInstall DllRegisterServer DllUnregisterServer");
}

TEST(Registration, WritesItsKeysAndRemovesOnlyThose) {
  const SharedLibrary module(ModulePath());
  const QString key = u"CLSID\\"_s + kClsid;
  const QString library = u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D300}"_s;
  const std::pair<QString, QString> expected[] = {
      {key, u"Test add-in"_s},
      {key + u"\\InprocServer32", module.Path()},
      {key + u"\\ProgID", u"AddIn.TestAddIn.1"_s},
      {key + u"\\VersionIndependentProgID", u"AddIn.TestAddIn"_s},
      {key + u"\\TypeLib", library},
      {key + u"\\Version", u"2.17"_s},
      {key + u"\\Control", u"(no value)"_s},
      {key + u"\\ToolboxBitmap32", module.Path() + u",1"},
      {u"AddIn.TestAddIn.1\\CLSID"_s, QStringView(kClsid).toString()},
      {u"AddIn.TestAddIn\\CurVer"_s, u"AddIn.TestAddIn.1"_s},
      {u"TypeLib\\" + library + u"\\2.11", u"TestAddInLib"_s},
      {u"TypeLib\\" + library + u"\\2.11\\419\\win32", module.Path()},
  };
  SetRegistered(u"CLSID\\"_s + kOtherClsid, u"Another class");

  ASSERT_EQ(module.Require<DllRegisterServerFunction>("DllRegisterServer")(), hr::kOk);
  for (const auto& [path, text] : expected) EXPECT_EQ(Registered(path), text) << path;
  EXPECT_EQ(Registered(key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");

  ASSERT_EQ(module.Require<DllUnregisterServerFunction>("DllUnregisterServer")(), hr::kOk);
  for (const auto& [path, text] : expected) EXPECT_EQ(Registered(path), u"(no key)") << path;
  EXPECT_EQ(Registered(u"CLSID\\"_s + kOtherClsid), u"Another class");
}

TEST(Registration, FailsWithAStatusWhenTheRegistryCannotBeWritten) {
  const QString file = TestPath(u"file"_s);
  ReplaceFile(file, "not a folder");
  qputenv("TILLON_HOME", file.toUtf8());
  EXPECT_EQ(SharedLibrary(ModulePath()).Require<DllInstallFunction>("DllInstall")(1, u"USER"), hr::kFail);
  EXPECT_EQ(Tillreg({ModulePath()}), 1);
}

TEST(Tillreg, RegistersForTheUserAlone) {
  const QStringView path = u"Software\\Classes\\AddIn.TestAddIn";
  ASSERT_EQ(Tillreg({u"--user"_s, ModulePath()}), 0);
  EXPECT_TRUE(ReadRegistry(RegistryRoot::kCurrentUser, path));
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kLocalMachine, path));
  ASSERT_EQ(Tillreg({u"--unregister"_s, u"--user"_s, ModulePath()}), 0);
  EXPECT_FALSE(ReadRegistry(RegistryRoot::kCurrentUser, path));
  EXPECT_EQ(Tillreg({u"--usr"_s, ModulePath()}), 2);
}

TEST(Tillreg, ListsOnlyTheModulesClassesAndRegistersNothing) {
  SetRegistered(u"CLSID\\"_s + kOtherClsid, u"Another class");
  ASSERT_TRUE(QFile::copy(ModulePath(), TestPath(u"Copy.so"_s)));
  ASSERT_EQ(Tillreg({u"--list"_s, TestPath(u"Copy.so"_s)}), 0);
  EXPECT_EQ(QString::fromUtf8(ReadFile(TestPath(u"Copy.classes"_s))),
            u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D301}\tAddIn.TestAddIn.1\tAddIn.TestAddIn\n"
            u"{6D1B0C52-3F7A-4E19-9B64-0A52C7E1D302}\tAddIn.TestBroken\n");
  EXPECT_EQ(Registered(u"AddIn.TestAddIn"_s), u"(no key)");
}

}  // namespace
}  // namespace tillon
