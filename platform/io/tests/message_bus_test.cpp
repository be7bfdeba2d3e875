/*
 * Calls a service on a test bus and checks that nested values, errors and properties come through
 * MessageBus intact. BusStand serves kService with the Echo function, whose answer is built from
 * the call's own arguments, so one round trip exercises both writing and reading of each type. The
 * stand must live as long as its service is called; the last test lets it go on purpose.
 */
#include "platform/io/message_bus.h"

#include <gtest/gtest.h>

#include "platform/core/text.h"
#include "platform/testing/bus_stand.h"

namespace tillon {
namespace {

const QString kService = u"org.tillon.Echo"_s;

// Answers "Echo" with its arguments under the signature given first, "Refuse" with an error, and
// the property "Name" of "/thing".
std::optional<BusReply> Echo(const BusCall& call) {
  if (call.member == u"Echo"_s) {
    // The first argument only describes the answer and is not sent back, so the caller gets one
    // value fewer than it sent.
    std::vector<BusValue> values(call.arguments.begin() + 1, call.arguments.end());
    return BusReply{.signature = call.arguments[0].Text(), .values = values};
  }
  if (call.member == u"Refuse"_s)
    return BusReply::Error(u"org.freedesktop.DBus.Error.AccessDenied"_s, u"No"_s);
  if (call.path == u"/thing"_s && call.interface == u"org.freedesktop.DBus.Properties"_s &&
      call.member == u"Get"_s && call.arguments.at(1).Text() == u"Name"_s) {
    return BusReply{.signature = u"v"_s, .values = {BusValue::Variant(u"s"_s, u"Гриша"_s)}};
  }
  // The caller sees this as an error whose name starts with org.freedesktop.DBus.Error.Unknown, as
  // the call to "Other" below checks.
  return std::nullopt;
}

TEST(MessageBus, ValuesGoThereAndBackAsTheyWere) {
  const BusStand stand(kService, Echo);
  // A dictionary of dictionaries of variants, and a list of structures with texts, numbers and a flag.
  const BusValue settings(BusValue::Items{BusValue(BusValue::Items{
      u"ipv4"_s, BusValue(BusValue::Items{
                     BusValue(BusValue::Items{u"method"_s, BusValue::Variant(u"s"_s, u"shared"_s)}),
                     BusValue(BusValue::Items{u"may-fail"_s, BusValue::Variant(u"b"_s, true)})})})});
  // Ten fields for (sasbttttuii). 1 << 40 does not fit in 32 bits, so a 64-bit field cut short
  // would show. The last value is an int64_t sent as "i": the signature decides the type on the
  // bus, not the C++ type.
  const BusValue exec(BusValue::Items{BusValue(BusValue::Items{
      u"/opt/dialvex/dialvex"_s, BusValue(BusValue::Items{u"dialvex"_s, u"-v"_s}), false, uint64_t{1},
      uint64_t{2}, uint64_t{3}, uint64_t{1} << 40, uint32_t{77}, -5, int64_t{-1}})});
  // Five complete types in a row: a{sa{sv}}, a(sasbttttuii), o, ao and b. Hence five values in the
  // answer.
  const QString signature = u"a{sa{sv}}a(sasbttttuii)oaob"_s;
  MessageBus bus = MessageBus::System();
  const std::vector<BusValue> answer =
      bus.Call(kService, u"/"_s, u"org.tillon.Echo"_s, u"Echo"_s,
               {{u"s"_s, signature},
                {u"a{sa{sv}}"_s, settings},
                {u"a(sasbttttuii)"_s, exec},
                {u"o"_s, BusPath{u"/org/x/1"_s}},
                {u"ao"_s, BusValue(BusValue::Items{BusPath{u"/a"_s}, BusPath{u"/b"_s}})},
                {u"b"_s, true}});
  ASSERT_EQ(answer.size(), 5U);
  const BusValue* ipv4 = answer[0].Find(u"ipv4");
  ASSERT_NE(ipv4, nullptr);
  EXPECT_EQ(ipv4->Find(u"method")->Text(), u"shared"_s);
  // Text() reads the variant's content directly, and the signature it was sent with is kept beside
  // it.
  EXPECT_EQ(ipv4->Find(u"method")->signature, u"s"_s);
  EXPECT_TRUE(ipv4->Find(u"may-fail")->Bool());
  // A missing key gives a null pointer and no exception, so a result of Find must be checked
  // before use.
  EXPECT_EQ(ipv4->Find(u"gateway"), nullptr);
  const BusValue::Items& command = answer[1].List().at(0).List();
  EXPECT_EQ(command.at(0).Text(), u"/opt/dialvex/dialvex"_s);
  EXPECT_EQ(command.at(1).List().at(1).Text(), u"-v"_s);
  EXPECT_EQ(command.at(6).Int(), int64_t{1} << 40);
  EXPECT_EQ(command.at(7).Int(), 77);
  EXPECT_EQ(command.at(8).Int(), -5);
  EXPECT_EQ(command.at(9).Int(), -1);
  // Text() reads both paths and strings, so the held type is checked separately.
  EXPECT_TRUE(std::holds_alternative<BusPath>(answer[2].value));
  EXPECT_EQ(answer[2].Text(), u"/org/x/1"_s);
  EXPECT_EQ(answer[3].List().at(1).Text(), u"/b"_s);
  EXPECT_TRUE(answer[4].Bool());
  // Echo answers with a variant, and Property hands back what is inside it.
  EXPECT_EQ(bus.Property(kService, u"/thing"_s, u"org.x.Thing"_s, u"Name"_s).Text(), u"Гриша"_s);
}

TEST(MessageBus, ARefusalIsTheServicesErrorAndNoBusIsASystemError) {
  {
    // The inner block ends the stand before the checks that need its name to be free.
    const BusStand stand(kService, Echo);
    MessageBus bus = MessageBus::System();
    try {
      bus.Call(kService, u"/"_s, u"org.tillon.Echo"_s, u"Refuse"_s);
      FAIL() << "a refusal was taken as an answer";
    } catch (const BusError& error) {
      EXPECT_EQ(error.Name(), u"org.freedesktop.DBus.Error.AccessDenied"_s);
      EXPECT_EQ(error.Text(), u"No"_s);
    }
    try {
      bus.Call(kService, u"/nothing"_s, u"org.tillon.Echo"_s, u"Other"_s);
      FAIL() << "a call that nothing answers was taken as an answer";
    } catch (const BusError& error) {
      EXPECT_TRUE(error.Name().startsWith(u"org.freedesktop.DBus.Error.Unknown"_s))
          << error.Name().toStdString();
    }
  }
  // The stand is gone: the bus answers for its name.
  EXPECT_THROW(MessageBus::System().Call(kService, u"/"_s, u"org.tillon.Echo"_s, u"Echo"_s), BusError);
  // No socket exists at this path, so the failure is one of connecting and not an answer from a
  // bus: SystemError, not BusError.
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  EXPECT_THROW(MessageBus::System().Call(kService, u"/"_s, u"org.tillon.Echo"_s, u"Echo"_s), SystemError);
}

}  // namespace
}  // namespace tillon
