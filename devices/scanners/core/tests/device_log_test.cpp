#include "devices/scanners/core/device_log.h"

#include "platform/core/clock.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::scanners {
namespace {

QString Logged(const QString& path) {
  const std::optional<QByteArray> bytes = TryReadFile(path);
  if (!bytes) return u"(no file)"_s;
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes->constData()), bytes->size() / 2);
}

TEST(ScannerDeviceLog, WritesUtf16LinesOnlyWhenEnabledAndNamed) {
  ManualClock clock(DateTime::Make(2024, 3, 15, 10, 5, 7));
  clock.Advance(Milliseconds(0x1a2b));
  TLogFile log;
  const QString path = TestPath(u"scaner.log"_s);
  log.SetFileName(path);
  log.AddTrace(u"hidden"_s);
  EXPECT_EQ(Logged(path), u"(no file)");

  log.SetEnabled(true);
  log.AddMethodName(u"DeviceEnabled"_s);  // AddMethods is off: left out
  log.AddMethodValue(true);
  log.AddTrace(u"Событие 1"_s);
  log.AddMethods = true;
  log.AddMethodName(u"DeviceEnabled"_s);
  log.AddMethodValue(true);
  log.AddMethodName(u"ScanData"_s);
  log.AddMethodValue(u"4600"_s);
  EXPECT_EQ(Logged(path), QStringView(u"[15.03.2024 10:05:13] [1A2B] TRACE: Событие 1\r\n"
                                      u"[15.03.2024 10:05:13] [1A2B] DeviceEnabled: 1\r\n"
                                      u"[15.03.2024 10:05:13] [1A2B] ScanData: 4600\r\n"));
  EXPECT_EQ(ReadFile(path).left(4), QByteArray("[\0001\000", 4));  // no byte-order mark

  TLogFile unnamed;
  unnamed.SetEnabled(true);
  EXPECT_NO_THROW(unnamed.AddTrace(u"x"_s));
}

TEST(ScannerDeviceLogThreads, TheWriterThreadAppendsUntilItIsStopped) {
  TLogFile log;
  const QString path = TestPath(u"keys.log"_s);
  log.SetFileName(path);
  log.SetEnabled(true);
  log.AddDataEx(u"lost: no core"_s);
  StartLogWriter();
  for (const QString& text : {u"a"_s, u"b"_s, u"c"_s}) log.AddDataEx(text);
  StopLogWriter();
  EXPECT_EQ(Logged(path), u"abc");
}

}  // namespace
}  // namespace tillon::scanners
