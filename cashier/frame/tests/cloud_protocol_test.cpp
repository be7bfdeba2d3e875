/*
 * Checks the cloud protocol on two levels: the bytes that BuildFrame lays out, and whole exchanges
 * in which SendItem sends a frame over TCP and parses what comes back. The other side is a Python
 * stand, started per test with options that make it misbehave, or in one test a listener thread
 * that writes its answer by hand. The stand reports requests as text lines, which the tests read
 * to compare the bytes or to learn that a request has arrived. A client gets its device id before
 * it sends, and an answer that does not come whole is an empty optional.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <thread>

#include "cashier/frame/cloud_protocol.h"
#include "platform/io/tcp.h"
#include "platform/storage/beneath.h"
#include "platform/testing/folders.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/swaps.h"
#include "platform/testing/testing.h"

namespace tillon::tallix {
namespace {

const QString kStand = u"stands/cloud/cloud_server.py"_s;

// A loopback port that nothing listens on.
uint16_t ClosedPort() { return PortForALaterListener(); }

TEST(CloudProtocol, FrameLayout) {
  const QByteArray body(300, 'x');
  const QByteArray short_frame = BuildFrame(u"               12345", body, false);
  // The short header is 4 leading bytes, 20 of device id, 8 digits, 2 of body length and 12 that
  // begin with the id as a number: 4 + 20 + 8 + 2 + 12 = 46.
  EXPECT_EQ(short_frame.size(), 46 + 300);
  EXPECT_EQ(short_frame.first(4), Hex("06df0942"));
  EXPECT_EQ(short_frame.mid(4, 20), "               12345");
  EXPECT_EQ(short_frame.mid(24, 8), "01010101");
  // Numbers go low byte first: 300 is 0x012c and is stored as 2c 01, and the id 12345 is 0x3039,
  // stored as 39 30 and zeros.
  EXPECT_EQ(short_frame.mid(32, 2), Hex("2c01"));
  EXPECT_EQ(short_frame.mid(34, 12), Hex("3930000000000000"
                                         "00000000"));
  const QByteArray long_frame = BuildFrame(u"12345", body, true);
  // With the flag set the length takes four bytes instead of two, hence 48, and the eight digits
  // start with 02 instead of 01. The bare id still fills 20 places, or the digits would not be
  // found at offset 24.
  EXPECT_EQ(long_frame.size(), 48 + 300);
  EXPECT_EQ(long_frame.mid(24, 12), "02010101" + Hex("2c010000"));

  CloudProtocol protocol(u"127.0.0.1"_s, 1);
  // The id is brought to exactly 20 characters: a longer one keeps its last 20, so these 25 digits
  // lose the leading 12345, and a shorter one is padded with spaces on the left.
  protocol.SetDeviceId(u"1234567890123456789012345");
  EXPECT_EQ(protocol.DeviceId(), u"67890123456789012345"_s);
  protocol.SetDeviceId(u"12345");
  EXPECT_EQ(protocol.DeviceId(), u"               12345"_s);

  EXPECT_THROW(BuildFrame(u"", body, false), ConvertError);
  // A body the short length cannot hold is refused, not wrapped.
  EXPECT_THROW(BuildFrame(u"1", QByteArray(0x10000, 'x'), false), Error);
  // 0x10000 is one more than two bytes can hold, where it would wrap to 0; four bytes store it as
  // 00 00 01 00.
  EXPECT_EQ(BuildFrame(u"1", QByteArray(0x10000, 'x'), true).mid(32, 4), Hex("00000100"));
}

TEST(CloudProtocol, ExchangesWithTheService) {
  PythonPeer stand(kStand);
  CloudProtocol protocol(u"127.0.0.1"_s, static_cast<uint16_t>(stand.Port()));
  protocol.SetDeviceId(u"777");
  const QString folder = TestPath(u"exchange"_s);
  ASSERT_TRUE(QDir().mkpath(folder));
  protocol.SetLogFolder(folder);

  TlvItem status = TlvItem::Stlv(8007);
  status.AddChild(TlvItem::Int(8200, 2, 1));
  const std::optional<TlvItem> answer = protocol.SendItem(status, false);
  ASSERT_TRUE(answer);
  // The expected code is compared with the one the service returned, here 0 in tag 8215 within the
  // answer's first item, so the same answer fails against 1.
  EXPECT_TRUE(ValidateResponse(answer, 0));
  EXPECT_FALSE(ValidateResponse(answer, 1));
  EXPECT_EQ(answer->Children()[0].Find(8215)->Integer(), 0);
  EXPECT_EQ(stand.Process().ReadLine(Deadline::After(10s)).value_or(""),
            "request 8007 " + status.Wire().toHex());

  // One exchange leaves two files with one stamp.
  const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 2);
  // The first 17 characters are the stamp. As it is the same in both names, sorting by name puts
  // _recv before _send.
  EXPECT_EQ(files[0].left(17), files[1].left(17));
  EXPECT_TRUE(files[0].endsWith(u"_recv.txt") && files[1].endsWith(u"_send.txt"));

  EXPECT_FALSE(ValidateResponse(std::nullopt, 0));
}

// The exchange files hold what is sent, files included: they are their owner's alone, and a folder
// that another account made a link to root's folder gets none of them into root's, while the exchange
// itself goes on.
TEST(CloudProtocol, ExchangeFilesAreTheOwnersAndNeverGoThroughAnotherAccountsLink) {
  ASSERT_TRUE(RunsAsRoot());
  PythonPeer stand(kStand);
  CloudProtocol protocol(u"127.0.0.1"_s, static_cast<uint16_t>(stand.Port()));
  protocol.SetDeviceId(u"777");
  TlvItem status = TlvItem::Stlv(8007);
  status.AddChild(TlvItem::Int(8200, 2, 1));
  {
    OthersFolder folder(TestPath(u"exchange"_s));
    protocol.SetLogFolder(folder.Path());
    ASSERT_TRUE(protocol.SendItem(status, false));
    const std::vector<HeldFolder::Entry> files = HeldFolder::Open(folder.Path()).List();
    ASSERT_EQ(files.size(), 2u);
    // No permission bit for the group or for others may be set.
    for (const HeldFolder::Entry& file : files) EXPECT_EQ(file.mode & 077, 0u) << file.name.toStdString();
  }
  {
    OthersFolder folder(TestPath(u"exchange"_s));
    folder.ReplaceByLink();
    // The link is in place before the protocol learns of the folder, so the exchange files meet it
    // at their first opening.
    protocol.SetLogFolder(folder.Path());
    EXPECT_TRUE(protocol.SendItem(status, false));
    EXPECT_EQ(folder.Damage(), "");
  }
}

TEST(CloudProtocol, IncompleteAnswersAreNone) {
  for (const QStringList& options : {QStringList{u"--cut"_s, u"1"_s}, QStringList{u"--short"_s}}) {
    PythonPeer stand(kStand, options);
    CloudProtocol protocol(u"127.0.0.1"_s, static_cast<uint16_t>(stand.Port()));
    protocol.SetDeviceId(u"1");
    // The closed stream ends the reading at once, without an answer.
    EXPECT_FALSE(protocol.SendItem(TlvItem::Stlv(2860), false).has_value()) << options.join(u' ');
  }
  // A name that does not resolve gives no answer, whereas a refused connection, below, throws. A
  // caller of SendItem has to handle both.
  CloudProtocol nowhere(u"no-such-host.invalid"_s, 4950);
  nowhere.SetDeviceId(u"1");
  EXPECT_FALSE(nowhere.SendItem(TlvItem::Stlv(2860), false).has_value());
  CloudProtocol closed(u"127.0.0.1"_s, ClosedPort());
  closed.SetDeviceId(u"1");
  EXPECT_THROW(closed.SendItem(TlvItem::Stlv(2860), false), Error);
}

TEST(CloudProtocol, AnAnswerHoldsItsAnnouncedBodyAndNothingAfterIt) {
  TcpListener listener;
  // Declared after the listener, so the thread is joined before the listener it uses is destroyed.
  std::jthread service([&] {
    const std::unique_ptr<TcpSocket> socket = listener.Accept(Deadline::After(10s));
    ASSERT_TRUE(socket);
    socket->ReadSome(65536, Deadline::After(10s));
    // The frame's length covers the first item only; the second, identical one follows in the same
    // write, so it may already be in the client's buffer when the body is complete.
    socket->Write(BuildFrame(u"1", TlvItem::Stlv(8101).Wire(), false) + TlvItem::Stlv(8101).Wire());
  });
  CloudProtocol protocol(u"127.0.0.1"_s, listener.Port());
  protocol.SetDeviceId(u"1");
  const std::optional<TlvItem> answer = protocol.SendItem(TlvItem::Stlv(2860), false);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->Children().size(), 1u) << "an item after the announced body was taken in";
  EXPECT_EQ(answer->Children()[0].Tag(), 8101);
}

TEST(CloudProtocol, StopEndsTheWaitOnASilentService) {
  PythonPeer stand(kStand, {u"--silent"_s});
  CloudProtocol protocol(u"127.0.0.1"_s, static_cast<uint16_t>(stand.Port()));
  protocol.SetDeviceId(u"1");
  std::stop_source stop;
  // The stand's line shows that the request has arrived, so the stop comes while SendItem waits
  // for the answer and not before it connects. If no line comes, the stop is still requested after
  // 30 seconds.
  std::jthread stopper([&] {
    stand.Process().ReadLine(Deadline::After(30s));
    stop.request_stop();
  });
  EXPECT_FALSE(protocol.SendItem(TlvItem::Stlv(2860), false, stop.get_token()).has_value());
}

}  // namespace
}  // namespace tillon::tallix
