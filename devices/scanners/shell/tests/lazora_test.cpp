// The first driver's object as its clients meet it: its result convention, its 1C lists, and the
// delivery of events to 1C and to a sink, which never touches what the caller has selected; and
// what both drivers' objects say of settings that cannot be read.
#include <QFile>

#include "devices/scanners/shell/lazora_object.h"
#include "devices/scanners/shell/strobel_object.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/event_connection.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"
#include "stands/scanner/serial_scanner.h"

namespace tillon::scanners {
namespace {

using Connection = EventConnection;

// A client's sink of IScanerEvents: in its handler it reads the event it was told of, after
// selecting it by its number when `selects`, as clients of the field do.
class Sink : public Automated<Sink> {
 public:
  explicit Sink(TLazora& object, bool selects = false) : object_(object), selects_(selects) {}
  static const MemberTable<Sink>& Members() {
    using Row = Member<Sink>;
    static const MemberTable<Sink> table{
        Row::Method(1, u"DataEvent", {},
                    [](Sink& self, int32_t id) {
                      if (self.selects_) {
                        Variant number[] = {Variant(id)};
                        self.object_.Invoke(25, InvokeKind::kPut, number);
                      }
                      const QString read = self.object_.Invoke(26, InvokeKind::kCall, {}).value.ToText();
                      self.object_.Invoke(31, InvokeKind::kCall, {});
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
  TLazora& object_;
  const bool selects_;
  std::mutex mutex_;
  QStringList seen_;
};

Variant Read(TLazora& object, QStringView name) {
  return object.Invoke(*object.FindMember(name), InvokeKind::kCall, {}).value;
}
HResult Write(TLazora& object, QStringView name, Variant value) {
  Variant args[] = {std::move(value)};
  return object.Invoke(*object.FindMember(name), InvokeKind::kPut, args).status;
}
CallResult Call(TLazora& object, QStringView name, std::vector<Variant> args = {}) {
  return object.Invoke(*object.FindMember(name), InvokeKind::kCall, args);
}
int Code(TLazora& object) { return Read(object, u"ResultCode").ToInt(); }

TEST(LazoraObject, ConvertedMembersLeaveTheirErrorInResultCodeAndFailedOnesFailTheCall) {
  TLazora object;
  EXPECT_EQ(Code(object), 0);
  EXPECT_EQ(Read(object, u"ResultDescription").ToText(), u"Ошибок нет");

  // Converted: the call succeeds and the result holds the core's error.
  EXPECT_EQ(Write(object, u"PortNumber", Variant(0)), hr::kOk);
  EXPECT_EQ(Code(object), -6);
  EXPECT_EQ(Read(object, u"ResultDescription").ToText(), u"Недопустимое значение");
  // Some getters keep it, others reset it.
  for (QStringView kept : {u"ScanData", u"ReadTrack1", u"TimeDU", u"MinBarcodeLength", u"SendSentinel"}) {
    Read(object, kept);
    EXPECT_EQ(Code(object), -6) << kept.toString();
  }
  Read(object, u"Track1");
  EXPECT_EQ(Code(object), 0);

  // A method whose value is the result code.
  EXPECT_EQ(Call(object, u"DeleteDevice").value.ToInt(), -8);
  EXPECT_EQ(Code(object), -8);
  EXPECT_EQ(Call(object, u"AddDevice").value.ToInt(), 0);
  EXPECT_EQ(Read(object, u"DeviceCount").ToInt(), 2);
  EXPECT_EQ(Call(object, u"DeleteDevice").value.ToInt(), 0);

  // Failed: the call fails and the result stays.
  Write(object, u"PortNumber", Variant(0));
  EXPECT_TRUE(Failed(Write(object, u"TrackCount", Variant(u"три"_s))));
  EXPECT_EQ(Code(object), -6);

  // A port that cannot be opened: the caller hears it, and the device reads as closed.
  Write(object, u"PortNumber", Variant(243));
  EXPECT_EQ(Write(object, u"DeviceEnabled", Variant(true)), hr::kOk);
  EXPECT_EQ(Code(object), -3);
  EXPECT_FALSE(Read(object, u"DeviceEnabled").ToBool());
}

TEST(LazoraObject, OneCFindsMembersByEitherNameAndReadsBooleansAsNumbers) {
  TLazora object;
  int index = -1;
  ASSERT_EQ(object.FindProp(u"номерпорта", index), hr::kOk);
  QString name;
  EXPECT_EQ(object.GetPropName(index, 0, name), hr::kOk);
  EXPECT_EQ(name, u"PORTNUMBER");
  int by_english = -2;
  EXPECT_EQ(object.FindProp(u"PORTNUMBER", by_english), hr::kOk);
  EXPECT_EQ(by_english, index);

  ASSERT_EQ(object.FindMethod(u"AddDevice", index), hr::kOk);
  EXPECT_EQ(object.GetMethodName(index, 1, name), hr::kOk);
  EXPECT_EQ(name, u"ДОБАВИТЬУСТРОЙСТВО");
  int count = -1, flag = 0;
  EXPECT_EQ(object.GetNParams(index, count), hr::kOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(object.HasRetVal(index, flag), hr::kOk);
  EXPECT_EQ(flag, 1);
  Variant value;
  EXPECT_EQ(object.CallAsFunc(index, value, {}), hr::kOk);
  EXPECT_EQ(value.ToInt(), 0);

  ASSERT_EQ(object.FindProp(u"DataEventEnabled", index), hr::kOk);
  EXPECT_EQ(object.GetPropVal(index, value), hr::kOk);
  EXPECT_TRUE(value.IsInteger());
  EXPECT_EQ(value.ToInt(), 1);

  VariantArray info(1);
  EXPECT_EQ(object.GetInfo(info), hr::kOk);
  EXPECT_EQ(info[0].ToText(), u"1000");
  EXPECT_EQ(object.RegisterExtensionAs(name), hr::kOk);
  EXPECT_EQ(name, u"Lazora45");
}

TEST(LazoraObject, OneCGetsTheDataInOldModeAndTheNumberInNewMode) {
  TLazora object;
  const QString log = TestPath(u"lazora.log"_s);
  Write(object, u"LogFileName", Variant(log));
  Write(object, u"LogEnabled", Variant(true));
  auto connection = std::make_shared<Connection>();
  ASSERT_EQ(object.Init(connection), hr::kOk);
  EXPECT_EQ(connection->depth_, 1000);
  EXPECT_EQ(Read(object, u"ClientType").ToInt(), 1);

  EXPECT_EQ(Call(object, u"SendEvent", {Variant(u"4600000000017"_s)}).value.ToInt(), 1);
  EXPECT_THAT(connection->Await(1), testing::ElementsAre(u"BarCodeScaner|BarCodeValue|4600000000017"));
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 0);  // gone before 1C had it: never twice

  Write(object, u"OldVersion", Variant(false));
  const int number = Call(object, u"SendEvent", {Variant(u"2000000000015"_s)}).value.ToInt();
  EXPECT_THAT(connection->Await(2),
              testing::Contains(u"BarCodeScaner|BarCodeValue|" + QString::number(number)));
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 1);
  EXPECT_EQ(Write(object, u"EventNumber", Variant(number)), hr::kOk);
  EXPECT_EQ(Read(object, u"ScanData").ToText(), u"2000000000015");
  EXPECT_EQ(Call(object, u"DeleteEvent").value.ToInt(), 0);
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 0);
  EXPECT_EQ(Call(object, u"DeleteEvent").value.ToInt(), -6);
  // Each step of a delivery is traced, the old mode's and the new one's.
  const auto logged = [&] {
    const QByteArray bytes = ReadFile(log);
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
  };
  EXPECT_TRUE(Eventually([&] { return logged().count(u"Tole1C.Do1CEvent.10") == 2; }))
      << logged().toStdString();
  for (const QStringView step : {u"1", u"3.1", u"3.4", u"4.1", u"4.4"})
    EXPECT_TRUE(logged().contains(u"Tole1C.Do1CEvent."_s + step + u"\r\n")) << step.toString().toStdString();
  EXPECT_EQ(object.Done(), hr::kOk);
}

TEST(LazoraObject, DeliveryLeavesTheCallersResultAndSelectedEventAlone) {
  TLazora object;
  auto connection = std::make_shared<Connection>();
  ASSERT_EQ(object.Init(connection), hr::kOk);
  Write(object, u"OldVersion", Variant(false));
  Write(object, u"DataEventEnabled", Variant(false));
  const int first = Call(object, u"SendEvent", {Variant(u"1111"_s)}).value.ToInt();
  Write(object, u"EventNumber", Variant(first));
  Write(object, u"PortNumber", Variant(0));  // the caller's own error
  ASSERT_EQ(Code(object), -6);

  connection->refuse_ = true;  // 1C fails to take the next event
  Call(object, u"SendEvent", {Variant(u"2222"_s)});
  Write(object, u"DataEventEnabled", Variant(true));
  connection->Await(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Code(object), 0);  // DataEventEnabled's own success, not the delivery's failure
  EXPECT_EQ(Read(object, u"EventNumber").ToInt(), first);
  EXPECT_EQ(Read(object, u"ScanData").ToText(), u"1111");
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 2);  // in new mode both stay for 1C to read
}

TEST(LazoraObject, ASinkReadsItsEventInTheHandlerAndOnlyTheFirstObjectGetsEvents) {
  SerialScannerStand scanner(244);
  auto first = std::make_unique<TLazora>();
  TLazora second;
  auto sink = std::make_shared<Sink>(second);
  second.Advise(u"IScanerEvents", sink);
  Write(second, u"PortNumber", Variant(244));
  ASSERT_EQ(Write(second, u"DeviceEnabled", Variant(true)), hr::kOk);
  ASSERT_EQ(Code(second), 0);
  Write(second, u"EventNumber", Variant(0));

  scanner.Scan("4600000000031");  // the first object has no sink: its event stays queued
  // Handed to the first object before it goes; else the next first object would be told of it.
  ASSERT_TRUE(Eventually([&] {
    const std::vector<TScanerEvent> queued = second.Core().QueuedEvents();
    return queued.size() == 1 && queued[0].Processed;
  }));
  first.reset();
  scanner.Scan("4600000000048");
  EXPECT_THAT(sink->Await(1), testing::ElementsAre(u"2|4600000000048"));
  EXPECT_EQ(Read(second, u"DataCount").ToInt(), 1);  // the handler deleted its own
  EXPECT_EQ(Read(second, u"EventNumber").ToInt(), 0);
}

TEST(LazoraObject, ASinkThatSelectsItsEventLeavesTheCallersSelectionAndDeviceAlone) {
  TLazora object;
  auto sink = std::make_shared<Sink>(object, /*selects=*/true);
  object.Advise(u"IScanerEvents", sink);
  Write(object, u"DataEventEnabled", Variant(false));
  const int first = Call(object, u"SendEvent", {Variant(u"1111"_s)}).value.ToInt();  // device 1's
  Write(object, u"EventNumber", Variant(first));
  ASSERT_EQ(Call(object, u"AddDevice").value.ToInt(), 0);  // the caller works on device 2
  const int second = Call(object, u"SendEvent", {Variant(u"2222"_s)}).value.ToInt();
  Write(object, u"CurrentDeviceNumber", Variant(1));
  const int third = Call(object, u"SendEvent", {Variant(u"3333"_s)}).value.ToInt();
  Write(object, u"CurrentDeviceNumber", Variant(2));

  Write(object, u"DataEventEnabled", Variant(true));
  EXPECT_THAT(sink->Await(3),
              testing::ElementsAre(QString::number(first) + u"|1111", QString::number(second) + u"|2222",
                                   QString::number(third) + u"|3333"));
  EXPECT_EQ(Read(object, u"DataCount").ToInt(), 0);
  EXPECT_EQ(Read(object, u"CurrentDeviceNumber").ToInt(), 2);
  EXPECT_EQ(Read(object, u"EventNumber").ToInt(), first);
  EXPECT_EQ(Read(object, u"ScanData").ToText(), u"1111");
}

// What a delivery reaches, a client's sink or 1C, counting the deliveries that reach it or are still
// running once its client has unadvised it or called Done. Each takes a moment, so that the client
// goes while one runs.
struct Deliveries {
  void Run() {
    ++started;
    if (gone) ++late;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (gone) ++late;
  }
  std::atomic<bool> gone = false;
  std::atomic<int> late = 0;
  std::atomic<int> started = 0;
};

class CountedSink : public Automated<CountedSink> {
 public:
  explicit CountedSink(Deliveries& deliveries) : deliveries_(deliveries) {}
  static const MemberTable<CountedSink>& Members() {
    using Row = Member<CountedSink>;
    static const MemberTable<CountedSink> table{
        Row::Method(1, u"DataEvent", {}, [](CountedSink& self, int32_t) { self.deliveries_.Run(); }),
    };
    return table;
  }

