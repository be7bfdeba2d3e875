// The scanner core's shared vocabulary: its error, the device models with their names, the codes
// of the serial line settings, the start and stop flags, and the "#" character-code notation of
// flag and delimiter texts.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include "platform/core/text.h"

#include "platform/core/error.h"

namespace tillon::scanners {

// Every refusal of the core: a negative code and a Russian text, which the shells turn into their
// ResultCode and ResultDescription.
class EDriverError : public Error {
 public:
  EDriverError(int code, const QString& message) : Error(message), code_(code) {}
  ~EDriverError() override;

  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// The texts of the result codes; empty for a code that has none.
QString ResultText(int code);

// Raises the code with its table text.
[[noreturn]] void RaiseDriverError(int code);
// -6 "Недопустимое значение".
[[noreturn]] void RaiseInvalidValue();

inline constexpr int kErrorPortUnavailable = -3;
inline constexpr int kErrorInvalidValue = -6;
inline constexpr int kErrorCannotAdd = -7;
inline constexpr int kErrorCannotDelete = -8;
inline constexpr int kErrorDeviceNotFound = -9;
inline constexpr int kErrorNotEnabled = -11;
inline constexpr int kErrorNotSupported = -52;
inline constexpr int kErrorBadAnswer = -53;
inline constexpr int kErrorUnknown = -199;

enum class TModel : uint8_t {
  mScaner,
  mMSR,
  mKeyBoard,
  mUSBReader,
  mTCPIPKorvel600,
  mKeyScaner,
  mKeyReader,
  mKeyboardInputKey,
  mKeyboardOutputKey,
};
inline constexpr int kModelCount = 9;

struct ModelRow {
  TModel model;
  int code;             // what the shells, the registry and the parameter string carry
  QStringView name;     // DeviceDescription
  QStringView source;   // the 1C external event's source
  QStringView message;  // and its message
};

const ModelRow& ModelInfo(TModel model);
// Any code outside the table gives mScaner.
TModel ModelOfCode(int code);
bool IsKnownModelCode(int code);
inline int ModelCode(TModel model) { return ModelInfo(model).code; }
// The card readers: serial, USB and keyboard.
bool IsReader(TModel model);
// The keyboard-wedge kinds.
bool IsKeyDev(TModel model);

enum class TStartStopFlag : uint8_t { flCR, flLF, flCRLF, flSpace, flTab, flEsc, flCtrlC, flCustom, flNone };
// A number outside 0 to 8 gives flCR.
TStartStopFlag FlagOfCode(int code);
// The characters of a flag other than flCustom.
QString FlagCharacters(TStartStopFlag flag);

enum TMode : uint8_t { mOLE = 1, m1C = 2, mPage = 4 };
using TScanerMode = uint8_t;  // a set of TMode

// The serial line codes. A baud code outside the table gives 110; a parity, data-bits or
// stop-bits code outside its range the first value.
bool IsBaudRateCode(int code);
int BaudRateOfCode(int code);
int CodeOfBaudRate(int rate);  // -1 for a rate without a code
inline constexpr std::array<int, 15> kBaudRates = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                                   19200, 38400, 56000, 57600, 115200, 128000, 256000};
inline constexpr std::array<int, 15> kBaudRateCodes = {0, 1, 2, 3, 4, 5, 7, 9, 10, 12, 13, 14, 18, 19, 21};
// The place of a baud code in kBaudRates; 0 (110) for a code outside the table.
int BaudRateIndex(int code);
int DataBitsOfCode(int code);  // 4 to 8 bits for the codes 0 to 4

// The lists of the settings forms: a caption and the code it stands for.
struct CodeItem {
  QStringView caption;
  int code;
};
inline constexpr CodeItem kParityItems[] = {
    {u"Нет", 0}, {u"Нечетность", 1}, {u"Четность", 2}, {u"Сброшен", 3}, {u"Установлен", 4}};
inline constexpr CodeItem kDataBitsItems[] = {{u"7 бит", 3}, {u"8 бит", 4}};
// The port list: "COM 1" to "COM 256" with their numbers.
QString PortItemCaption(int number);

// "#13#10", "#$25": the characters of the codes. The text must begin with "#"; a number that is
// empty, not a number or above 255 ends the decoding with what came before it.
QString FlagTextToBin(QStringView text);
// Each character as "#$" and at least two upper-case hexadecimal digits.
QString BinToFlagText(QStringView characters);
// Each "#" with the three characters after it is one code; other characters are copied.
QString DecodeFlagCodes(QStringView text);
// Characters below 32 as "#" and two upper-case hexadecimal digits.
QString ControlCharsToText(QStringView text);

// Cuts the part from `start` up to the first character of the first `stop` after it, both included,
// out of `text`; empty
// when either is missing. Without `keep_delimiters` a part found loses its first and last character.
QString ExtractDelimited(QString& text, QStringView start, QStringView stop, bool keep_delimiters);

QString JoinTracks(QStringView t1, QStringView t2, QStringView t3, bool read1, bool read2, bool read3);

// The version built into the module that holds the core ("%d.%d.%d.%d"), "0.0.0.0" without one.
QString GetFileVersionText();

// What the core answers as its Version, whatever the library's own.
inline constexpr QStringView kCoreVersion = u"9.0.0.0";

}  // namespace tillon::scanners
