// The second driver's object as its clients meet it: its members and their result convention, its
// build of the core (two models, no times, its own key), its 1C lists, and the delivery to 1C and
// to a sink.
#include "devices/scanners/shell/strobel_object.h"
#include "platform/storage/registry.h"
#include "platform/testing/event_connection.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

// 1C's connection, which also keeps the profile that the add-in registers.
class Connection : public EventConnection, public IPropertyProfile {
 public:
  HResult RegisterProfileAs(QStringView name) override {
    profile_ = name.toString();
    return hr::kOk;
  }
  HResult Read(QStringView, Variant&) override { return hr::kFalse; }
  HResult Write(QStringView, const Variant&) override { return hr::kOk; }
  QString profile_;
};

Variant Read(TStrobel& object, QStringView name) {
  return object.Invoke(*object.FindMember(name), InvokeKind::kCall, {}).value;
}
HResult Write(TStrobel& object, QStringView name, Variant value) {
  Variant args[] = {std::move(value)};
  return object.Invoke(*object.FindMember(name), InvokeKind::kPut, args).status;
}
CallResult Call(TStrobel& object, QStringView name, std::vector<Variant> args = {}) {
  return object.Invoke(*object.FindMember(name), InvokeKind::kCall, args);
}
int Code(TStrobel& object) { return Read(object, u"ResultCode").ToInt(); }

// A client's sink of IStrobelEvents: in its handler it reads and deletes the event it was told of.
class Sink : public Automated<Sink> {
 public:
  explicit Sink(TStrobel& object) : object_(object) {}
  static const MemberTable<Sink>& Members() {
    using Row = Member<Sink>;
    static const MemberTable<Sink> table{
        Row::Method(201, u"DataEvent", {},
                    [](Sink& self, int32_t id) {
                      const QString read = tillon::scanners::Read(self.object_, u"ScanData").ToText();
                      Call(self.object_, u"DeleteEvent");
                      const std::lock_guard lock(self.mutex_);
                      self.seen_ << QString::number(id) + u"|" + read;
                    }),
    };
    return table;
  }
  QStringList Await(qsizetype count) {
    Eventually([&] {
      const std::lock_guard lock(mutex_);
      return seen_.size() >= count;
    });
    const std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  TStrobel& object_;
  std::mutex mutex_;
  QStringList seen_;
};

TEST(StrobelObject, MembersKeepOrResetTheResultAsTheirRowsSay) {
  TStrobel object;
  EXPECT_EQ(Write(object, u"PortNumber", Variant(0)), hr::kOk);
  ASSERT_EQ(Code(object), -6);
  for (QStringView kept : {u"ScanData", u"TimeDC", u"TimeDU", u"TimeDelta", u"MinBarcodeLength"}) {
    Read(object, kept);
    EXPECT_EQ(Code(object), -6) << kept.toString();
  }
  // The puts of the two counts succeed, change nothing and keep the result.
  EXPECT_EQ(Write(object, u"DeviceCount", Variant(5)), hr::kOk);
  EXPECT_EQ(Write(object, u"DataCount", Variant(5)), hr::kOk);
  EXPECT_EQ(Code(object), -6);
  EXPECT_EQ(Read(object, u"DeviceCount").ToInt(), 1);
  EXPECT_EQ(Code(object), 0);
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 0);

  // Failed members fail the call and keep the result.
  Write(object, u"PortNumber", Variant(0));
  EXPECT_TRUE(Failed(Write(object, u"ValidTime", Variant(u"долго"_s))));
  EXPECT_EQ(Code(object), -6);
  // With no window system there are no keys to take: the hook stays off, quietly.
  EXPECT_EQ(Write(object, u"KeyboardHookEnabled", Variant(true)), hr::kOk);
  EXPECT_FALSE(Read(object, u"KeyboardHookEnabled").ToBool());

  EXPECT_TRUE(Read(object, u"Version").ToText().endsWith(u" 0"));  // before Init
  EXPECT_EQ(Call(object, u"SendEvent", {Variant(QString())}).value.ToInt(), 1);
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 1);
}

