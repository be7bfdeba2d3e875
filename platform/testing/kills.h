// Writers killed at random moments, for the tests that a crash keeps every file whole and loses
// nothing that was acknowledged.
#pragma once

#include <QByteArrayList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "platform/io/process.h"

namespace tillon {

// The seed of a test's kills: $TILLON_TEST_SEED when it is set, so that a failing run can be
// replayed, else a fresh one. A test shows it in its failures.
uint32_t KillSeed();

// Starts the test child `name` and waits for its first line, which says that it is about to write;
// lets it run for a random time below `longest` (one run in eight, below ten times that), kills it with
// SIGKILL and returns the lines that it wrote after the first. The child writes a line, with Acknowledge,
// only once the write that it names has returned, so every line is a write that was acknowledged before the
// kill. A child that has nothing more to write says "done" (its last line) and is killed then. A child
// that ends by itself, or says nothing for a minute, raises. A test that needs a write to
// have been acknowledged runs its writers through a KillSeries instead.
QByteArrayList RunUntilKilled(const char* name, std::mt19937& random, std::chrono::microseconds longest,
                              const ProcessOptions& options = {});

// The kills of one test, drawn from one seed (KillSeed), which every failure names while this lives.
// Each Run is RunUntilKilled's, but the series makes sure that a write is acknowledged whatever the seed
// and however slow the build: once a run has ended with nothing acknowledged, and until a write has
// been, the next run is killed only after its first acknowledgement, within `longest` of it. The time
// that that run's writer took to its first acknowledgement is then added to every later window, so
// that a writer slower to start than `longest` (under a sanitizer) is still killed after its first
// write in some runs, and before it in as many as that write takes of the window.
class KillSeries {
 public:
  KillSeries();
  KillSeries(const KillSeries&) = delete;
  KillSeries& operator=(const KillSeries&) = delete;

  QByteArrayList Run(const char* name, std::chrono::microseconds longest, const ProcessOptions& options = {});
  std::mt19937& Random() { return random_; }

 private:
  uint32_t seed_;
  ::testing::ScopedTrace trace_;
  std::mt19937 random_;
  bool acknowledged_ = false;
  bool missed_ = false;
  std::chrono::microseconds first_acknowledgement_{0};
};

// Puts `line` and a LF on the standard output at once, where the parent sees it even if this
// process dies the next moment.
void Acknowledge(QByteArrayView line);

// A writer of numbered versions, killed `kills` times. The test child `name` writes version n and
// acknowledges it, for n from FirstVersion() on; after each kill, `stored` reads which version the
// files hold, and raises or fails the test where they are not whole. That must be the last version
// acknowledged or the next, and by the end one must have been acknowledged. The seed and the kill are
// named in every failure; the first one ends the test.
void KillVersionWriter(const char* name, std::chrono::microseconds longest,
                       const std::function<int()>& stored, int kills = 30);

// In the child of KillVersionWriter: the version that it writes first.
int FirstVersion();

// A file system of its own, `bytes` large, mounted on a fresh folder for as long as this lives: a
// disk that a test can fill. Mounting needs root, or a namespace of the test's own (OnTheSmallDisk);
// without them Path() is empty and Refusal() says why.
class SmallDisk {
 public:
  explicit SmallDisk(int64_t bytes);
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk();

  // The folder, or empty when it could not be mounted.
  QString Path(const QString& relative = {}) const;
  const QString& Refusal() const { return refusal_; }
  // Takes all the space that is left but `keep` bytes, in a file of its own.
  void Fill(int64_t keep = 0);

 private:
  friend bool OnTheSmallDisk(SmallDisk& disk);
  QString folder_;
  QString refusal_;
  bool mounted_ = false;
  int64_t bytes_ = 0;
  bool emulated_ = false;
};

// Whether the running test has `disk` in this process. When this process may not mount it, the test
// runs again, alone, in a user and mount namespace of its own, where it may without root; its
// outcome there is this test's, and the answer is false. Where the kernel gives no such namespace,
// or it may not mount either, the platform's files and SQLite emulate the disk (EmulateSmallDisk)
// and the answer is true;
// TILLON_SMALL_DISK_EMULATED=1 chooses the emulation over the namespace.
//
//   SmallDisk disk(1 << 20);
//   if (!OnTheSmallDisk(disk)) return;
bool OnTheSmallDisk(SmallDisk& disk);

}  // namespace tillon
