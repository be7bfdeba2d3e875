#include "devices/small/display/android_link.h"

#include <memory>
#include <mutex>
#include <vector>

#include "devices/small/display/result_codes.h"
#include "platform/core/error.h"
#include "platform/io/process.h"
#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::glintel {
namespace {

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

QString AndroidExchangeFile() {
  QString folder = qEnvironmentVariable("TEMP");
  if (folder.size() < 4) folder = FolderOf(ProgramPath());
  return JoinPath(folder, u"DisplAndroid.tmp");
}

bool RunAdb(const QStringList& args) {
  AndroidState& state = State();
  const std::lock_guard lock(state.mutex);
  std::erase_if(state.children, [](const std::unique_ptr<ChildProcess>& child) {
    return child->Wait(Deadline::After(0ms)).has_value();
  });
  try {
    state.children.push_back(
        std::make_unique<ChildProcess>(u"adb"_s, args,
                                       ProcessOptions{.input = ChildStream::kDiscarded,
                                                      .output = ChildStream::kDiscarded,
                                                      .error_output = ChildStream::kDiscarded}));
  } catch (const Error&) {
    return false;
  }
  return true;
}

int PushToAndroid(const QString& text) {
  const QString file = AndroidExchangeFile();
  try {
    ReplaceFile(file, text.toUtf8());
  } catch (const Error&) {
    return kTempFileFailed;
  }
  const QString remote = u"/data/data/"_s + kAndroidPackage + u'/' + AndroidTarget();
  return RunAdb({u"push"_s, file, remote}) ? kOk : kNoLink;
}

}  // namespace tillon::glintel
