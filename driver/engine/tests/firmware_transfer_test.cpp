// The XModem sender against the real receiver of lrzsz behind a shim that plays the register's
// reboot into its loader, and the DFU writer against stand-in tools.
#include "driver/engine/firmware_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <random>

#include "platform/core/clock.h"
#include "platform/io/process.h"
#include "platform/io/serial_port.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/folders.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(XModemCrc, IsCrc16Xmodem) {
  EXPECT_EQ(XModemCrc16("abc"), 0x9DD6);
  EXPECT_EQ(XModemCrc16("123456789"), 0x31C3);
  EXPECT_EQ(XModemCrc16(""), 0);
}

// The register's side: it answers ENQ with NAK, takes the reboot frame and acknowledges it as the
// running firmware would, then reboots into the loader, here lrzsz's receiver.
constexpr char kRebootShim[] = R"(import os, sys, time
i, o = sys.stdin.buffer, sys.stdout.buffer
while i.read(1) != b'\x05':
    pass
o.write(b'\x15'); o.flush()
frame = i.read(9)
if frame != bytes.fromhex('0206fef3000000000b'):
    sys.exit(3)
o.write(bytes.fromhex('0603fef300f1')); o.flush()
if i.read(1) != b'\x06':
    sys.exit(4)
time.sleep(0.1)  # the reboot
os.execvp('rx', ['rx', '-c', sys.argv[1]])
)";

class XModemToLoader : public ::testing::Test {
 protected:
  // A cable on COM9 whose other end runs the shim. The cable ends 50 ms after its peer has, not
  // socat's half a second.
  void Plug() {
    WriteFile(TestPath(u"shim.py"_s), kRebootShim);
    // The receiver refuses to overwrite a file, and a link left by an earlier cable is stale.
    QFile::remove(TestPath(u"received.bin"_s));
    QFile::remove(SerialPortLinkPath(9));
    QDir().mkpath(QFileInfo(SerialPortLinkPath(9)).absolutePath());
    cable_ = std::make_unique<ChildProcess>(
        u"socat"_s,
        QStringList{u"-t"_s, u"0.05"_s, u"PTY,link="_s + SerialPortLinkPath(9) + u",raw,echo=0"_s,
                    u"SYSTEM:exec python3 shim.py received.bin 2>rx.log"_s},
        ProcessOptions{.working_folder = TestPath(),
                       .input = ChildStream::kDiscarded,
                       .output = ChildStream::kDiscarded,
                       .error_output = ChildStream::kDiscarded});
    const Deadline limit = Deadline::After(10s);
    while (!QFileInfo::exists(SerialPortLinkPath(9)) && !limit.Passed()) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(QFileInfo::exists(SerialPortLinkPath(9)));
  }

  std::unique_ptr<ChildProcess> cable_;
};

// A firmware of the register's size in the soak, and of 300 blocks, past the wrap of the block
// number, in the ordinary run.
TEST_F(XModemToLoader, AWholeFirmwareArrivesIdenticalWithProgressTo100) {
  const int blocks = Soaking() ? 3840 : 300;
  QByteArray firmware(blocks * 128, '\0');
  std::mt19937 random(7);
  for (char& byte : firmware) byte = static_cast<char>(random());
  WriteFile(TestPath(u"upd_app.bin"_s), firmware);
  Plug();

  TXModem xmodem;
  xmodem.PortNumber = 9;
  std::vector<int> percents;
  xmodem.OnPercent = [&](const TXModem& sender) { percents.push_back(sender.Percent); };
  xmodem.SendFile(TestPath(u"upd_app.bin"_s));

  EXPECT_EQ(cable_->Wait(Deadline::After(20s)), 0);
  EXPECT_TRUE(ReadAll(TestPath(u"received.bin"_s)) == firmware);
  ASSERT_EQ(percents.size(), static_cast<size_t>(blocks));
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
}

TEST_F(XModemToLoader, ACancelAfterABlockEndsTheTransfer) {
  WriteFile(TestPath(u"upd_app.bin"_s), QByteArray(128 * 50, 'x'));
  Plug();
  TXModem xmodem;
  xmodem.PortNumber = 9;
  int blocks = 0;
  xmodem.OnPercent = [&](const TXModem&) { ++blocks; };
  xmodem.OnCancel = [&] { return blocks >= 3; };
  try {
    xmodem.SendFile(TestPath(u"upd_app.bin"_s));
    FAIL() << "the transfer went on";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorText(error), u"Operation aborted");
  }
  EXPECT_EQ(blocks, 3);
}

// A loader that takes packets of any length, each arriving whole, and writes their sizes down.
constexpr char kCountingLoader[] = R"(import os, select, sys, time
i, o = sys.stdin.buffer.raw, sys.stdout.buffer
def take(n):
    data = b''
    while len(data) < n:
        data += i.read(n - len(data))
    return data
while take(1) != b'\x05':
    pass
o.write(b'\x15'); o.flush()
take(9)
o.write(bytes.fromhex('0603fef300f1')); o.flush()
take(1)
time.sleep(0.05)
o.write(b'C'); o.flush()
sizes = []
while True:
    first = take(1)
    if first == b'\x04':
        break
    packet = first
    while select.select([i], [], [], 0.05)[0]:
        packet += i.read(4096)
    sizes.append(len(packet) - 5)
    o.write(b'\x06'); o.flush()
open('sizes.txt', 'w').write(' '.join(map(str, sizes)))
)";

