// The owner of a folder that a root process works in, changing it at every step: for the tests that
// nothing outside the folder is read, written, moved, removed, made or given away, whatever the
// owner does meanwhile. The steps are those of platform/storage/beneath.h, seen through its step
// watcher.
//
//   SwapAtEveryStep sweep(TestPath(u"db"_s));
//   const auto damage = sweep.Run(
//       [&] { MakeTheFolder(); },                      // fills the folder, before each run
//       [&] { return service.Restore(); },             // the operation; true when it says done
//       [&] { return WholeRestoreOrWhy(); });          // after one that said done: "" when it is
//   EXPECT_TRUE(damage.empty()) << ...;
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/files.h"

namespace tillon {

class SweepSample;

class SwapAtEveryStep {
 public:
  // What the owner puts at the path that a step is about to touch, having moved the entry there
  // aside (to a name with ".swapped" after it) when there is one.
  enum class Swap {
    kFolderForLink,    // the folder at the path, or the one it lies in, for a link to root's folder
    kFileForLink,      // the file at the path, or nothing there, for a link to root's file
    kFileForHardLink,  // the same, for a second link of root's file
    kFileForPipe,      // the same, for a FIFO
  };
  static constexpr Swap kSwaps[] = {Swap::kFolderForLink, Swap::kFileForLink, Swap::kFileForHardLink,
                                    Swap::kFileForPipe};
  static const char* Name(Swap swap);

  // `folder` is the other account's (65534:65534 after each preparation, all it holds too). Root's
  // own folder, 0700 with a 0600 file and a subfolder, is made beside it. Needs root.
  explicit SwapAtEveryStep(QString folder, Ownership owner = {.account = 65534, .group = 65534});
  ~SwapAtEveryStep();

  const QString& Folder() const { return folder_; }
  // Root's folder and its file, whose content is Secret().
  QString RootsFolder() const { return roots_; }
  QString RootsFile() const;
  static QByteArray Secret();

  // Every file under `folder` (links not followed) that holds root's secret but root's own file
  // itself (a hard link planted by a swap): what a copy or a pack took of root's.
  QStringList HoldingTheSecret(const QString& folder) const;

  // Runs `operation` once with nothing swapped to count its steps beneath Folder(), then, for each
  // step and each swap (a sample of them unless `sample` takes every case), `prepare`, the
  // operation with that swap made just before that step, and the checks: root's folder and file are
  // as they were (content, mode, owner), nothing under Folder() or `also_searched` holds root's
  // secret, and an operation that said done passes `check_done` (which returns why not, or "").
  // Returns the damage found, each "step N of M (step name, path) swap: what". The steps counted are
  // given by Steps().
  std::vector<std::string> Run(const std::function<void()>& prepare, const std::function<bool()>& operation,
                               const std::function<std::string()>& check_done,
                               const QStringList& also_searched = {}, const SweepSample* sample = nullptr);
  int Steps() const { return steps_; }
  // What changed of root's folder and file since they were made (content, mode, owner, an entry made
  // or removed there), "" when nothing did.
  std::string RootsChanged() const;
  // Makes root's folder and file again, as the constructor made them.
  void Remake();
  int Runs() const { return runs_; }
  // How many runs said done, and failed, with a swap made.
  int Done() const { return done_; }
  int Failed() const { return failed_; }

 private:
  struct Look {
    uint32_t mode, account, group;
    QByteArray content;
    bool operator==(const Look&) const = default;
  };
  std::map<QString, Look> RootsNow() const;
  void GiveAway(const QString& path) const;
  void MakeRoots();
  bool OwnersEntry(const QString& path) const;
  bool SwapAt(Swap swap, const QString& path) const;

  QString folder_, roots_;
  Ownership owner_;
  std::map<QString, Look> roots_as_made_;
  int steps_ = 0, runs_ = 0, done_ = 0, failed_ = 0;
};

// A folder that a setting of a module run as root names, which another account owns and changes
// while the module works, for a test through the module's own calls: the folder replaced by a link to
// root's folder, or swapped with such a link in a loop (renameat2 with RENAME_EXCHANGE), and a pipe
// put at a file's name. Root's folder, 0700 with a 0600 file, is made beside it. Needs root.
//
//   OthersFolder folder(TestPath(u"payl"_s));
//   folder.StartSwapping();
//   for (...) module.Log(...);
//   EXPECT_GT(folder.StopSwapping(), 100);
//   EXPECT_EQ(folder.Damage(), "");
class OthersFolder {
 public:
  // Made empty, with all it holds given to `owner`; so is the link beside it ("<folder>.link").
  explicit OthersFolder(QString folder, Ownership owner = {.account = 65534, .group = 65534});
  ~OthersFolder();

  const QString& Path() const { return folder_; }
  QString PathOf(QStringView name) const;
  QString RootsFolder() const { return roots_.RootsFolder(); }

  // The folder moved aside (to "<folder>.aside") and the link to root's folder put at its name.
  void ReplaceByLink();
  // Exchanges the folder and the link as fast as it can, from a thread of its own, until stopped.
  void StartSwapping();
  // How many exchanges were made; the folder is back at its name.
  int StopSwapping();
  // A pipe at `name` in the folder, the owner's.
  void PutPipe(QStringView name);
  // A character device of the test's own at `name`, the owner's, that reads as zeros without end
  // (the numbers of the system's zero device) and takes every write.
  void PutDevice(QStringView name);
  // A sparse file of 50 GiB at `name`, the owner's, all zeros: a reader with no bound fills memory.
  void PutHugeFile(QStringView name);
  // A symbolic link at `name` to `target`, the owner's.
  void PutLink(QStringView name, QStringView target);
  // Opens each pipe put for reading and writing and closes it again, so that whoever waits to open
  // it, to read or to write, goes on: for a test that found the module waiting on one.
  void Unjam() const;

  // What the other account did to root: root's folder or file changed, or root's secret found in a
  // file under the folder, the link's target aside (looked for only while nothing is swapped); and
  // what root made there and left its own, which the account cannot clear. "" when nothing.
  std::string Damage() const;

 private:
  QString folder_, link_;
  Ownership owner_;
  SwapAtEveryStep roots_;
  QStringList pipes_;
  std::atomic<int> swaps_ = 0;
  std::unique_ptr<std::jthread> swapper_;
};

// The most memory this process has held at once so far, in bytes.
int64_t PeakMemory();

// A test's bound on the memory that a process may hold, `bytes` in an ordinary build: under
// AddressSanitizer, whose shadow memory and quarantine of freed blocks add to every allocation, four
// times as much, still far below what reading a huge planted file whole would take.
constexpr int64_t MemoryBound(int64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  return bytes * 4;
#else
  return bytes;
#endif
}

// Runs `work` beside the test and waits up to `seconds` for it. False when it is still running then:
// `unjam` is called, and the work waited for again, so that the test can end.
bool FinishesWithin(double seconds, const std::function<void()>& work, const std::function<void()>& unjam);

}  // namespace tillon
