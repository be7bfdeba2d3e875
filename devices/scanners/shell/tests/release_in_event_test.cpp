// A client that lets its driver object go from inside that object's own event: a form closed by
// the scan it is handling, or 1C ending the add-in from the event it is told of. The release then
// comes on the driver's delivery thread, and with the process's last object the core goes there
// too. Both drivers are created by their ProgIDs from their modules, as a client creates them.
#include "platform/automation/attached_addin.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/connection_points.h"
#include "platform/testing/event_connection.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

// The client's one reference to its object, dropped by whatever hears the object's first event.
// Whatever it hears once the reference is gone is late.
struct Client {
  // Takes the reference on the first event; counts a later one.
  ObjectPtr Heard() {
    const std::lock_guard lock(mutex);
    ++heard;
    if (released) ++late;
    released = true;
    return std::move(object);
  }
  bool Released() {
    const std::lock_guard lock(mutex);
    return released;
  }
  std::mutex mutex;
  ObjectPtr object;
  bool released = false;
  int heard = 0;
  int late = 0;
};

// A sink of either driver's events interface, whose DataEvent is 1 or 201.
class ReleasingSink : public Automated<ReleasingSink> {
 public:
  explicit ReleasingSink(Client& client) : client_(client) {}
  static const MemberTable<ReleasingSink>& Members() {
    using Row = Member<ReleasingSink>;
    const auto data_event = [](ReleasingSink& self, int32_t) { self.client_.Heard().reset(); };
    static const MemberTable<ReleasingSink> table{
        Row::Method(1, u"DataEvent", {}, data_event),
        Row::Method(201, u"DataEvent201", {}, data_event),
    };
    return table;
  }

 private:
  Client& client_;
};

// 1C, which ends its add-in (Done, then the release) from inside the external event.
class ReleasingConnection : public EventConnection {
 public:
  explicit ReleasingConnection(Client& client) : client_(client) {}
  HResult ExternalEvent(QStringView source, QStringView message, QStringView data) override {
    EventConnection::ExternalEvent(source, message, data);
    client_.Heard().reset();
    return hr::kOk;
  }

 private:
  Client& client_;
};

Variant SendEvent(const ObjectPtr& object, const QString& code) {
  const auto dispatch = Query<Dispatch>(object);
  Variant args[] = {Variant(code)};
  return dispatch->Invoke(*dispatch->FindMember(u"SendEvent"), InvokeKind::kCall, args).value;
}

// Each round makes an object, has two codes sent and lets the first event's handler release it;
// with `other`, a second object of the module lives on through the release, so the core stays.
// The handler's release must neither crash nor leave a delivery running on the freed object, and
// no later event reaches the client; the next round's object, on a fresh core when none stayed,
// hears its own code again.
TEST(ScannerReleaseThreads, AClientMayLetItsObjectGoInsideItsEvent) {
  struct Case {
    QString prog_id;
    bool attached;  // released by 1C from its external event, else by a sink's handler
    bool other;
  };
  const int rounds = Soaking() ? 300 : 30;
  for (const Case& row : {Case{u"AddIn.Lazora45"_s, false, false}, Case{u"AddIn.Lazora45"_s, false, true},
                          Case{u"AddIn.Lazora45"_s, true, false}, Case{u"AddIn.Strobel"_s, false, false},
                          Case{u"AddIn.Strobel"_s, false, true}, Case{u"AddIn.Strobel"_s, true, false}}) {
    SCOPED_TRACE(row.prog_id.toStdString() + (row.attached ? " attached" : " with a sink") +
                 (row.other ? ", another object living" : ""));
    for (int round = 0; round < rounds; ++round) {
      Client client;
      ObjectPtr object = CreateObject(row.prog_id);
      ObjectPtr other = row.other ? CreateObject(row.prog_id) : nullptr;
      if (row.attached) {
        client.object =
            std::make_shared<AttachedAddIn>(object, std::make_shared<ReleasingConnection>(client));
      } else {
        const auto points = Query<ConnectionPoints>(object);
        points->Advise(points->EventInterfaces().front(), std::make_shared<ReleasingSink>(client));
        client.object = object;
      }
      {
        // Both codes are queued, and the client's is the one reference, before the first is heard.
        const std::unique_lock hold(client.mutex);
        SendEvent(object, u"4600000000031"_s);
        SendEvent(object, u"4600000000048"_s);
        object.reset();
      }
      ASSERT_TRUE(Eventually([&] { return client.Released(); })) << "round " << round;
      if (other) SendEvent(other, u"4600000000055"_s);  // queued for the object that is first now
      other.reset();
      const std::lock_guard lock(client.mutex);
      ASSERT_EQ(client.heard, 1) << "round " << round;
    }
    // A new object waits until a core let go on its delivery thread is gone, so that none is still
    // going when the program ends.
    CreateObject(row.prog_id);
  }
}

}  // namespace
}  // namespace tillon::scanners
