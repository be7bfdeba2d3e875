// The driver object in this process, made by ProgID from the built module: its member table, the
// 1C lists over it, the conversions to and from the engine's values, and the call log.
#include "driver/automation/fiskora49_members.h"
#include "driver/automation/table_writer.h"
#include "driver/automation/type_library.h"
#include "platform/automation/addin.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/planted.h"
#include "platform/testing/testing.h"
#include "tillon_version.h"

namespace tillon {
namespace {

using testing::HasSubstr;
using testing::Not;

class FiskoraObject : public testing::Test {
 protected:
  FiskoraObject()
      : object_(CreateObject(u"Addin.Fiskora")),
        dispatch_(std::dynamic_pointer_cast<Dispatch>(object_)),
        addin_(std::dynamic_pointer_cast<ILanguageExtender>(object_)) {}
  ~FiskoraObject() override { Put(u"LogOn", false); }

  Variant Get(QStringView name) { return Run(name, InvokeKind::kCall, {}).ValueOrRaise(); }
  void Put(QStringView name, Variant value) {
    Variant args[] = {std::move(value)};
    Run(name, InvokeKind::kPut, args).ValueOrRaise();
  }
  CallResult Run(QStringView name, InvokeKind kind, Args args) {
    const std::optional<DispId> id = dispatch_->FindMember(name);
    if (!id) throw Error(u"no member "_s + name);
    return dispatch_->Invoke(*id, kind, args);
  }
  void StartLog() {
    Put(u"ComLogFile", log_);
    Put(u"LogOn", true);
  }
  QString Log() { return FromAnsi(ReadFile(log_)); }

