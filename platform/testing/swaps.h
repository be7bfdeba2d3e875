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
#include <functional>
#include <map>
#include <string>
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

}  // namespace tillon
