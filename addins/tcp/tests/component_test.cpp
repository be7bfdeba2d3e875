// Tcplet.so as the platform sees it: its exports, its method table and the blocks of memory that
// cross between the two.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/automation/native_api.h"
#include "platform/io/library.h"
#include "platform/io/tcp.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using namespace native;

// Counts the blocks that are alive, and refuses them when asked to.
class TestMemory final : public IMemoryManager {
 public:
  // May be called from the component's threads as well as the test's, hence the lock. A refused
  // request returns false and touches neither the block nor the counters, so alive and sizes tell
  // only of granted blocks.
  bool AllocMemory(void** block, unsigned long size) override {
    const std::lock_guard lock(mutex);
    if (refuse) return false;
    *block = std::malloc(size);
    sizes.push_back(size);
    ++alive;
    return true;
  }
  void FreeMemory(void** block) override {
    const std::lock_guard lock(mutex);
    std::free(*block);
    *block = nullptr;
    --alive;
  }
  std::mutex mutex;
  bool refuse = false;
  int alive = 0;
  // Grows with each granted block and is not emptied when one is freed, so a test can look for a
  // size after the block has gone.
  std::vector<unsigned long> sizes;
};

// Stands in for the platform's side of the connection: it records the queue depth asked for and
// keeps the events as "source | message | data". The depth is not enforced here, so the list can
// grow past it.
class TestConnection final : public IAddInDefBaseEx {
 public:
  bool SetEventBufferDepth(long value) override {
    depth = value;
    return true;
  }
  long GetEventBufferDepth() override { return depth; }
  bool ExternalEvent(WChar* source, WChar* message, WChar* data) override {
    // Read on entry, before the wait for the lock: an event that came in while Done was still
    // running is not counted as late just because Await held the mutex.
    if (done) ++late;
    const std::lock_guard lock(mutex);
    events.push_back(QString::fromUtf16(source) + u" | " + QString::fromUtf16(message) + u" | " +
                     QString::fromUtf16(data));
    arrived.notify_all();
    return true;
  }
  // Waits up to 10 s for at least `count` events and returns all there are. A time-out is not
  // reported: the shorter list fails the caller's check. Await(0) does not wait and serves as a
  // snapshot.
  QStringList Await(qsizetype count) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, 10s, [&] { return events.size() >= count; });
    // A copy of its own, made under the lock: one that shared the list's data with the component's
    // thread, which goes on appending, would be copied out of it later, unlocked.
    QStringList copy = events;
    copy.detach();
    return copy;
  }
  long depth = 0;
  std::mutex mutex;
  std::condition_variable arrived;
  QStringList events;
  std::atomic<bool> done = false;  // the component has returned from Done
  std::atomic<int> late = 0;       // events that came after that
};

// An argument of type VTYPE_PWSTR. The variant points into `units` and its length leaves out the
// closing zero. Nothing is taken from TestMemory, so arguments do not show up in `alive`.
struct Text {
  explicit Text(const char16_t* text) : units(text) {
    value.vt = VTYPE_PWSTR;
    value.pwstrVal = units.data();
    value.wstrLen = static_cast<uint32_t>(units.size());
  }
  std::u16string units;
  tVariant value{};
};

tVariant Integer(int32_t number) {
  tVariant value{};
  value.vt = VTYPE_I4;
  value.lVal = number;
  return value;
}

// Loads the real library and drives it through its exports. Create makes the bare object; Attach
// also hands it the memory manager and then the connection, which is how most tests start. Tests
// of the half-attached states call Create and do the other steps themselves.
class TcpletComponent : public testing::Test {
 protected:
  TcpletComponent()
      : library_(u"Tcplet"_s),
        create_(library_.Require<GetClassObjectFunction>("GetClassObject")),
        destroy_(library_.Require<DestroyObjectFunction>("DestroyObject")) {}
  ~TcpletComponent() override {
    // The object goes here, before any member is destroyed, so memory_, connection_ and the loaded
    // library are still there while its receive thread ends. A test that has destroyed the object
    // itself left a null pointer, and nothing is done twice.
    if (object_) destroy_(&object_);
  }

