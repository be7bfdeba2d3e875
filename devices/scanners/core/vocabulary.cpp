#include "devices/scanners/core/vocabulary.h"

#include <algorithm>

#include "platform/core/text.h"
#include "platform/io/library.h"

namespace tillon::scanners {
namespace {

struct CodeText {
  int code;
  QStringView text;
};

constexpr CodeText kResultTexts[] = {
    {0, u"Ошибок нет"},
    {-3, u"Порт недоступен"},
    {-6, u"Недопустимое значение"},
    {-7, u"Невозможно добавить устройство"},
    {-8, u"Невозможно удалить устройство"},
    {-9, u"Логическое устройство не найдено"},
    {-11, u"Устройство не включено"},
    {-52, u"Устройство не поддерживает данную функцию"},
    {-53, u"Некорректный ответ от устройства"},
    {-54, u"Не найден драйвер kbdscanner.sys"},
    {-199, u"Неопознанная ошибка"},
};

// The card readers' names begin with a Latin C.
constexpr ModelRow kModels[] = {
    {TModel::mScaner, 0, u"Сканер штрих-кода RS-232", u"BarCodeScaner", u"BarCodeValue"},
    {TModel::mMSR, 1, u"Cчитыватель магнитных карт RS-232", u"MagneticStripeCardReader",
     u"MagneticStripeCardValue"},
    {TModel::mKeyBoard, 5, u"Ресторанная клавиатура", u"KeyPad", u"ScanCode"},
    {TModel::mUSBReader, 6, u"Cчитыватель магнитных карт USB NCR", u"MagneticStripeCardReader",
     u"MagneticStripeCardValue"},
    {TModel::mTCPIPKorvel600, 9, u"Сканер TCP/IP Корвел-600", u"TCPIPKorvel600", u"BarCodeValue"},
    {TModel::mKeyScaner, 31, u"Сканер штрих-кода клавиатурный", u"BarCodeScaner", u"BarCodeValue"},
    {TModel::mKeyReader, 32, u"Cчитыватель магнитных карт клавиатурный", u"MagneticStripeCardReader",
     u"MagneticStripeCardValue"},
    {TModel::mKeyboardInputKey, 51, u"Клавиатура", u"Клавиатура", u"Нажатие клавиши"},
    {TModel::mKeyboardOutputKey, 52, u"Клавиатура", u"Клавиатура", u"Отпускание клавиши"},
};

// A decimal number, or a hexadecimal one after "$", of 0 to 255.
std::optional<int> FlagNumber(QStringView digits) {
  bool ok = false;
  const int value = digits.startsWith(u'$') ? digits.sliced(1).toInt(&ok, 16) : digits.toInt(&ok, 10);
  if (!ok || digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-') || value < 0 ||
      value > 255)
    return std::nullopt;
  return value;
}

}  // namespace

EDriverError::~EDriverError() = default;

QString ResultText(int code) {
  const auto* row = std::ranges::find(kResultTexts, code, &CodeText::code);
  return row == std::end(kResultTexts) ? QString() : row->text.toString();
}

void RaiseDriverError(int code) { throw EDriverError(code, ResultText(code)); }

void RaiseInvalidValue() { RaiseDriverError(kErrorInvalidValue); }

const ModelRow& ModelInfo(TModel model) { return kModels[static_cast<size_t>(model)]; }

TModel ModelOfCode(int code) {
  const auto* row = std::ranges::find(kModels, code, &ModelRow::code);
  return row == std::end(kModels) ? TModel::mScaner : row->model;
}

bool IsKnownModelCode(int code) {
  return std::ranges::find(kModels, code, &ModelRow::code) != std::end(kModels);
}

bool IsReader(TModel model) {
  return model == TModel::mMSR || model == TModel::mUSBReader || model == TModel::mKeyReader;
}

bool IsKeyDev(TModel model) { return model == TModel::mKeyScaner || model == TModel::mKeyReader; }

TStartStopFlag FlagOfCode(int code) {
  return code >= 0 && code <= 8 ? static_cast<TStartStopFlag>(code) : TStartStopFlag::flCR;
}

QString FlagCharacters(TStartStopFlag flag) {
  switch (flag) {
    case TStartStopFlag::flCR: return u"\r"_s;
    case TStartStopFlag::flLF: return u"\n"_s;
    case TStartStopFlag::flCRLF: return u"\r\n"_s;
    case TStartStopFlag::flSpace: return u" "_s;
    case TStartStopFlag::flTab: return u"\t"_s;
    case TStartStopFlag::flEsc: return QString(QChar(0x1b));
    case TStartStopFlag::flCtrlC: return QString(QChar(0x03));
    case TStartStopFlag::flCustom:
    case TStartStopFlag::flNone: return {};
  }
  return {};
}

bool IsBaudRateCode(int code) { return std::ranges::find(kBaudRateCodes, code) != kBaudRateCodes.end(); }

int BaudRateOfCode(int code) {
  const auto* at = std::ranges::find(kBaudRateCodes, code);
  return at == kBaudRateCodes.end() ? kBaudRates[0]
                                    : kBaudRates[static_cast<size_t>(at - kBaudRateCodes.begin())];
}

int CodeOfBaudRate(int rate) {
  const auto* at = std::ranges::find(kBaudRates, rate);
  return at == kBaudRates.end() ? -1 : kBaudRateCodes[static_cast<size_t>(at - kBaudRates.begin())];
}

int BaudRateIndex(int code) {
  const auto* at = std::ranges::find(kBaudRateCodes, code);
  return at == kBaudRateCodes.end() ? 0 : static_cast<int>(at - kBaudRateCodes.begin());
}

int DataBitsOfCode(int code) { return code >= 0 && code <= 4 ? 4 + code : 4; }

QString PortItemCaption(int number) { return u"COM " + QString::number(number); }

QString FlagTextToBin(QStringView text) {
  QString characters;
  if (!text.startsWith(u'#')) return characters;
  for (QStringView number : text.sliced(1).tokenize(u'#')) {
    const std::optional<int> code = FlagNumber(number);
    if (!code) break;
    characters += QChar(*code);
  }
  return characters;
}

QString BinToFlagText(QStringView characters) {
  QString text;
  for (QChar c : characters)
    text += u"#$" + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
  return text;
}

QString DecodeFlagCodes(QStringView text) {
  QString decoded;
  for (qsizetype at = 0; at < text.size();) {
    if (text[at] == u'#') {
      decoded += FlagTextToBin(text.mid(at, 4));
      at += 4;
    } else {
      decoded += text[at++];
    }
  }
  return decoded;
}

QString ControlCharsToText(QStringView text) {
  QString shown;
  for (QChar c : text) {
    if (c.unicode() < 32) {
      shown += u'#' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    } else {
      shown += c;
    }
  }
  return shown;
}

QString ExtractDelimited(QString& text, QStringView start, QStringView stop, bool keep_delimiters) {
  const qsizetype begin = text.indexOf(start);
  if (begin < 0 || start.isEmpty() || stop.isEmpty()) return {};
  const qsizetype end = text.indexOf(stop, begin + start.size());
  if (end < 0) return {};
  QString part = text.mid(begin, end + 1 - begin);
  text.remove(begin, end + 1 - begin);
  if (!keep_delimiters && !part.isEmpty()) part = part.mid(1, part.size() - 2);
  return part;
}

QString GetFileVersionText() {
  static const int kHere = 0;
  const QString version = ModuleFileVersion(ModulePathOf(&kHere));
  return version.isEmpty() ? u"0.0.0.0"_s : version;
}

QString JoinTracks(QStringView t1, QStringView t2, QStringView t3, bool read1, bool read2, bool read3) {
  QString joined;
  if (read1) joined += t1;
  if (read2) joined += t2;
  if (read3) joined += t3;
  return joined;
}

}  // namespace tillon::scanners
