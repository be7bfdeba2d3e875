#include "devices/small/display/android_link.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "devices/small/display/result_codes.h"
#include "platform/core/error.h"
#include "platform/io/library.h"
#include "platform/io/process.h"
#include "platform/io/process_list.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"

namespace tillon::glintel {
namespace {

// How long a push may take before the tablet counts as out of reach.
constexpr auto kPushLimit = 5s;

struct AndroidState {
  std::mutex mutex;
  QString target = u"posdata"_s;
  // Started and not yet seen to end; each is reaped by a later start, or killed at exit.
  std::vector<std::unique_ptr<ChildProcess>> children;
};

AndroidState& State() {
  static AndroidState state;
  return state;
}

}  // namespace

void SetAndroidTarget(QStringView target) {
  const std::lock_guard lock(State().mutex);
  State().target = target.toString();
}

QString AndroidTarget() {
  const std::lock_guard lock(State().mutex);
  return State().target;
}

namespace {

// Whether an account other than this one and root holds the name: a file or a link of its own.
bool HeldByAnother(const QString& path) {
  try {
    const Ownership owner = OwnershipOf(path);
    return owner.account != CurrentAccount() && owner.account != 0;
  } catch (const SystemError& error) {
    return error.Code() != ENOENT && error.Code() != ENOTDIR;
  }
}

}  // namespace

QString AndroidExchangeFile() {
  const QString temp = qEnvironmentVariable("TEMP");
  // adb reads the file by its name after it is written: in a folder where another account may
  // rename or remove our files (one open to all without the sticky bit, or another's), that account
  // could put its own text there, or a link to a file of ours, for adb to push to the tablet. A name
  // that another account already holds, even under the sticky bit, is as bad: its file could be
  // written by that account between our write and adb's read, or not be ours to replace at all.
  if (temp.size() >= 4 && !FolderOthersCanChange(temp)) {
    const QString file = JoinPath(temp, u"DisplAndroid.tmp");
    if (!HeldByAnother(file)) return file;
  }
  return JoinPath(TempFolder(), u"DisplAndroid.tmp");
}

bool RunAdb(const QStringList& args) {
  AndroidState& state = State();
  const std::lock_guard lock(state.mutex);
  std::erase_if(state.children, [](const std::unique_ptr<ChildProcess>& child) {
    return child->Wait(Deadline::After(0ms)).has_value();
  });
  try {
    state.children.push_back(
        std::make_unique<ChildProcess>(OpenOwnProgram(u"adb"_s), args,
                                       ProcessOptions{.input = ChildStream::kDiscarded,
                                                      .output = ChildStream::kDiscarded,
                                                      .error_output = ChildStream::kDiscarded}));
  } catch (const Error&) {
    return false;
  }
  return true;
}

int PushToAndroid(const QString& text) {
  // One push at a time, each waited for: the exchange file is shared, and a push that had not
  // read it yet would carry the next text instead of its own, or the texts would reach the
  // display out of order.
  static std::mutex pushing;
  const std::lock_guard lock(pushing);
  // A push goes after the commands started before it: a connection that `adb connect` is still
  // making would refuse it.
  {
    AndroidState& state = State();
    const std::lock_guard children_lock(state.mutex);
    const Deadline deadline = Deadline::After(kPushLimit);
    for (const std::unique_ptr<ChildProcess>& child : state.children) child->Wait(deadline);
  }
  const QString file = AndroidExchangeFile();
  try {
    ReplaceFile(file, text.toUtf8());
  } catch (const Error&) {
    return kTempFileFailed;
  }
  const QString remote = u"/data/data/"_s + kAndroidPackage + u'/' + AndroidTarget();
  try {
    ChildProcess adb(OpenOwnProgram(u"adb"_s), {u"push"_s, file, remote},
                     ProcessOptions{.input = ChildStream::kDiscarded,
                                    .output = ChildStream::kDiscarded,
                                    .error_output = ChildStream::kDiscarded});
    const std::optional<int> exit_code = adb.Wait(Deadline::After(kPushLimit));  // else killed on return
    return exit_code == 0 ? kOk : kNoLink;
  } catch (const Error&) {
    return kNoLink;
  }
}

}  // namespace tillon::glintel
