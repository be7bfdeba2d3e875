// The contract of Stream, held against every kind of stream.
#include <numeric>

#include "platform/io/pseudo_terminal.h"
#include "platform/io/serial_port.h"
#include "platform/io/tcp.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// More than the system buffers between the two ends.
constexpr qsizetype kFlood = 16 << 20;

Deadline Patience() { return Deadline::After(60s); }

class StreamThreads : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "Serial") {
      auto device = std::make_unique<PseudoTerminal>();
      near_ = std::make_unique<SerialPort>(device->DevicePath());
      far_ = std::move(device);
    } else {
      TcpListener listener;
      near_ = std::make_unique<TcpSocket>(u"127.0.0.1"_s, listener.Port(), Patience());
      far_ = listener.Accept(Patience());
    }
  }

  std::unique_ptr<DescriptorStream> near_;
  std::unique_ptr<DescriptorStream> far_;
};

TEST_P(StreamThreads, CarriesEveryByteBothWays) {
  QByteArray bytes(256, 0);
  std::iota(bytes.begin(), bytes.end(), 0);
  bytes = bytes.repeated(1000);
  const std::jthread echo([&] { far_->Write(far_->ReadExactly(bytes.size(), Patience())); });
  near_->Write(bytes);
  EXPECT_EQ(near_->ReadSome(1, Patience()), Hex("00"));
  EXPECT_TRUE(near_->IsOpen());
  EXPECT_TRUE(near_->ReadExactly(bytes.size() - 1, Patience()) == bytes.sliced(1));
}

TEST_P(StreamThreads, SilenceTimesOutEvenWhenTheClockStands) {
  const ManualClock clock;
  EXPECT_EQ(near_->ReadSome(1, Deadline::After(5ms)), QByteArray());
  far_->Write("a");
  EXPECT_THROW(near_->ReadExactly(2, Deadline::After(5ms)), TimeoutError);
  EXPECT_THROW(near_->Write(QByteArray(kFlood, 'x'), Deadline::After(5ms)), TimeoutError);
}

TEST_P(StreamThreads, StopEndsAWaitAndLeavesTheNextOneAlone) {
  std::stop_source source;
  const std::jthread stopper([&] {
    far_->ReadExactly(1, Patience());
    source.request_stop();
  });
  near_->Write("?");
  EXPECT_THROW(near_->ReadExactly(1, Deadline::Never(), source.get_token()), StoppedError);
  EXPECT_THROW(near_->Write(QByteArray(kFlood, 'x'), Deadline::Never(), source.get_token()), StoppedError);

  const std::stop_source fresh;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(near_->ReadSome(1, Deadline::After(20ms), fresh.get_token()), QByteArray());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);
}

TEST_P(StreamThreads, DiscardDropsWhatWasReadAheadAndWhatWasNot) {
  far_->Write(QByteArray(100, 'x'));
  near_->ReadExactly(1, Patience());
  far_->Write("stale");
  near_->DiscardInput();
  far_->Write("new");
  EXPECT_EQ(near_->ReadExactly(3, Patience()), "new");
}

TEST_P(StreamThreads, ALostPeerIsNotSilence) {
  far_->Close();
  EXPECT_THROW(near_->ReadSome(1, Patience()), StreamClosedError);
  EXPECT_FALSE(near_->IsOpen());
  EXPECT_THROW(near_->Write(QByteArray(kFlood, 'x'), Patience()), StreamClosedError);
  EXPECT_THROW(near_->Write("no signal"), StreamClosedError);
  EXPECT_THROW(far_->ReadSome(1, Patience()), StreamClosedError);
}

INSTANTIATE_TEST_SUITE_P(, StreamThreads, testing::Values("Serial", "Tcp"),
                         [](const auto& row) { return row.param; });

}  // namespace
}  // namespace tillon
