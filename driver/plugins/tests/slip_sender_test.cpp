#include <optional>

#include "driver/plugins/slip_sender.h"

#include "platform/core/bytes.h"
#include "platform/io/tcp.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

TOFDSlipItem Slip(int32_t number) {
  TOFDSlipItem item;
  item.SessionNumber = 3;
  item.FDNumberBefore = number;
  item.FDDateBefore = DateTime::Make(2024, 3, 15, 10, 20, 30);
  item.FNNumber = u"9999078900001234"_s;
  item.Text = u"ЧЕК\r\nИТОГ =150.00\r\n"_s;
  item.RNM = u"0000000001012345"_s;
  item.FFD = 4;
  item.INN = u"7701234567"_s;
  return item;
}

TEST(SlipSender, TheMessageCarriesTheReceiptsDocument) {
  const QByteArray message = EncodeSlipMessage(Slip(5));
  const QByteArray document = message.mid(30);
  EXPECT_EQ(message.left(30), Hex("2A08410A 9090 0105") + "9999078900001234" +
                                  ToLittleEndian(static_cast<uint64_t>(document.size()), 2) +
                                  Hex("0400 0000"));
  ASSERT_EQ(document.left(4), Hex("e803") + ToLittleEndian(static_cast<uint64_t>(document.size() - 4), 2));
  std::vector<std::pair<int, QByteArray>> tags;
  for (qsizetype at = 4; at + 4 <= document.size();) {
    const auto length = static_cast<qsizetype>(ReadLittleEndian(document, at + 2, 2));
    tags.emplace_back(static_cast<int>(ReadLittleEndian(document, at, 2)), document.mid(at + 4, length));
    at += 4 + length;
  }
  const std::vector<std::pair<int, QByteArray>> expected = {
      {16102, Hex("05000000")},
      {16103, ToLittleEndian(static_cast<uint64_t>(DateTime::Make(2024, 3, 15, 10, 20, 30).ToUnix()), 4)},
      {16105, Hex("00000000")},
      {16106, Hex("80de527c")},  // the empty date, 30.12.1899, in the low four bytes
      {16104, Hex("97858a0d0a") + "\x88\x92\x8e\x83 =150.00\r\n"},
      {1041, "9999078900001234"},
      {1209, Hex("04")},
      {1018, "7701234567"},
      {1040, Hex("05000000")},
      {1012, ToLittleEndian(static_cast<uint64_t>(DateTime::Make(2024, 3, 15, 10, 20, 30).ToUnix()), 4)},
      {1038, Hex("03000000")},
      {1037, "0000000001012345    "},
  };
  EXPECT_EQ(tags, expected);
}

// Another process may take the port before the service binds it; the outage is then played again
// on another port.
TEST(SlipSenderThreads, ASlipArrivesOnceAfterAnOutage) {
  for (int attempt = 1;; ++attempt) {
    const uint16_t port = PortForALaterListener();
    TOFDYaSlipSender sender;
    sender.SetRetryPause(50ms);
    sender.SetTarget(u"127.0.0.1"_s, port, 5000);
    sender.Start();
    sender.Add(Slip(5));
    Sleep(300ms);  // a few refused connections
    EXPECT_EQ(sender.Count(), 1);

    std::optional<PythonPeer> service;
    try {
      service.emplace(u"stands/slip/slip_service.py"_s, QStringList{u"--port"_s, QString::number(port)});
    } catch (const std::exception&) {
      if (attempt < 5) continue;
      throw;
    }
    EXPECT_EQ(service->Process().ReadLine(Deadline::After(30s)).value_or(QByteArray()).trimmed(),
              "slip 5 9999078900001234 19 4");
    ASSERT_TRUE(Eventually([&] { return sender.Count() == 0; }));
    sender.Add(Slip(6));
    EXPECT_EQ(service->Process().ReadLine(Deadline::After(30s)).value_or(QByteArray()).trimmed(),
              "slip 6 9999078900001234 19 4");
    return;
  }
}

// A service that answers 10 bytes of a header and keeps the line open: each try ends in the read
// time-out, and the next follows it at once.
TEST(SlipSenderThreads, ATryThatWaitedOutTheAnswerIsFollowedAtOnce) {
  constexpr Milliseconds kTimeout = 1500ms;
  TcpListener service;
  TOFDYaSlipSender sender;
  sender.SetTarget(u"127.0.0.1"_s, service.Port(), static_cast<int32_t>(kTimeout.count()));
  sender.Start();
  sender.Add(Slip(5));
  std::vector<std::unique_ptr<TcpSocket>> held;
  std::vector<Milliseconds> tries;
  while (tries.size() < 3) {
    std::unique_ptr<TcpSocket> connection = service.Accept(Deadline::After(30s));
    ASSERT_TRUE(connection);
    tries.push_back(Ticks());
    const QByteArray header = connection->ReadExactly(30, Deadline::After(5s));
    connection->ReadExactly(static_cast<qsizetype>(ReadLittleEndian(header, 24, 2)), Deadline::After(5s));
    connection->Write(Hex("2A08410A 9090 0105 3939 3939"));
    held.push_back(std::move(connection));
  }
  for (size_t i = 1; i < tries.size(); ++i) {
    EXPECT_GE(tries[i] - tries[i - 1], kTimeout) << "try " << i;
    EXPECT_LT(tries[i] - tries[i - 1], kTimeout + 700ms) << "try " << i;
  }
  EXPECT_EQ(sender.Count(), 1) << "a short answer is none";
}

// A service that hangs up at once is asked again, but a pause after each try began.
TEST(SlipSenderThreads, AServiceThatHangsUpIsNotAskedInATightLoop) {
  TcpListener service;
  TOFDYaSlipSender sender;
  sender.SetTarget(u"127.0.0.1"_s, service.Port(), 5000);
  sender.Start();
  sender.Add(Slip(5));
  int tries = 0;
  const Deadline deadline = Deadline::After(2500ms);
  while (service.Accept(deadline)) ++tries;
  EXPECT_GE(tries, 2);
  EXPECT_LE(tries, 4);
  EXPECT_EQ(sender.Count(), 1);
}

TEST(SlipSenderThreads, StopBreaksOffAWaitForTheAnswer) {
  TcpListener silent;
  std::unique_ptr<TcpSocket> held;
  auto sender = std::make_unique<TOFDYaSlipSender>();
  sender->SetTarget(u"127.0.0.1"_s, silent.Port(), 60000);
  sender->Start();
  sender->Add(Slip(5));
  held = silent.Accept(Deadline::After(30s));
  ASSERT_TRUE(held);
  const Milliseconds start = Ticks();
  sender.reset();
  EXPECT_LT(Ticks() - start, 5s);
}

}  // namespace
}  // namespace tillon::driver
