#include "devices/scanners/core/usb_reader.h"

#include "devices/scanners/core/kinds.h"
#include "platform/core/text.h"
#include "platform/io/hid.h"

namespace tillon::scanners {
namespace {

constexpr qsizetype kReportSize = 244;

bool OddParity(uint8_t value) { return __builtin_popcount(value) % 2 == 1; }

// The reader on its thread. Stop ends the thread before the node closes.
class TUSBMSR {
 public:
  std::function<void(const DecodedCard&)> OnData;
  std::function<void(const QString&)> OnError;

  ~TUSBMSR() { Stop(); }

  // The fourth interface named U+008A; its node opened for reading, or the system's error.
  void Start() {
    if (thread_.joinable()) return;
    QString node;
    int seen = 0;
    for (const HidInterface& hid : PresentHidInterfaces()) {
      if (hid.product_name == QStringView(&kReaderProductName, 1) && ++seen == kReaderInterface)
        node = hid.node;
    }
    if (node.isEmpty()) throw SystemError(u"Ошибка открытия считывателя карт USB", ENODEV);
    auto reader = std::make_shared<HidReportReader>(node);
    thread_ = std::jthread([this, reader](std::stop_token stop) { Read(*reader, stop); });
  }

  void Stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
  }

  bool Started() const { return thread_.joinable(); }

 private:
  void Read(HidReportReader& reader, std::stop_token stop) {
    while (!stop.stop_requested()) {
      QByteArray report;
      try {
        report = reader.ReadSome(kReportSize * 2, Deadline::Never(), stop);
      } catch (const StreamClosedError& error) {
        if (OnError) OnError(error.Message());
        return;  // unplugged
      } catch (const std::exception& error) {
        if (OnError) OnError(ErrorText(error));
        continue;
      }
      if (report.isEmpty()) continue;
      const std::optional<DecodedCard> card = DecodeReport(report);
      if (!card) {
        if (OnError) OnError(u"Ошибка чтения карты"_s);
      } else if (OnData) {
        OnData(*card);
      }
    }
  }

  std::jthread thread_;
};

class TUSBReader final : public TSerialDevice {
 public:
  TModel Model() const override { return TModel::mUSBReader; }

  void OpenDevice() override {
    if (!msr_) {
      msr_ = std::make_unique<TUSBMSR>();
      msr_->OnData = [this](const DecodedCard& card) { MSRData(card); };
      msr_->OnError = [this](const QString& message) {
        if (Log) Log->AddTrace(message);
      };
    }
    msr_->Start();
  }
  void CloseDevice() override {
    if (msr_) msr_->Stop();
  }
  bool DeviceOpened() const override { return msr_ && msr_->Started(); }
  ~TUSBReader() override { msr_.reset(); }

 private:
  void MSRData(const DecodedCard& card) {
    // Each track read goes in its sentinels, as a serial reader sends it, so that the event has
    // every track and not the first alone.
    QString data;
    const TTrackRec* tracks[3] = {&card.Track1, &card.Track2, &card.Track3};
    for (int track = 1; track <= 3; ++track) {
      if (!tracks[track - 1]->TrackRead) continue;
      data += FlagTextToBin(TrackStartText(track)) + tracks[track - 1]->TrackData +
              FlagTextToBin(TrackStopText(track));
    }
    DataEvent({.Port = u"USB"_s, .ScanData = data});
  }

  std::unique_ptr<TUSBMSR> msr_;
};

}  // namespace

TTrack::~TTrack() = default;

void TTrack::PushBuf(QByteArrayView bytes) {
  for (qsizetype at = bytes.size() - 1; at >= 0; --at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    for (int bit = 7; bit >= 0; --bit) PushBit((byte >> bit) & 1);
  }
  for (int k = 0; k < 8; ++k) PushBit(0);
}

void TTrack::Push(uint8_t bit, std::initializer_list<uint8_t> start, uint8_t start_value, uint8_t end_value,
                  char16_t first, int data_bits) {
  const int state = static_cast<int>(state_);
  if (state_ == TState::Send || state_ == TState::Serror) return;
  if (state_ == TState::Start0) {
    if (bit == 1) state_ = TState::Start1;
    return;
  }
  if (state < static_cast<int>(TState::Snum)) {
    // Start1 … awaits the start sentinel's next bit; the last one enters the characters.
    const size_t index = static_cast<size_t>(state);  // the bit after the first
    const bool last = index + 1 == start.size();
    if (bit != *(start.begin() + index)) {
      state_ = TState::Serror;
    } else if (last) {
      state_ = TState::Snum;
      running_ = start_value;
      bit_count_ = 0;
      value_ = 0;
    } else {
      state_ = static_cast<TState>(state + 1);
    }
    return;
  }
  value_ = static_cast<uint8_t>(value_ * 2 + bit);
  if (++bit_count_ < data_bits + 1) return;
  const uint8_t value = value_;
  bit_count_ = 0;
  value_ = 0;
  if (state_ == TState::Slrc) {
    state_ = (running_ & 0x7e) == (value & 0x7e) ? TState::Send : TState::Serror;
    return;
  }
  running_ ^= value;
  if (value == end_value) {
    state_ = TState::Slrc;
    return;
  }
  if (!OddParity(value)) return;  // a parity error: no character, though part of the check
  int code = 0;
  for (int k = 0; k < data_bits; ++k) code |= ((value >> (data_bits - k)) & 1) << k;
  result_ += QChar(static_cast<char16_t>(first + code));
}

// The start sentinel's bits after its first 1: "%" is 1 0 1 0 0 0 1, ";" is 1 1 0 1 0.
void TTrack1::PushBit(uint8_t bit) { Push(bit, {1, 0, 1, 0, 0, 0, 1}, 81, 124, u' ', 6); }

void TTrack2::PushBit(uint8_t bit) { Push(bit, {1, 1, 0, 1, 0}, 26, 31, u'0', 4); }

QString DecodedCard::ScanData() const {
  if (Track1.TrackRead) return Track1.TrackData;
  if (Track2.TrackRead) return Track2.TrackData;
  if (Track3.TrackRead) return Track3.TrackData;
  return {};
}

std::optional<DecodedCard> DecodeReport(QByteArrayView report) {
  if (report.size() != kReportSize) return std::nullopt;
  DecodedCard card;
  const auto decode = [](TTrack& track, QByteArrayView bits, TTrackRec& record) {
    track.PushBuf(bits);
    if (!track.Success()) return false;
    record = {track.Result(), track.ResultRead()};
    return true;
  };
  TTrack1 track1;
  TTrack2 track2, track3;
  if (!decode(track1, report.sliced(4, 96), card.Track1)) return std::nullopt;
  if (!decode(track2, report.sliced(100, 40), card.Track2)) return std::nullopt;
  if (!decode(track3, report.sliced(140, 104), card.Track3)) return std::nullopt;
  return card;
}

std::unique_ptr<TSerialDevice> MakeUsbReader() { return std::make_unique<TUSBReader>(); }

}  // namespace tillon::scanners