  void Create() { ASSERT_NE(create_(u"Korvel", &object_), 0); }
  void Attach() {
    Create();
    ASSERT_TRUE(object_->setMemManager(&memory_));
    ASSERT_TRUE(object_->Init(&connection_));
  }
  // The result as text, its block given back.
  QString Take(tVariant& result) {
    QString text;
    if (result.vt == VTYPE_PWSTR) text = QString::fromUtf16(result.pwstrVal, result.wstrLen);
    if (result.vt == VTYPE_PSTR) text = QString::fromLatin1(result.pstrVal, result.strLen);
    // One call serves both kinds of text, since the two pointers share their place in the variant.
    // FreeMemory nulls the pointer but `vt` stays, so a result is taken once per call. A result of
    // another type gives an empty text and frees nothing.
    if (result.vt == VTYPE_PWSTR || result.vt == VTYPE_PSTR)
      memory_.FreeMemory(reinterpret_cast<void**>(&result.pstrVal));
    return text;
  }
  // Copies the name and gives its block back, so the caller's pointer is dead afterwards. A null
  // name becomes "(null)", which makes a comparison fail with a readable text.
  QString Name(const WChar* name) {
    const QString text = name ? QString::fromUtf16(name) : u"(null)"_s;
    if (name) memory_.FreeMemory(reinterpret_cast<void**>(const_cast<WChar**>(&name)));
    return text;
  }

  // Declared first because create_ and destroy_ are looked up in it during construction; being
  // first, it is also destroyed last.
  SharedLibrary library_;
  GetClassObjectFunction* create_;
  DestroyObjectFunction* destroy_;
  TestMemory memory_;
  TestConnection connection_;
  IComponentBase* object_ = nullptr;
};

TEST_F(TcpletComponent, ExportsKeepTheirContract) {
  EXPECT_EQ(QString::fromUtf16(library_.Require<GetClassNamesFunction>("GetClassNames")()), u"Korvel");
  EXPECT_EQ(library_.Require<SetPlatformCapabilitiesFunction>("SetPlatformCapabilities")(7), 1);
  IComponentBase* null_object = nullptr;
  // Destroying nothing is answered with -1, while a live object gives 0 and has the caller's
  // pointer set to null.
  EXPECT_EQ(destroy_(&null_object), -1);

  Create();
  IComponentBase* const made = object_;
  EXPECT_EQ(create_(u"Korvel", &object_), 0);  // already set: nothing made
  EXPECT_EQ(object_, made);
  EXPECT_EQ(object_->GetInfo(), 2000);
  EXPECT_EQ(ModuleFileVersion(library_.Path()), u"0.5.3.2");
  EXPECT_EQ(destroy_(&object_), 0);
  EXPECT_EQ(object_, nullptr);
}

TEST_F(TcpletComponent, MethodTable) {
  Attach();
  // The field starts at 0, so 1000 shows that the component asked for its queue depth while it was
  // being attached.
  EXPECT_EQ(connection_.depth, 1000);
  WChar* extension = nullptr;
  ASSERT_TRUE(object_->RegisterExtensionAs(&extension));
  EXPECT_EQ(Name(extension), u"Tcplet");
  EXPECT_EQ(object_->GetNProps(), 0);
  EXPECT_EQ(object_->FindProp(u"Connect"), -1);
  EXPECT_EQ(object_->GetNMethods(), 5);

  // The position in this table is the method's number, which the other tests pass to CallAsFunc
  // and CallAsProc: 0 is Connect, 1 Send, 2 EmulateExternalEvent, 3 Version, 4 LogPath.
  const struct {
    const char16_t* name;
    long params;
  } rows[] = {{u"Connect", 3}, {u"Send", 1}, {u"EmulateExternalEvent", 1}, {u"Version", 0}, {u"LogPath", 0}};
  for (long i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(object_->FindMethod(rows[i].name), i);
    EXPECT_EQ(Name(object_->GetMethodName(i, 0)), QString::fromUtf16(rows[i].name));
    // Both language variants, 0 and 1, give the same name; there is no Russian one, which the
    // failed search for it below confirms.
    EXPECT_EQ(Name(object_->GetMethodName(i, 1)), QString::fromUtf16(rows[i].name));
    EXPECT_EQ(object_->GetNParams(i), rows[i].params);
    EXPECT_TRUE(object_->HasRetVal(i));
    tVariant value{};
    EXPECT_FALSE(object_->GetParamDefValue(i, 0, &value));
  }
  EXPECT_EQ(object_->FindMethod(u"send"), -1);
  EXPECT_EQ(object_->FindMethod(u"Отправить"), -1);
  // With five methods the valid numbers are 0 to 4, so 5 and -1 lie just outside on either side.
  EXPECT_EQ(object_->GetMethodName(5, 0), nullptr);
  EXPECT_EQ(object_->GetNParams(5), 0);
  EXPECT_FALSE(object_->HasRetVal(-1));
  EXPECT_EQ(memory_.alive, 0);
}