TEST(StrobelObject, ItsCoreHasTwoModelsNoTimesAndSixteenSettings) {
  TStrobel object;
  EXPECT_EQ(Read(object, u"TimeDelta").ToInt(), 500);
  for (QStringView time : {u"TimeDU", u"TimeDC", u"ValidTime"}) {
    EXPECT_EQ(Write(object, time, Variant(300)), hr::kOk);
    EXPECT_EQ(Read(object, time).ToInt(), 0) << time.toString();
  }
  // The first driver's keyboard-wedge number is a serial scanner here; refused codes change nothing.
  EXPECT_EQ(Write(object, u"Model", Variant(5)), hr::kOk);
  EXPECT_EQ(Code(object), 0);
  EXPECT_EQ(Read(object, u"Model").ToInt(), 0);
  for (int refused : {-1, -2, -6, -10, -22, -23, -32}) {
    Write(object, u"Model", Variant(refused));
    EXPECT_EQ(Code(object), -6) << refused;
  }
  EXPECT_EQ(Read(object, u"Model").ToInt(), 0);
  EXPECT_EQ(Read(object, u"DeviceDescription").ToText(), u"Сканер штрих-кода RS-232");

  const QString params = Read(object, u"ParamsString").ToText();
  EXPECT_EQ(params.count(u';'), 15) << params.toStdString();
  EXPECT_FALSE(params.contains(u"ValidTime"));
  EXPECT_FALSE(params.contains(u"ReadTrack"));
  EXPECT_TRUE(params.contains(u"TimeDelta=500"));
  EXPECT_EQ(Write(object, u"ParamsString", Variant(u"DeviceModel=9;TimeDU=70;TimeDelta=800;PortNumber=7"_s)),
            hr::kOk);
  EXPECT_EQ(Code(object), 0);
  EXPECT_EQ(Read(object, u"Model").ToInt(), 0);  // not the first driver's TCP/IP scanner
  EXPECT_EQ(Read(object, u"TimeDU").ToInt(), 0);
  EXPECT_EQ(Read(object, u"TimeDelta").ToInt(), 800);
  EXPECT_EQ(Read(object, u"PortNumber").ToInt(), 7);
}

TEST(StrobelObject, TakesTheFirstDriversSettingsAndSavesUnderItsOwnKey) {
  const QString old_key = u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0"_s;
  UpdateRegistry(RegistryRoot::kCurrentUser, old_key, [](RegistryKey& key) {
    key.SetInteger(u"CurrentDeviceNumber", 3);
    key.SetBool(u"ComAutoRecovery", true);
    RegistryKey& device = key.Create(u"Device3");
    device.SetInteger(u"DeviceNumber", 3);
    device.SetText(u"DeviceName", u"Касса"_s);
    device.SetInteger(u"CommN", 5);
    device.SetInteger(u"TimeDU", 300);
    device.SetInteger(u"TimeDelta", 700);
  });
  {
    TStrobel object;
    EXPECT_EQ(Read(object, u"CurrentDeviceNumber").ToInt(), 3);
    EXPECT_EQ(Read(object, u"CurrentDeviceName").ToText(), u"Касса");
    EXPECT_EQ(Read(object, u"PortNumber").ToInt(), 5);
    EXPECT_EQ(Read(object, u"TimeDU").ToInt(), 0);
    EXPECT_EQ(Read(object, u"TimeDelta").ToInt(), 700);
    EXPECT_TRUE(Read(object, u"ComAutoRecovery").ToBool());
  }
  const std::optional<RegistryKey> saved =
      ReadRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\StrobelX");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Bool(u"ComAutoRecovery"), true);
  EXPECT_EQ(saved->Integer(u"LogDayCount"), 0);
  EXPECT_FALSE(saved->Has(u"OldVersion"));
  const RegistryKey* device = saved->Find(u"Device3");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->Integer(u"TimeDU"), 0);
  EXPECT_EQ(device->Integer(u"ValidTime"), 0);
  EXPECT_EQ(device->Integer(u"TimeDelta"), 700);
  EXPECT_FALSE(device->Has(u"ReadTrack1"));
  EXPECT_FALSE(device->Has(u"LogEnabled"));
  const std::optional<RegistryKey> old = ReadRegistry(RegistryRoot::kCurrentUser, old_key);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->Find(u"Device3")->Integer(u"TimeDU"), 300);  // untouched
}

