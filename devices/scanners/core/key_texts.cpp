#include "devices/scanners/core/key_texts.h"

#include <QCoreApplication>

#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::scanners {
namespace {

constexpr qint64 kLongestHookLog = 262144000;

// The US English layout: the character of each virtual key without and with Shift.
struct LayoutKey {
  int virtual_key;
  char16_t plain, shifted;
};
constexpr LayoutKey kLayout[] = {
    {0x08, 8, 8},      {0x09, 9, 9},     {0x0d, 13, 13},   {0x1b, 27, 27},    {0x20, ' ', ' '},
    {0x30, '0', ')'},  {0x31, '1', '!'}, {0x32, '2', '@'}, {0x33, '3', '#'},  {0x34, '4', '$'},
    {0x35, '5', '%'},  {0x36, '6', '^'}, {0x37, '7', '&'}, {0x38, '8', '*'},  {0x39, '9', '('},
    {0x60, '0', '0'},  {0x61, '1', '1'}, {0x62, '2', '2'}, {0x63, '3', '3'},  {0x64, '4', '4'},
    {0x65, '5', '5'},  {0x66, '6', '6'}, {0x67, '7', '7'}, {0x68, '8', '8'},  {0x69, '9', '9'},
    {0x6a, '*', '*'},  {0x6b, '+', '+'}, {0x6d, '-', '-'}, {0x6e, '.', '.'},  {0x6f, '/', '/'},
    {0xba, ';', ':'},  {0xbb, '=', '+'}, {0xbc, ',', '<'}, {0xbd, '-', '_'},  {0xbe, '.', '>'},
    {0xbf, '/', '?'},  {0xc0, '`', '~'}, {0xdb, '[', '{'}, {0xdc, '\\', '|'}, {0xdd, ']', '}'},
    {0xde, '\'', '"'},
};

std::optional<QChar> LayoutChar(int virtual_key, const std::array<uint8_t, 256>& state) {
  if (virtual_key < 0 || virtual_key > 255) return std::nullopt;
  const bool shift = (state[kVkShift] & 0x80) != 0;
  if ((state[kVkControl] & 0x80) != 0 || (state[kVkMenu] & 0x80) != 0) return std::nullopt;
  if (virtual_key >= 'A' && virtual_key <= 'Z') {
    const bool upper = shift != ((state[kVkCapital] & 1) != 0);
    return QChar(upper ? virtual_key : virtual_key + 32);
  }
  for (const LayoutKey& key : kLayout) {
    if (key.virtual_key == virtual_key) return QChar(shift ? key.shifted : key.plain);
  }
  return std::nullopt;
}

QString FileNamePrefix(const QString& prefix) {
  QString kept;
  for (const QChar c : prefix) {
    const char16_t code = c.unicode();
    const bool latin = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    if (latin || (code >= '0' && code <= '9') || code == '_' || (code >= 192 && code <= 255)) kept += c;
  }
  return kept;
}

}  // namespace

QString KeyToChar(int virtual_key, uint32_t /*scan_code*/, const std::array<uint8_t, 256>& key_state) {
  const std::optional<QChar> c = LayoutChar(virtual_key, key_state);
  return c ? QString(*c) : u"not set"_s;
}

QString KeyToCharShift(int virtual_key, uint32_t /*scan_code*/, std::array<uint8_t, 256> key_state,
                       uint8_t shift_state) {
  key_state[kVkShift] = shift_state;
  const std::optional<QChar> c = LayoutChar(virtual_key, key_state);
  return c ? QString(*c) : QString();
}

QString KeyRecordChar(const TKeyRecord& record) {
  const QString c =
      KeyToCharShift(record.vCode, record.sCode, record.KeyboardState, record.KeyboardState[kVkShift]);
  if (c.isEmpty() || c[0].unicode() < 32) return FormatInvariant(u"#$%02.02X", record.vCode);
  return c;
}

QString KeyMessageName(uint32_t message) {
  switch (message) {
    case kWmKeyDown: return u"DOWN"_s;
    case kWmKeyUp: return u"UP"_s;
    case kWmSysKeyDown: return u"SYS_DOWN"_s;
    case kWmSysKeyUp: return u"SYS_UP"_s;
    default: return FormatInvariant(u"unknow(%xh)", static_cast<int>(message));
  }
}

QString KeyRecordToText(const TKeyRecord& r) {
  const auto state = [&](int key) { return static_cast<int>(r.KeyboardState[static_cast<size_t>(key)]); };
  return FormatInvariant(
      u"%s Tick Raw/KB %X/%X Dev:%X vC=%d(%x) sC=%d(%x)  TS=%d PKS=%d CCode=%d ExtKFl=%d KR=%d Lck=%d "
      u"Ch=\"%s\" Excl=%d (ShftState=%x) (ControlState=%x) (CapsState=%x) (AltState=%d) [SFL=%d]  ",
      KeyMessageName(r.RawMessage), static_cast<int64_t>(r.TickRaw), static_cast<int64_t>(r.TickKB),
      static_cast<int64_t>(r.DevHandle), r.vCode, r.vCode, static_cast<int64_t>(r.sCode),
      static_cast<int64_t>(r.sCode), r.TransitionState, r.PrevKeyState, r.ContextCode, r.ExtKeyFl,
      r.KeyRepeat, r.Locked, KeyToChar(r.vCode, r.sCode, r.KeyboardState), r.ExclusiveDevProc,
      state(kVkShift), state(kVkControl), state(kVkCapital), state(kVkMenu), r.LastStopFlagSymbolNumFromDev);
}

bool WriteHookLogEx(const QString& dir, const QString& text, const QString& prefix) {
  if (text.isEmpty()) return true;
  try {
    // The folder, the file's size, its removal and the line all go through the platform's calls, as
    // the scanner's other logs do: a folder of another account's (a shared temporary one among them)
    // is reached only beneath it, never through a link put on the way, and a pipe at the log's name
    // loses the line rather than holding the hook.
    const auto made = [](const QString& folder) {
      try {
        MakeFolders(folder);
        return true;
      } catch (const std::exception&) {
        return false;
      }
    };
    QString folder = dir;
    if (folder.isEmpty() || !made(folder)) {
      folder = ModuleDataFolder(QCoreApplication::applicationDirPath());
      made(folder);
    }
    const DateTime now = Now();
    const QString path =
        JoinPath(folder, FileNamePrefix(prefix) + u"_KvHook_" + now.Format(u"dd.MM.yyyy") + u".log");
    if (FileExists(path) && FileSize(path) > kLongestHookLog) RemoveFile(path);
    const QString entry =
        FormatInvariant(u"\r\n%s\t%X\t ", now.Format(u"hh:mm:ss"), static_cast<int64_t>(Ticks().count())) +
        text;
    QByteArray bytes;
    for (const QChar c : entry) {
      bytes.append(static_cast<char>(c.unicode() & 0xff));
      bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    AppendToFile(path, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

QString GetScanerTempDir() { return JoinPath(qEnvironmentVariable("TMPDIR", u"/tmp"_s), u"ScanerDrv"); }

}  // namespace tillon::scanners