TEST_F(TcpletComponent, ResultsAreBlocksOfThePlatform) {
  Attach();
  tVariant result{};
  ASSERT_TRUE(object_->CallAsFunc(3, &result, nullptr, 0));
  EXPECT_EQ(result.vt, VTYPE_PSTR);
  EXPECT_EQ(result.strLen, 7u);
  EXPECT_EQ(Take(result), u"0.5.3.2");

  Text x(u"xyz");
  ASSERT_TRUE(object_->CallAsFunc(2, &result, &x.value, 1));
  EXPECT_EQ(result.vt, VTYPE_PWSTR);
  EXPECT_EQ(Take(result), u"xyz");
  EXPECT_THAT(connection_.Await(1),
              testing::ElementsAre(u"ТестовыйИсточник | ТестовоеНазвание | ТестовыеДанные"));
  // The event's texts went back once the platform had copied them.
  EXPECT_EQ(memory_.alive, 0);
  EXPECT_THAT(memory_.sizes, testing::Contains(8ul));  // "xyz": three units and a zero
}

TEST_F(TcpletComponent, FailedCallsAnswerFalse) {
  Create();
  tVariant result{};
  EXPECT_FALSE(object_->CallAsFunc(3, &result, nullptr, 0));  // no memory manager yet
  ASSERT_TRUE(object_->setMemManager(&memory_));

  Text x(u"x");
  ASSERT_TRUE(object_->CallAsFunc(2, &result, &x.value, 1));  // no connection: the event fails
  EXPECT_EQ(Take(result), u"");

  ASSERT_TRUE(object_->Init(&connection_));
  Text host(u"127.0.0.1");
  tVariant text_port[] = {host.value, Text(u"80").value, Integer(1)};
  EXPECT_FALSE(object_->CallAsFunc(0, &result, text_port, 3));
  // The count decides, not the array: Connect takes three parameters and is told of one.
  EXPECT_FALSE(object_->CallAsFunc(0, &result, text_port, 1));
  EXPECT_FALSE(object_->CallAsFunc(7, &result, nullptr, 0));

  // Switched on last, with the memory manager already set and the method known to exist, so only
  // the refused block can make this call fail.
  memory_.refuse = true;
  EXPECT_FALSE(object_->CallAsFunc(3, &result, nullptr, 0));
}

// All the methods are functions, so calling one as a procedure answers false. The work is done all
// the same: the peer gets the connection and the frame.
TEST_F(TcpletComponent, AProcedureCallDoesItsWorkAndFails) {
  TcpListener listener;
  Attach();
  Text host(u"127.0.0.1");
  tVariant connect[] = {host.value, Integer(listener.Port()), Integer(5)};
  EXPECT_FALSE(object_->CallAsProc(0, connect, 3));
  const std::unique_ptr<TcpSocket> peer = listener.Accept(Deadline::After(5s));
  ASSERT_TRUE(peer);
  Text abc(u"abc");
  EXPECT_FALSE(object_->CallAsProc(1, &abc.value, 1));
  // Seven bytes are four of length, 3 with the lowest byte first, and the three letters.
  EXPECT_EQ(peer->ReadExactly(7, Deadline::After(5s)), Hex("03 00 00 00 61 62 63"));

  // Ending the object ends the receive thread and closes the socket, with no event.
  ASSERT_EQ(destroy_(&object_), 0);
  EXPECT_THROW(peer->ReadSome(1, Deadline::After(5s)), StreamClosedError);
  EXPECT_TRUE(connection_.events.isEmpty());
}

}  // namespace
}  // namespace tillon

