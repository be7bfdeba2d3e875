// The USB card reader: a HID device that brings each swipe as one 244-byte input report holding
// the bit streams of the three tracks, decoded here by the ISO 7811 track formats.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace tillon::scanners {

enum class TState { Start0, Start1, Start2, Start3, Start4, Start5, Start6, Snum, Slrc, Send, Serror };

// One track's decoder, fed the bits of one report's track.
class TTrack {
 public:
  virtual ~TTrack();
  virtual void PushBit(uint8_t bit) = 0;
  // The bytes from the last to the first, each from its most significant bit, then eight 0 bits.
  void PushBuf(QByteArrayView bytes);

  TState State() const { return state_; }
  // No start at all, or a whole record whose check character matches.
  bool Success() const { return state_ == TState::Start0 || state_ == TState::Send; }
  bool ResultRead() const { return state_ == TState::Send; }
  QString Result() const { return Success() ? result_ : QString(); }

 protected:
  // The characters of `bits` bits each: the start sentinel's pattern, its value, the end
  // sentinel's value, the first code of the set and the number of data bits.
  void Push(uint8_t bit, std::initializer_list<uint8_t> start, uint8_t start_value, uint8_t end_value,
            char16_t first, int data_bits);

 private:
  TState state_ = TState::Start0;
  int bit_count_ = 0;
  uint8_t value_ = 0;
  uint8_t running_ = 0;
  QString result_;
};

// Track 1: six data bits and odd parity, "%" to "?".
class TTrack1 final : public TTrack {
 public:
  void PushBit(uint8_t bit) override;
};

// Tracks 2 and 3: four data bits and odd parity, ";" to "?".
class TTrack2 final : public TTrack {
 public:
  void PushBit(uint8_t bit) override;
};

struct TTrackRec {
  QString TrackData;
  bool TrackRead = false;
};

struct DecodedCard {
  TTrackRec Track1, Track2, Track3;
  // The first track read, or empty.
  QString ScanData() const;
};

// Nothing for a report that is not 244 bytes or whose tracks do not decode.
std::optional<DecodedCard> DecodeReport(QByteArrayView report);

// The product name by which the reader's interfaces are known, and the one of them that carries
// the card reports: the fourth.
inline constexpr char16_t kReaderProductName = u'\u008a';
inline constexpr int kReaderInterface = 4;

}  // namespace tillon::scanners