TEST(StrobelObject, OneCListsFindNamesBlindToCaseAndReadBooleansAsNumbers) {
  TStrobel object;
  int index = -1;
  ASSERT_EQ(object.FindProp(u"rEsUlTcOdE", index), hr::kOk);
  int by_russian = -2;
  EXPECT_EQ(object.FindProp(u"РЕЗУЛЬТАТ", by_russian), hr::kOk);
  EXPECT_EQ(by_russian, index);
  QString name;
  EXPECT_EQ(object.GetPropName(index, 0, name), hr::kOk);
  EXPECT_EQ(name, u"RESULTCODE");
  EXPECT_EQ(object.GetPropName(index, 1, name), hr::kOk);
  EXPECT_EQ(name, QString::fromLatin1(u"Результат"_s.toUpper().toUtf8()));  // as stored, not decoded
  EXPECT_EQ(object.FindProp(u"Блокировка", index), hr::kFalse);             // the put's help string
  ASSERT_EQ(object.FindProp(u"LockDevices", index), hr::kOk);

  ASSERT_EQ(object.FindMethod(u"SendEvent", index), hr::kOk);
  int count = -1;
  EXPECT_EQ(object.GetNParams(index, count), hr::kOk);
  EXPECT_EQ(count, 0);
  Variant value;
  EXPECT_TRUE(Failed(object.CallAsFunc(index, value, {})));  // 1C passes it no data

  ASSERT_EQ(object.FindProp(u"DataEventEnabled", index), hr::kOk);
  EXPECT_EQ(object.GetPropVal(index, value), hr::kOk);
  EXPECT_TRUE(value.IsInteger());
  EXPECT_EQ(value.ToInt(), 1);

  VariantArray info(1);
  EXPECT_EQ(object.GetInfo(info), hr::kOk);
  EXPECT_EQ(info[0].ToText(), u"2000");
  EXPECT_EQ(object.RegisterExtensionAs(name), hr::kOk);
  EXPECT_EQ(name, u"Strobel");
}

TEST(StrobelObject, OneCGetsTheDataOnceAndASinkOfTheSameProcessNothing) {
  TStrobel object;
  auto sink = std::make_shared<Sink>(object);
  object.Advise(u"IStrobelEvents", sink);
  auto connection = std::make_shared<Connection>();
  ASSERT_EQ(object.Init(connection), hr::kOk);
  EXPECT_EQ(connection->depth_, 1000);
  EXPECT_EQ(connection->profile_, u"Strobel");
  EXPECT_EQ(object.Core().ScanerMode, m1C);  // mOLE dropped
  // The tick count of Init, in the digits of the log's other hexadecimal values.
  EXPECT_THAT(Read(object, u"Version").ToText().toStdString(), testing::MatchesRegex(".* [1-9A-F][0-9A-F]*"));

  Write(object, u"DataEventEnabled", Variant(false));
  const int first = Call(object, u"SendEvent", {Variant(u"1111"_s)}).value.ToInt();
  Write(object, u"EventNumber", Variant(first));
  Write(object, u"PortNumber", Variant(0));  // the caller's own error
  Call(object, u"SendEvent", {Variant(u"4600000000017"_s)});
  Write(object, u"DataEventEnabled", Variant(true));
  EXPECT_THAT(connection->Await(2), testing::ElementsAre(u"BarCodeScaner|BarCodeValue|1111",
                                                         u"BarCodeScaner|BarCodeValue|4600000000017"));
  Eventually([&] { return object.Core().DataCount() == 0; });
  EXPECT_EQ(object.Core().DataCount(), 0);                 // gone before 1C had them: never twice
  EXPECT_EQ(Read(object, u"EventNumber").ToInt(), first);  // the caller's selection stays
  EXPECT_EQ(object.Done(), hr::kOk);
}

TEST(StrobelObject, ASinkIsToldTheNumberAndReadsItsEventInTheHandler) {
  TStrobel object;
  auto sink = std::make_shared<Sink>(object);
  object.Advise(u"IStrobelEvents", sink);
  const int number = Call(object, u"SendEvent", {Variant(u"2000000000015"_s)}).value.ToInt();
  EXPECT_THAT(sink->Await(1), testing::ElementsAre(QString::number(number) + u"|2000000000015"));
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 0);
  EXPECT_EQ(Read(object, u"EventNumber").ToInt(), 0);
}

}  // namespace
}  // namespace tillon::scanners