namespace tillon {
namespace {

using TcpletComponentThreads = TcpletComponent;

// Three things happen at once here: frames go out from this thread, frames come in to the receive
// thread, and the connection is replaced while the old peer is still writing. Errors of the old
// connection must not surface as events.
TEST_F(TcpletComponentThreads, FramesBothWaysWhileConnectingAnewAndEnding) {
  TcpListener listener;
  Attach();
  Text host(u"127.0.0.1");
  tVariant connect[] = {host.value, Integer(listener.Port()), Integer(5)};
  tVariant result{};
  ASSERT_TRUE(object_->CallAsFunc(0, &result, connect, 3));
  ASSERT_TRUE(result.bVal);
  std::unique_ptr<TcpSocket> peer = listener.Accept(Deadline::After(5s));
  ASSERT_TRUE(peer);

  constexpr int kFrames = 200;
  std::jthread peer_writes([&] {
    for (int i = 0; i < kFrames; ++i) peer->Write(Hex("01 00 00 00 7a"), Deadline::After(5s));
  });
  Text z(u"z");
  for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(object_->CallAsFunc(1, &result, &z.value, 1));
  // Each frame is 5 bytes, so 200 of them make 1000; any interleaving or loss on the sending side
  // would break the repeated pattern.
  EXPECT_EQ(peer->ReadExactly(5 * kFrames, Deadline::After(10s)), Hex("01 00 00 00 7a").repeated(kFrames));
  peer_writes.join();
  EXPECT_EQ(connection_.Await(kFrames).size(), kFrames);

  // A new connection while the old peer keeps writing: no error of the old one is told.
  std::jthread old_peer_writes([&](std::stop_token stop) {
    // Writing fails once the component has closed the old connection, which is expected. An
    // exception that left the thread's function would end the whole process.
    try {
      while (!stop.stop_requested()) peer->Write(Hex("01 00 00 00 79"), Deadline::After(1s));
    } catch (const std::exception&) {
    }
  });
  ASSERT_TRUE(object_->CallAsFunc(0, &result, connect, 3));
  std::unique_ptr<TcpSocket> second = listener.Accept(Deadline::After(5s));
  ASSERT_TRUE(second);
  old_peer_writes.request_stop();
  old_peer_writes.join();
  second->Write(Hex("04 00 00 00 6c 61 73 74"));
  // Events of the old connection may still stand before this one, so the loop polls for the last
  // entry, up to 200 times 10 ms, and does not count. The list is not empty here: the 200 frames
  // above are in it.
  for (int round = 0; round < 200 && !connection_.Await(0).last().endsWith(u"last"); ++round) {
    std::this_thread::sleep_for(10ms);
  }
  const QStringList events = connection_.Await(0);
  EXPECT_TRUE(events.last().endsWith(u"| last")) << events.last();
  EXPECT_TRUE(events.filter(u"ErrorReceived").isEmpty());
  ASSERT_EQ(destroy_(&object_), 0);
  // The snapshot was taken before the object was destroyed; an equal size shows that ending it
  // added no event.
  EXPECT_EQ(connection_.Await(0).size(), events.size());
}

// 1C ends the component while its peer keeps sending: once Done has returned, no event reaches the
// platform, though the component lives on until it is destroyed.
TEST_F(TcpletComponentThreads, NoEventReachesThePlatformOnceDoneHasReturned) {
  TcpListener listener;
  Text host(u"127.0.0.1");
  // The moment to hit is a narrow race between Done and an event under way, so it is tried many
  // times, and more often in a soak run.
  const int rounds = Soaking() ? 300 : 40;
  for (int round = 0; round < rounds; ++round) {
    Attach();
    tVariant connect[] = {host.value, Integer(listener.Port()), Integer(5)};
    tVariant result{};
    ASSERT_TRUE(object_->CallAsFunc(0, &result, connect, 3));
    std::unique_ptr<TcpSocket> peer = listener.Accept(Deadline::After(5s));
    ASSERT_TRUE(peer);
    std::jthread peer_writes([&](std::stop_token stop) {
      try {
        while (!stop.stop_requested()) peer->Write(Hex("01 00 00 00 7a"), Deadline::After(1s));
      } catch (const std::exception&) {
      }
    });
    const qsizetype before = connection_.Await(0).size();
    // One event beyond the snapshot proves that the receive thread is delivering at this moment,
    // so Done is called in the middle of the traffic.
    ASSERT_GT(connection_.Await(before + 1).size(), before);
    object_->Done();
    // Set only after Done has returned, as events during Done are allowed. The pause that follows
    // leaves the component alive with its peer still writing, which is when a late event would
    // come.
    connection_.done = true;
    std::this_thread::sleep_for(1ms);
    ASSERT_EQ(destroy_(&object_), 0);
    peer_writes.request_stop();
    peer_writes.join();
    // Cleared only after the object is destroyed, so the next round's events are not taken for
    // late ones.
    connection_.done = false;
  }
  EXPECT_EQ(connection_.late, 0);
}

}  // namespace
}  // namespace tillon