  const QString log_ = TestPath(u"driver.log"_s);
  ObjectPtr object_;
  std::shared_ptr<Dispatch> dispatch_;
  std::shared_ptr<ILanguageExtender> addin_;
};

TEST_F(FiskoraObject, TheTableHoldsTheWholeInterfaceChainInOrder) {
  ASSERT_TRUE(dispatch_ && addin_);
  const std::span<const MemberInfo> members = dispatch_->GetTypeInfo()->Members();
  ASSERT_EQ(members.size(), 1226u);
  size_t entries = 0;
  std::set<DispId> ids;
  for (const MemberInfo& member : members) {
    entries += member.is_method ? 1 : int(member.readable) + int(member.writable);
    ids.insert(member.id);
  }
  EXPECT_EQ(entries, 1821u);  // the function descriptions of the type library's chain
  EXPECT_EQ(ids.size(), members.size());
  EXPECT_EQ(members.front().name, u"AddLD");
  EXPECT_EQ(members.back().name, u"TrovinReadParam");
  EXPECT_EQ(members.back().id, 0x98d);
}

// Each interface of the chain starts where the library says and declares as many function
// descriptions as the library counts for it.
TEST_F(FiskoraObject, EachInterfaceHoldsTheEntriesThatTheLibraryCounts) {
  const std::span<const MemberInfo> members = dispatch_->GetTypeInfo()->Members();
  std::vector<const driver::library::InterfaceInfo*> chain;
  for (const auto& interface : driver::library::kInterfaces) {
    if (!interface.first_member.isEmpty()) chain.push_back(&interface);
  }
  ASSERT_EQ(chain.size(), 19u);
  size_t next = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    ASSERT_LT(next, members.size());
    EXPECT_EQ(members[next].name, chain[i]->first_member) << chain[i]->name.toString();
    const QStringView end = i + 1 < chain.size() ? chain[i + 1]->first_member : QStringView();
    int entries = 0;
    for (; next < members.size() && members[next].name != end; ++next) {
      entries += members[next].is_method ? 1 : int(members[next].readable) + int(members[next].writable);
    }
    EXPECT_EQ(entries, chain[i]->entries) << chain[i]->name.toString();
  }
}

TEST_F(FiskoraObject, OneCFindsAMemberByEitherNameBlindToCase) {
  int buy = -1, lower = -1, upper = -1, missing = 0;
  EXPECT_EQ(addin_->FindMethod(u"Buy", buy), hr::kOk);
  EXPECT_EQ(addin_->FindMethod(u"покупка", lower), hr::kOk);
  EXPECT_EQ(addin_->FindMethod(u"BUY", upper), hr::kOk);
  EXPECT_EQ(lower, buy);
  EXPECT_EQ(upper, buy);
  EXPECT_EQ(addin_->FindMethod(u"NoSuchMethod", missing), hr::kFalse);
  EXPECT_EQ(missing, -1);

  // A Russian name shared along the chain finds the member that stands first in it.
  int width = -1;
  QString name;
  ASSERT_EQ(addin_->FindProp(u"ШиринаСимвола", width), hr::kOk);
  ASSERT_EQ(addin_->GetPropName(width, 0, name), hr::kOk);
  EXPECT_EQ(name, u"CharWidth");

  QString extension;
  addin_->RegisterExtensionAs(extension);
  EXPECT_EQ(extension, u"Fiskora");
}

// The methods of IUnknown and IDispatch stand in the 1C list as a dual interface gives them, and a
// call of one by name is refused instead of reaching the object's reference count.
TEST_F(FiskoraObject, TheSevenBaseMethodsAreListedButRefused) {
  for (QStringView base : {u"QueryInterface", u"AddRef", u"Release", u"GetTypeInfoCount", u"GetTypeInfo",
                           u"GetIDsOfNames", u"Invoke"}) {
    int index = -1;
    ASSERT_EQ(addin_->FindMethod(base, index), hr::kOk) << base.toString();
    EXPECT_LT(index, 7);
    Variant result;
    EXPECT_TRUE(Failed(addin_->CallAsFunc(index, result, {}))) << base.toString();
  }
  int first = -1;
  addin_->FindMethod(u"AddLD", first);
  EXPECT_EQ(first, 7);
}

// What 1C learns of the object besides its names: the frame's version as text, the base methods'
// empty Russian names, which methods give a result, and a refused write.
TEST_F(FiskoraObject, OneCSeesTheFramesInfoResultsAndAccess) {
  const auto init_done = std::dynamic_pointer_cast<IInitDone>(object_);
  ASSERT_TRUE(init_done);
  VariantArray info(1);
  ASSERT_EQ(init_done->GetInfo(info), hr::kOk);
  EXPECT_EQ(info[0].Type(), VarType::kText);
  EXPECT_EQ(info[0].ToText(), u"1000");

  QString name = u"unchanged"_s;
  EXPECT_EQ(addin_->GetMethodName(0, 1, name), hr::kOk);  // QueryInterface: no help string
  EXPECT_EQ(name, u"");

  int set_is_string = -1, beep = -1, has_result = -1;
  ASSERT_EQ(addin_->FindMethod(u"SetIsString", set_is_string), hr::kOk);
  ASSERT_EQ(addin_->FindMethod(u"Гудок", beep), hr::kOk);
  addin_->HasRetVal(set_is_string, has_result);
  EXPECT_EQ(has_result, 0);
  addin_->HasRetVal(beep, has_result);
  EXPECT_EQ(has_result, 1);

  int mode = -1, writable = -1;
  ASSERT_EQ(addin_->FindProp(u"РежимККМ", mode), hr::kOk);
  ASSERT_EQ(addin_->IsPropWritable(mode, writable), hr::kOk);
  EXPECT_EQ(writable, 0);
  EXPECT_TRUE(Failed(addin_->SetPropVal(mode, Variant(3))));
}

// The driver's own code drives an object through the same members, typed.
TEST(Fiskora49, TheTypedInterfaceRunsTheObjectsOwnMembers) {
  using namespace driver;
  const IFiskora49 driver = Fiskora_create();
  driver.Set(fiskora::Department, 5);
  EXPECT_EQ(driver.Get(fiskora::Department), 5);
  driver.Set(fiskora::Price, Currency::FromKopecks(1999));
  EXPECT_EQ(driver.Get(fiskora::Price), Currency::FromKopecks(1999));
  EXPECT_EQ(driver.Call(fiskora::ShowPayParams), -12);
  EXPECT_EQ(driver.Get(fiskora::ResultCode), -12);
  driver.Set(fiskora::CashControlHost, u"10.0.0.7"_s);
  EXPECT_EQ(driver.Get(fiskora::CashControlHost), u"10.0.0.7") << "the cash control's common set";
}

TEST(Fiskora49, LogicalDevicesReachTheEngine) {
  using namespace driver;
  const IFiskora49 driver = Fiskora_create();
  const int32_t count = driver.Get(fiskora::LDCount);
  driver.Set(fiskora::LDName, u"второй"_s);
  driver.Set(fiskora::LDComNumber, 0);
  EXPECT_EQ(driver.Call(fiskora::AddLD), -9);
  driver.Set(fiskora::LDComNumber, 3);
  driver.Set(fiskora::LDConnectionType, 7);
  EXPECT_EQ(driver.Call(fiskora::AddLD), -9);
  EXPECT_EQ(driver.Get(fiskora::ResultCodeDescription), u"Неверное значение свойства LDConnectionType.");
  EXPECT_EQ(driver.Get(fiskora::LDCount), count);
  driver.Set(fiskora::LDConnectionType, 6);
  EXPECT_EQ(driver.Call(fiskora::AddLD), 0);
  EXPECT_EQ(driver.Get(fiskora::LDCount), count + 1);
  driver.Set(fiskora::LDName, QString());
  EXPECT_EQ(driver.Call(fiskora::GetParamLD), 0);
  EXPECT_EQ(driver.Get(fiskora::LDName), u"второй");
  EXPECT_EQ(driver.Get(fiskora::LDComNumber), 3);
}

TEST_F(FiskoraObject, OneCReadsBooleansAndCurrencyAsPlainNumbers) {
  Put(u"CutType", true);
  Put(u"Price", Currency::FromKopecks(1050));
  int cut = -1, price = -1;
  ASSERT_EQ(addin_->FindProp(u"ТипОтрезки", cut), hr::kOk);
  ASSERT_EQ(addin_->FindProp(u"Цена", price), hr::kOk);
  Variant value;
  ASSERT_EQ(addin_->GetPropVal(cut, value), hr::kOk);
  EXPECT_EQ(value.Type(), VarType::kInt32);
  EXPECT_EQ(value.ToInt(), 1);
  ASSERT_EQ(addin_->GetPropVal(price, value), hr::kOk);
  EXPECT_EQ(value.Type(), VarType::kDouble);
  EXPECT_EQ(value.ToDouble(), 10.5);
}

TEST_F(FiskoraObject, PutsConvertAsTheEngineKeepsTheValue) {
  struct Case {
    QStringView property;
    Variant put;
    Variant got;
  };
  const Case cases[] = {
      {u"CheckingType", 0x1FF, 0xFF},              // an 8-bit value keeps its low bits
      {u"SessionNumber", 0x12345, 0x2345},         // a 16-bit one too, and reads unsigned
      {u"CutType", 5, true},                       // any non-zero value is true
      {u"LineData", u"AԱБ"_s, u"A?Б"_s},           // ANSI text loses what the code page lacks
      {u"StringForPrinting", u"AԱБ"_s, u"AԱБ"_s},  // Unicode text keeps it
      {u"Summ1", Currency::FromKopecks(-1), Currency::FromKopecks(-1)},
      // Hex reading stops at the first number that isn't one and keeps the bytes before it.
      {u"LineDataHex", u"1 ab 0CZZ 44"_s, u"01 AB 0C"_s},
      {u"LineData2", u"7;255"_s, u"7;255"_s},
      {u"TimeStr", u"9:05"_s, u"09:05:00"_s},
      // A date kept as device bytes drops its time of day.
      {u"FirstSessionDate", DateTime::Make(2024, 3, 15, 14, 30), DateTime::Make(2024, 3, 15)},
  };
  for (const Case& c : cases) {
    Put(c.property, c.put);
    const Variant got = Get(c.property);
    EXPECT_EQ(got.Type(), c.got.Type()) << c.property.toString();
    EXPECT_EQ(got.ToText(), c.got.ToText()) << c.property.toString();
  }
}

TEST_F(FiskoraObject, EveryCallLogsItsNameAndValueAndNoSecret) {
  StartLog();
  Put(u"Password", 271828);
  Put(u"SysAdminPassword", 314159);
  Put(u"Department", 3);
  Get(u"Department");
  Put(u"TrovinParamValue", u"first-secret"_s);  // before its name: masked
  Put(u"TrovinParamName", u"sbp.Password"_s);
  Put(u"TrovinParamValue", u"second-secret"_s);
  Put(u"TrovinParamName", u"sbp.Login"_s);
  Put(u"TrovinParamValue", u"cashier-7"_s);
  Put(u"AuthKey", u"key-material"_s);
  Variant args[] = {true};
  Run(u"SetIsString", InvokeKind::kCall, args);

  const std::string log = Log().toStdString();
  EXPECT_THAT(log, HasSubstr("Set_Password: ********"));
  EXPECT_THAT(log, HasSubstr("Set_SysAdminPassword: ********"));
  EXPECT_THAT(log, HasSubstr("Set_Department: 3"));
  EXPECT_THAT(log, HasSubstr("Get_Department: 3"));
  EXPECT_THAT(log, HasSubstr("Set_TrovinParamValue: cashier-7"));
  EXPECT_THAT(log, HasSubstr("Set_AuthKey"));
  for (const char* secret :
       {"271828", "314159", "first-secret", "second-secret", "key-material", "SetIsString"}) {
    EXPECT_THAT(log, Not(HasSubstr(secret)));
  }
}

// The table manager's interface is the object's own members, with their log lines.
TEST_F(FiskoraObject, TheTableWriterRunsTheMembersOfTheSameNames) {
  const auto writer = std::dynamic_pointer_cast<driver::ITableWriter>(object_);
  ASSERT_TRUE(writer);
  StartLog();
  writer->SetTableNumber(7);
  EXPECT_EQ(Get(u"TableNumber").ToInt(), 7);
  EXPECT_EQ(writer->GetTableNumber(), 7);
  const std::string log = Log().toStdString();
  EXPECT_THAT(log, HasSubstr("Set_TableNumber: 7"));
  EXPECT_THAT(log, HasSubstr("Get_TableNumber: 7"));
}

TEST_F(FiskoraObject, TheDriverAnswersTheVersionItIsBuiltWith) {
  EXPECT_EQ(Get(u"DriverVersion"), Variant(QString::fromUtf16(kProjectVersion)));
  const QStringList parts = QString::fromUtf16(kProjectVersion).split(u'.');
  ASSERT_EQ(parts.size(), 4);
  EXPECT_EQ(Get(u"DriverMajorVersion").ToInt(), parts[0].toInt());
  EXPECT_EQ(Get(u"DriverBuild").ToInt(), parts[3].toInt());
  EXPECT_EQ(Get(u"FileVersionMS").ToInt(), (parts[0].toInt() << 16) | parts[1].toInt());
}

// A till whose installation lacks the key that seals the fast-payment password: the save says so,
// keeps every other setting, and leaves the password stored as it was.
TEST_F(FiskoraObject, ASaveWithoutThePasswordKeyKeepsEveryOtherSettingAndTheStoredPassword) {
  const QString param = u"\\SOFTWARE\\KorvelT\\Fiskora\\Param"_s;
  const auto save = [&] { return Run(u"SaveParams", InvokeKind::kCall, {}).ValueOrRaise().ToInt(); };
  const auto set_password = [&](const QString& password) {
    Put(u"TrovinParamName", u"sbp.Password"_s);
    Put(u"TrovinParamValue", password);
    ASSERT_EQ(Run(u"TrovinSetParam", InvokeKind::kCall, {}).ValueOrRaise().ToInt(), 0);
  };
  qputenv("TILLON_FISKORA_PASSWORD_KEY", "00112233445566778899AABBCCDDEEFF");
  set_password(u"first"_s);
  ASSERT_EQ(save(), 0) << Get(u"ResultCodeDescription").ToText();
  const QString sealed =
      ReadRegistry(RegistryRoot::kCurrentUser, param)->Text(u"Trovin_Sbp_Password").value();
  ASSERT_FALSE(sealed.isEmpty());

  qunsetenv("TILLON_FISKORA_PASSWORD_KEY");
  set_password(u"second"_s);
  Put(u"Timeout", 3456);
  EXPECT_EQ(save(), -8);
  EXPECT_EQ(Get(u"ResultCodeDescription").ToText(),
            u"Ошибка записи параметров: Trovin_Sbp_Password: TILLON_FISKORA_PASSWORD_KEY не задан: "
            u"здесь нужен ключ этой установки");
  EXPECT_EQ(ReadRegistry(RegistryRoot::kCurrentUser, param)->Text(u"Trovin_Sbp_Password"), sealed);

  const auto fresh = std::dynamic_pointer_cast<Dispatch>(CreateObject(u"Addin.Fiskora"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Invoke(*fresh->FindMember(u"Timeout"), InvokeKind::kCall, {}).ValueOrRaise(),
            Variant(3456));
}

// The register's system administrator password as the driver stores it, for the logical device
// and in its own settings beside it.
class StoredSysAdminPassword : public FiskoraObject {
 protected:
  static constexpr int32_t kPassword = 62839105;
  static constexpr const char* kKey = "00112233445566778899AABBCCDDEEFF";
  const QString kDevice = u"\\SOFTWARE\\KorvelT\\Fiskora\\Logical Devices\\0"_s;
  const QString kParam = u"\\SOFTWARE\\KorvelT\\Fiskora\\Param"_s;

  ~StoredSysAdminPassword() override { qunsetenv("TILLON_FISKORA_PASSWORD_KEY"); }

  static int Call(Dispatch& object, QStringView name) {
    return object.Invoke(*object.FindMember(name), InvokeKind::kCall, {}).ValueOrRaise().ToInt();
  }
  // The active device's password, as a driver object made now reads it.
  static std::pair<int, int> ReadBack() {
    const auto fresh = std::dynamic_pointer_cast<Dispatch>(CreateObject(u"Addin.Fiskora"));
    EXPECT_EQ(Call(*fresh, u"GetActiveLD"), 0);
    EXPECT_EQ(Call(*fresh, u"GetParamLD"), 0);
    return {Call(*fresh, u"LDSysAdminPassword"), Call(*fresh, u"SysAdminPassword")};
  }
  // The password as the client sets it on the active device and the driver, then saved.
  int SaveWith(int32_t password) {
    EXPECT_EQ(Call(*dispatch_, u"GetActiveLD"), 0);
    EXPECT_EQ(Call(*dispatch_, u"GetParamLD"), 0);
    Put(u"LDSysAdminPassword", password);
    EXPECT_EQ(Call(*dispatch_, u"SetParamLD"), 0);
    Put(u"SysAdminPassword", password);
    return Call(*dispatch_, u"SaveParams");
  }
  const RegistryValue* Stored(const QString& path) {
    stored_ = ReadRegistry(RegistryRoot::kCurrentUser, path);
    return stored_ ? stored_->Value(u"SysAdminPassword") : nullptr;
  }
  // Every form of the password that a file may hold: in decimal, and its four bytes in hexadecimal.
  static std::vector<QString> Forms(uint32_t password) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((password >> (8 * i)) & 0xFF);
    return {QString::number(password), QString::fromLatin1(bytes.toHex())};
  }

  std::optional<RegistryKey> stored_;
};

TEST_F(StoredSysAdminPassword, IsKeptSealedAndReadsBack) {
  qputenv("TILLON_FISKORA_PASSWORD_KEY", kKey);
  ASSERT_EQ(SaveWith(kPassword), 0) << Get(u"ResultCodeDescription").ToText();
  for (const QString& path : {kDevice, kParam}) {
    SCOPED_TRACE(path);
    const RegistryValue* stored = Stored(path);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(std::holds_alternative<QString>(*stored)) << "stored as the sealed text";
  }
  EXPECT_GT(CountFiles(TestPath()), 0);
  EXPECT_THAT(FindPlanted(TestPath(), Forms(kPassword)), testing::IsEmpty());
  EXPECT_EQ(ReadBack(), std::pair(int{kPassword}, int{kPassword}));
}

// A till that an earlier version set up holds the plain number: it still reads, and the next save
// with the key seals it.
TEST_F(StoredSysAdminPassword, APlainOneOfAnEarlierVersionReadsAndIsSealedAtTheNextSave) {
  for (const QString& path : {kDevice, kParam}) {
    UpdateRegistry(RegistryRoot::kCurrentUser, path,
                   [](RegistryKey& key) { key.SetInteger(u"SysAdminPassword", kPassword); });
  }
  EXPECT_EQ(ReadBack(), std::pair(int{kPassword}, int{kPassword})) << "read without the key";
  qputenv("TILLON_FISKORA_PASSWORD_KEY", kKey);
  const auto fresh = std::dynamic_pointer_cast<Dispatch>(CreateObject(u"Addin.Fiskora"));
  ASSERT_EQ(Call(*fresh, u"SaveParams"), 0);
  EXPECT_TRUE(std::holds_alternative<QString>(*Stored(kDevice)));
  EXPECT_TRUE(std::holds_alternative<QString>(*Stored(kParam)));
  EXPECT_THAT(FindPlanted(TestPath(), Forms(kPassword)), testing::IsEmpty());
  EXPECT_EQ(ReadBack(), std::pair(int{kPassword}, int{kPassword}));
}

// Without the key nothing is sealed and nothing is lost: a load keeps the factory password in
// place of the sealed one, a save writes back what was stored, and a changed password is answered
// as not saved.
TEST_F(StoredSysAdminPassword, WithoutTheKeyTheStoredOneStaysAndAChangeIsAnswered) {
  qputenv("TILLON_FISKORA_PASSWORD_KEY", kKey);
  ASSERT_EQ(SaveWith(kPassword), 0);
  const RegistryValue sealed_device = *Stored(kDevice);
  const RegistryValue sealed_param = *Stored(kParam);
  qunsetenv("TILLON_FISKORA_PASSWORD_KEY");

  EXPECT_EQ(ReadBack(), std::pair(30, 30)) << "the factory password while the stored one cannot open";
  {
    const auto fresh = std::dynamic_pointer_cast<Dispatch>(CreateObject(u"Addin.Fiskora"));
    EXPECT_EQ(Call(*fresh, u"SaveParams"), 0) << "nothing changed, nothing lost";
  }
  EXPECT_EQ(*Stored(kDevice), sealed_device);
  EXPECT_EQ(*Stored(kParam), sealed_param);

  Put(u"Timeout", 3456);
  EXPECT_EQ(SaveWith(41726395), -8);
  const QString answer = Get(u"ResultCodeDescription").ToText();
  EXPECT_THAT(answer.toStdString(), HasSubstr("SysAdminPassword"));
  EXPECT_THAT(answer.toStdString(), HasSubstr("TILLON_FISKORA_PASSWORD_KEY не задан"));
  EXPECT_EQ(*Stored(kDevice), sealed_device);
  EXPECT_EQ(*Stored(kParam), sealed_param);
  EXPECT_EQ(ReadRegistry(RegistryRoot::kCurrentUser, kParam)->Integer(u"Timeout"), 3456)
      << "the rest is saved";

  qputenv("TILLON_FISKORA_PASSWORD_KEY", kKey);
  EXPECT_EQ(ReadBack(), std::pair(int{kPassword}, int{kPassword}));
}

TEST_F(FiskoraObject, NothingIsLoggedWhileTheLogIsOff) {
  StartLog();
  Put(u"LogOn", false);
  const QString before = Log();
  Put(u"Department", 4);
  Get(u"Department");
  EXPECT_EQ(Log(), before);
}

}  // namespace
}  // namespace tillon