 private:
  Deliveries& deliveries_;
};

class CountedConnection : public EventConnection {
 public:
  explicit CountedConnection(Deliveries& deliveries) : deliveries_(deliveries) {}
  HResult ExternalEvent(QStringView source, QStringView message, QStringView data) override {
    deliveries_.Run();
    return EventConnection::ExternalEvent(source, message, data);
  }

 private:
  Deliveries& deliveries_;
};

TEST(LazoraObjectThreads, NoDeliveryRunsOnceUnadviseOrDoneHasReturned) {
  const int rounds = Soaking() ? 300 : 40;
  for (const bool done : {false, true}) {
    SCOPED_TRACE(done ? "Done" : "Unadvise");
    Deliveries deliveries;
    for (int round = 0; round < rounds; ++round) {
      TLazora object;
      deliveries.gone = false;
      uint32_t cookie = 0;
      if (done) {
        ASSERT_EQ(object.Init(std::make_shared<CountedConnection>(deliveries)), hr::kOk);
      } else {
        cookie = object.Advise(u"IScanerEvents", std::make_shared<CountedSink>(deliveries));
      }
      const int before = deliveries.started;
      for (const QString& code : {u"1111"_s, u"2222"_s, u"3333"_s})
        Call(object, u"SendEvent", {Variant(code)});
      ASSERT_TRUE(Eventually([&] { return deliveries.started > before; }));
      if (done) {
        EXPECT_EQ(object.Done(), hr::kOk);
      } else {
        object.Unadvise(cookie);
      }
      deliveries.gone = true;
    }
    EXPECT_EQ(deliveries.late, 0);
  }
}

TEST(LazoraObject, ACardsTracksAreMaskedInTheLogAndTheHookLibraryIsLookedForBesideTheModuleOnly) {
  TLazora object;
  const QString log = TestPath(u"lazora.log"_s);
  Write(object, u"LogFileName", Variant(log));
  Write(object, u"LogMethods", Variant(true));
  Write(object, u"LogEnabled", Variant(true));
  TEventRec swipe{.Port = u"COM1"_s,
                  .Model = TModel::mMSR,
                  .Track1 = u"B4276000012345678^IVANOV/I^2812"_s,
                  .Track2 = u"4276000012345678=2812"_s,
                  .ScanData = u"card"_s,
                  .DeviceNumber = 1};
  Write(object, u"DataEventEnabled", Variant(false));
  Write(object, u"EventNumber", Variant(object.Core().DeviceDataEvent2(swipe)));
  EXPECT_EQ(Read(object, u"Track1").ToText(), swipe.Track1);  // the caller gets it whole
  Read(object, u"Track2");
  const QByteArray bytes = ReadFile(log);
  const QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
  EXPECT_FALSE(text.contains(u"4276000012345678")) << text.toStdString();
  EXPECT_TRUE(text.contains(u"Get_Track1: " + QString(swipe.Track1.size() - 4, u'*') + u"2812"));

  // A hook library where the system would look, but not beside the module, is not taken.
  ReplaceFile(TestPath(u"KvKeyHook.so"_s), QByteArray("not a library"));
  qputenv("LD_LIBRARY_PATH", qEnvironmentVariable("TILLON_HOME").toUtf8());
  Write(object, u"ToBlockHook", Variant(true));
  EXPECT_EQ(Code(object), -52);
  EXPECT_TRUE(Read(object, u"ResultDescription").ToText().contains(u"не найдена в папке драйвера"));
  EXPECT_FALSE(Read(object, u"ToBlockHook").ToBool());
}

// Settings that are there but cannot be read are not taken for the defaults, with both drivers: 1C's
// Init fails with the reason, another client hears it in its first result, the page does not open
// on the defaults, and these are not saved over the settings once the store reads again. The memory
// of a process reads back as an input-output error, for root too.
template <class Driver>
void ExpectSettingsThatCannotBeReadSaid() {
  const auto invoke = [](Driver& object, QStringView name, InvokeKind kind, std::vector<Variant> args = {}) {
    return object.Invoke(*object.FindMember(name), kind, args);
  };
  const auto result = [&](Driver& object) {
    return std::pair(invoke(object, u"ResultCode", InvokeKind::kCall).value.ToInt(),
                     invoke(object, u"ResultDescription", InvokeKind::kCall).value.ToText());
  };
  UpdateRegistry(RegistryRoot::kCurrentUser, u"Software\\KorvelT\\Drivers\\ScanerDrv\\7.0"_s,
                 [](RegistryKey& key) {
                   key.Clear();
                   RegistryKey& device = key.Create(u"Device3");
                   device.SetInteger(u"DeviceNumber", 3);
                   device.SetText(u"DeviceName", u"Касса"_s);
                 });
  const QString registry = JoinPath(StateFolder(), u"registry/user.txt");
  const QString aside = registry + u".aside";
  const QByteArray stored = ReadFile(registry);
  ASSERT_TRUE(QFile::rename(registry, aside));
  ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, registry));
  {
    Driver one_c;
    EXPECT_TRUE(Failed(one_c.Init(std::make_shared<Connection>())));
    auto [code, said] = result(one_c);
    EXPECT_EQ(code, -199);
    EXPECT_TRUE(said.startsWith(u"Не удалось прочитать настройки сканера: ")) << said.toStdString();
    EXPECT_THAT(said, HasText(registry));

    Driver client;
    invoke(client, u"CurrentDeviceNumber", InvokeKind::kCall);
    EXPECT_EQ(result(client), std::pair(code, said));
    // Said once: the object goes on with its one default device.
    EXPECT_EQ(invoke(client, u"CurrentDeviceNumber", InvokeKind::kCall).value.ToInt(), 1);
    EXPECT_EQ(result(client).first, 0);
    EXPECT_EQ(invoke(client, u"ShowProperties", InvokeKind::kCall).value.ToInt(), -199);

    ASSERT_TRUE(QFile::remove(registry));
    ASSERT_TRUE(QFile::rename(aside, registry));
  }
  EXPECT_TRUE(ReadFile(registry) == stored) << "the defaults were saved over the settings";
}

TEST(ScannerObjects, SettingsThatCannotBeReadAreSaidAndNotSavedOver) {
  {
    SCOPED_TRACE("Lazora");
    ExpectSettingsThatCannotBeReadSaid<TLazora>();
  }
  SCOPED_TRACE("Strobel");
  ExpectSettingsThatCannotBeReadSaid<TStrobel>();
}

}  // namespace
}  // namespace tillon::scanners