TEST(XModem, TheLastBlockGoesUnpaddedAndProgressStopsAt100) {
  struct Case {
    int size;
    const char* blocks;
    std::vector<int> percents;
  };
  const Case cases[] = {{100, "100", {100}}, {256, "128 128", {50, 100}}, {257, "128 128 1", {50, 100, 100}}};
  for (const Case& c : cases) {
    WriteFile(TestPath(u"loader.py"_s), kCountingLoader);
    WriteFile(TestPath(u"upd_app.bin"_s), QByteArray(c.size, 'z'));
    QFile::remove(TestPath(u"sizes.txt"_s));
    QFile::remove(SerialPortLinkPath(6));
    QDir().mkpath(QFileInfo(SerialPortLinkPath(6)).absolutePath());
    ChildProcess cable(u"socat"_s,
                       {u"-t"_s, u"0.05"_s, u"PTY,link="_s + SerialPortLinkPath(6) + u",raw,echo=0"_s,
                        u"SYSTEM:exec python3 loader.py"_s},
                       {.working_folder = TestPath(),
                        .input = ChildStream::kDiscarded,
                        .output = ChildStream::kDiscarded,
                        .error_output = ChildStream::kDiscarded});
    const Deadline limit = Deadline::After(10s);
    while (!QFileInfo::exists(SerialPortLinkPath(6)) && !limit.Passed()) std::this_thread::sleep_for(10ms);
    TXModem xmodem;
    xmodem.PortNumber = 6;
    std::vector<int> percents;
    xmodem.OnPercent = [&](const TXModem& sender) { percents.push_back(sender.Percent); };
    xmodem.SendFile(TestPath(u"upd_app.bin"_s));
    EXPECT_EQ(cable.Wait(Deadline::After(10s)), 0) << c.size;
    EXPECT_EQ(ReadAll(TestPath(u"sizes.txt"_s)), QByteArray(c.blocks)) << c.size;
    EXPECT_EQ(percents, c.percents) << c.size;
  }
}

TEST(XModem, ARegisterThatNeverRefusesENQIsNoLink) {
  // A register that answers ACK to every ENQ: five tries, then "Нет связи".
  QDir().mkpath(QFileInfo(SerialPortLinkPath(8)).absolutePath());
  WriteFile(TestPath(u"ack.sh"_s), "while head -c1 >/dev/null\ndo printf '\\006' || exit\ndone\n");
  ChildProcess cable(u"socat"_s,
                     {u"PTY,link="_s + SerialPortLinkPath(8) + u",raw,echo=0"_s, u"EXEC:sh ack.sh"_s},
                     {.working_folder = TestPath(),
                      .input = ChildStream::kDiscarded,
                      .output = ChildStream::kDiscarded,
                      .error_output = ChildStream::kDiscarded});
  const Deadline limit = Deadline::After(10s);
  while (!QFileInfo::exists(SerialPortLinkPath(8)) && !limit.Passed()) std::this_thread::sleep_for(10ms);
  TXModem xmodem;
  xmodem.PortNumber = 8;
  xmodem.Timeout = 500;
  try {
    xmodem.SendFile(TestPath(u"any.bin"_s));
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorText(error), u"Нет связи");
  }
}

TEST(DFUWriter, JudgesByDoneOrExitCode) {
  struct Case {
    const char* script;
    const char16_t* error;  // empty: success
  };
  const Case cases[] = {
      {"echo 'Download 100%'; echo 'Done!'; exit 74", u""},
      {"exit 0", u""},
      {"echo 'No DFU capable USB device available'; exit 1", u"DFU util error: 1 "},
      {"echo 'dfu-util 0.11'; echo 'Cannot open device' >&2; echo 'last'; exit 74",
       u"DFU util error: 74 Cannot open device"},
  };
  // The driver's folder may hold blanks; the file name goes to the tool as one argument.
  const QString tool = TestPath(u"Program Files/DFU/Util/dfu-util-static.exe"_s);
  const QString firmware = TestPath(u"a b; $(touch injected).bin"_s);
  for (const Case& c : cases) {
    WriteFile(tool,
              QByteArray("#!/bin/sh\n[ \"$1\" = -D ] && [ \"$2\" = '") + firmware.toUtf8() +
                  "' ] || exit 9\n" + c.script + "\n",
              true);
    const QString error = QString::fromUtf16(c.error);
    try {
      DFUUtil(tool, firmware);
      EXPECT_TRUE(error.isEmpty()) << c.script;
    } catch (const EDFUException& e) {
      EXPECT_EQ(ErrorText(e), error) << c.script;
    }
  }
  EXPECT_FALSE(QFileInfo::exists(TestPath(u"Program Files/DFU/Util/injected"_s)));
}

TEST(DFUWriter, AToolThatCannotStartIsNoDFUFailure) {
  try {
    DFUUtil(TestPath(u"missing/dfu-util-static.exe"_s), u"x.bin"_s);
    FAIL() << "no error";
  } catch (const EDFUException&) {
    FAIL() << "retried kind";
  } catch (const Error&) {
  }
}

// The tool runs as the driver, root included: one that another account may change is never run.
TEST(DFUWriter, AToolAnotherAccountMayChangeIsNeverRun) {
  ASSERT_TRUE(RunsAsRoot());
  const QString tool = TestPath(u"theirs/dfu-util-static.exe"_s), mark = TestPath(u"ran.mark"_s);
  WriteFile(tool, "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n", true);
  GiveTo(tool, {.account = 65534, .group = 65534});
  try {
    DFUUtil(tool, u"x.bin"_s);
    FAIL() << "no error";
  } catch (const UntrustedFileError& refusal) {
    EXPECT_THAT(refusal.Message(), HasText(tool));
  }
  EXPECT_FALSE(FileExists(mark)) << "another account's program ran";
}

}  // namespace
}  // namespace tillon::driver
