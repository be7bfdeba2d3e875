/*
 * Runs writer programs as child processes, kills them at random moments and returns the lines they
 * printed, so that a test can compare what was acknowledged with what was stored. The moments come
 * from one seed, which TILLON_TEST_SEED can fix to draw the same ones again. KillVersionWriter
 * builds on KillSeries for writers that store numbered versions. SmallDisk offers a folder of
 * limited size through a tmpfs mount, and OnTheSmallDisk falls back to a rerun in a namespace or
 * to emulation when the mount is refused.
 */
#include "platform/testing/kills.h"

#include <cstdio>
#include <thread>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/testing.h"

namespace tillon {

uint32_t KillSeed() {
  bool given = false;
  // An unset or non-numeric variable leaves `given` false; 0 is a valid seed.
  const uint32_t seed = qEnvironmentVariable("TILLON_TEST_SEED").toUInt(&given);
  return given ? seed : std::random_device()();
}

namespace {

// The test child `name`, started and past its first line.
std::unique_ptr<ChildProcess> StartWriter(const char* name, const ProcessOptions& options) {
  // Output is piped whatever the caller's options say, since the first line and the
  // acknowledgements come through it.
  ProcessOptions piped = options;
  piped.output = ChildStream::kPiped;
  auto child = std::make_unique<ChildProcess>(ProgramPath(), ChildArguments(name), piped);
  const std::optional<QByteArray> ready = child->ReadLine(Deadline::After(std::chrono::minutes(1)));
  if (!ready) throw Error(u"The writer \"%1\" did not start"_s.arg(QString::fromLatin1(name)));
  return child;
}

// A moment below `longest`, or in one run of eight below ten times that, so that a loaded machine too
// sees writes finish; below `longer` more in either case.
std::chrono::microseconds KillMoment(std::mt19937& random, std::chrono::microseconds longest,
                                     std::chrono::microseconds longer = {}) {
  // With `longest` 2000 and `longer` 500 the bound is 2500, or 20500 in the one run of eight. Both
  // ends are included, so a kill may come at once.
  const int64_t bound = longest.count() * (random() % 8 == 0 ? 10 : 1) + longer.count();
  return std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, bound)(random));
}

// Kills the writer and returns its lines: `read` that were taken before the kill, and the rest.
QByteArrayList KillWriter(const char* name, ChildProcess& child, QByteArray read) {
  // Asked before the kill, because afterwards an exit of the writer's own could not be told from
  // the kill.
  const bool ended = child.Wait(Deadline::After(Milliseconds(0))).has_value();
  child.Kill();
  QByteArray output = read + child.ReadAll(Deadline::After(std::chrono::minutes(1)));
  if (ended) {
    throw Error(u"The writer \"%1\" ended before it was killed: %2"_s.arg(QString::fromLatin1(name),
                                                                          QString::fromUtf8(output)));
  }
  // "1\n2\n" must give two lines, not a third empty one. Empty output is handled apart, as split
  // would return one empty element for it.
  if (output.endsWith('\n')) output.chop(1);
  return output.isEmpty() ? QByteArrayList() : output.split('\n');
}

}  // namespace

QByteArrayList RunUntilKilled(const char* name, std::mt19937& random, std::chrono::microseconds longest,
                              const ProcessOptions& options) {
  const std::unique_ptr<ChildProcess> child = StartWriter(name, options);
  // The lines are taken as they come, so that a child that says "done" is killed at once: on a loaded
  // machine the rest of its moment could outlast the test.
  const auto moment = std::chrono::steady_clock::now() + KillMoment(random, longest);
  QByteArray read;
  for (auto now = std::chrono::steady_clock::now(); now < moment; now = std::chrono::steady_clock::now()) {
    while (const std::optional<QByteArray> line = child->ReadLine(Deadline::After(Milliseconds(0)))) {
      read += *line + '\n';
      // The child has to stay alive after saying "done", since KillWriter raises for one that has
      // already ended.
      if (*line == "done") return KillWriter(name, *child, read);
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(moment - now, std::chrono::milliseconds(1)));
  }
  return KillWriter(name, *child, read);
}

// The trace lasts as long as the series, so each failure meanwhile shows the seed that is needed
// to repeat it.
KillSeries::KillSeries()
    : seed_(KillSeed()),
      trace_(__FILE__, __LINE__, ::testing::Message() << "TILLON_TEST_SEED=" << seed_),
      random_(seed_) {}

QByteArrayList KillSeries::Run(const char* name, std::chrono::microseconds longest,
                               const ProcessOptions& options) {
  const std::unique_ptr<ChildProcess> child = StartWriter(name, options);
  QByteArray read;
  // Only misses so far suggest that the writer needs longer to start than the moments allow. This
  // run waits for the first line and measures that time, which later runs add to their bound:
  // 40000 measured and `longest` 2000 usually give moments up to 42000.
  if (missed_ && !acknowledged_) {
    const auto started = std::chrono::steady_clock::now();
    const std::optional<QByteArray> first = child->ReadLine(Deadline::After(std::chrono::minutes(1)));
    if (!first) {
      // A wait of zero tells a writer that has ended from one that is still running but silent.
      const std::optional<int> ended = child->Wait(Deadline::After(Milliseconds(0)));
      throw Error(ended ? u"The writer \"%1\" ended with %2 before it acknowledged a write"_s.arg(
                              QString::fromLatin1(name), QString::number(*ended))
                        : u"The writer \"%1\" acknowledged no write within a minute of its start"_s.arg(
                              QString::fromLatin1(name)));
    }
    first_acknowledgement_ =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // This line is already off the pipe, so it must be handed to KillWriter to appear in the
    // result.
    read = *first + '\n';
    std::this_thread::sleep_for(KillMoment(random_, longest));
  } else {
    std::this_thread::sleep_for(KillMoment(random_, longest, first_acknowledgement_));
  }
  QByteArrayList lines = KillWriter(name, *child, read);
  (lines.isEmpty() ? missed_ : acknowledged_) = true;
  return lines;
}

void Acknowledge(QByteArrayView line) {
  std::fwrite(line.data(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  // Output to a pipe is buffered, and a killed process never flushes, so without this an
  // acknowledged line could be lost.
  std::fflush(stdout);
}

// Each child goes on from the version after the last one found. If 4 was found, the child begins
// at 5; if it prints 5 and 6 and is killed while storing 7, `stored` may return 6 or 7 but nothing
// else.
void KillVersionWriter(const char* name, std::chrono::microseconds longest,
                       const std::function<int()>& stored, int kills) {
  KillSeries series;
  int acknowledged = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE(::testing::Message() << "kill " << kill);
    const QByteArrayList written = series.Run(
        name, longest, {.environment = {{u"TILLON_KILL_NEXT"_s, QString::number(acknowledged + 1)}}});
    // A run without lines leaves the count as it was, so the version found before must still be
    // there.
    if (!written.isEmpty()) acknowledged = written.last().toInt();
    int found = -1;
    try {
      found = stored();
    } catch (const std::exception& error) {
      FAIL() << "the files are not whole: " << error.what();
    }
    // Stops as well on a failure that `stored` recorded without throwing.
    if (::testing::Test::HasFailure()) return;
    ASSERT_GE(found, acknowledged) << "an acknowledged version is lost";
    ASSERT_LE(found, acknowledged + 1) << "a version is stored that was not begun";
    // A version stored but not acknowledged counts from here on, so the next child does not write
    // it again.
    acknowledged = found;
  }
  EXPECT_GT(acknowledged, 0) << "no write was acknowledged before a kill";
}

// Gives 0 when the variable is unset or not a number.
int FirstVersion() { return qEnvironmentVariableIntValue("TILLON_KILL_NEXT"); }

// A refused mount does not raise: the reason is kept, and Path returns an empty string until
// OnTheSmallDisk sets up emulation.
SmallDisk::SmallDisk(int64_t bytes) : folder_(TestPath(u"small-disk-%1"_s.arg(bytes))) {
  bytes_ = bytes;
  MakeFolders(folder_);
  const ProcessResult result = RunProcess(
      u"mount"_s,
      {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1,mode=0777"_s.arg(bytes), u"tillon-test"_s, folder_});
  mounted_ = result.exit_code == 0;
  if (!mounted_) refusal_ = QString::fromUtf8(result.error_output + result.output).trimmed();
}

SmallDisk::~SmallDisk() {
  // Emulation sets `mounted_` too, so `emulated_` must be checked before unmounting. The lazy
  // unmount (-l) works even while files there are still open.
  if (mounted_ && !emulated_) RunProcess(u"umount"_s, {u"-l"_s, folder_});
  if (emulated_) EmulateSmallDisk({}, 0);
}

QString SmallDisk::Path(const QString& relative) const {
  if (!mounted_) return {};
  return relative.isEmpty() ? folder_ : JoinPath(folder_, relative);
}

// True means that the test can go on here, on a real or an emulated disk. False means that the
// whole test has already run in a child process, and the caller should return. It must be called
// within a running test, as current_test_info() is null elsewhere.
bool OnTheSmallDisk(SmallDisk& disk) {
  if (!disk.Path().isEmpty()) return true;
  // Set for the rerun, so that a mount refused there too leads to emulation and not to another
  // rerun.
  static constexpr char kInNamespace[] = "TILLON_SMALL_DISK_NAMESPACE";
  // Inside the namespace the mount may still be refused (a security module's policy): then too.
  if (qEnvironmentVariableIsSet(kInNamespace) || qEnvironmentVariableIsSet("TILLON_SMALL_DISK_EMULATED") ||
      RunProcess(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, u"--mount"_s, u"true"_s}).exit_code != 0) {
    EmulateSmallDisk(disk.folder_, disk.bytes_);
    disk.emulated_ = disk.mounted_ = true;
    return true;
  }
  const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromLatin1(test.test_suite_name()) + u'.' + QString::fromLatin1(test.name());
  const ProcessResult run = RunProcess(
      u"unshare"_s,
      {u"--user"_s, u"--map-root-user"_s, u"--mount"_s, ProgramPath(), u"--gtest_filter="_s + name}, {},
      {.environment = {{QString::fromLatin1(kInNamespace), u"1"_s}}, .error_output = ChildStream::kPiped});
  // A failure in the rerun becomes a failure of this test, with the child's output attached.
  EXPECT_EQ(run.exit_code, 0)
      << "the test in a namespace of its own, as this process may not mount its disk (" << disk.Refusal()
      << "):\n"
      << run.output.toStdString() << run.error_output.toStdString();
  return false;
}

void SmallDisk::Fill(int64_t keep) {
  const QString filler = Path(u"filler"_s);
  // Each size is appended until the disk refuses it, then halved, from 1 MiB down to a single
  // byte, so that the last gap is filled too.
  for (int64_t chunk = 1 << 20; chunk > 0; chunk /= 2) {
    try {
      while (true) AppendToFile(filler, QByteArray(static_cast<qsizetype>(chunk), 'f'));
    } catch (const SystemError&) {
    }
  }
  // Shortening the filler frees about `keep` bytes: 5000 with `keep` 1000 becomes 4000. A filler
  // smaller than `keep` is cut to 0.
  if (keep > 0) TruncateFile(filler, std::max<int64_t>(0, FileSize(filler) - keep));
}

}  // namespace tillon
