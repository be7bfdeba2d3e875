#include "driver/link/named_locks.h"

#include <QCryptographicHash>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/locks.h"
#include "platform/storage/paths.h"

namespace tillon::driver {

TMutex::TMutex(const QString& name) {
  try {
    FHandle = std::make_unique<NamedLock>(name);
  } catch (const std::exception&) {
    FHandle.reset();
  }
}

TMutex::~TMutex() = default;

bool TMutex::Lock(uint32_t timeout) {
  if (!FHandle) return true;
  if (timeout == kInfinite) {
    FHandle->Lock();
    return true;
  }
  return FHandle->TryLock(Milliseconds(timeout));
}

void TMutex::Unlock() {
  if (FHandle) FHandle->Unlock();
}

TSemaphore::TSemaphore() = default;
TSemaphore::~TSemaphore() { Close(); }

void TSemaphore::Open(const QString& name) {
  if (FHandle) return;
  const QString folder = JoinPath(StateFolder(), u"locks");
  MakeFolders(folder);
  const QByteArray stem =
      QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
  FHandle =
      std::make_unique<FileLock>(JoinPath(folder, u"semaphore-" + QString::fromLatin1(stem) + u".lock"));
}

int32_t TSemaphore::WaitFor(int32_t timeout) {
  if (!FHandle) throw Error(u"The semaphore is not open");
  if (timeout < 0) {
    FHandle->Lock();
  } else if (!FHandle->TryLock(Milliseconds(timeout))) {
    return kTimedOut;
  }
  taken_ = true;
  return kAcquired;
}

void TSemaphore::Release() {
  if (!FHandle || !taken_) throw Error(u"The semaphore is not taken");
  taken_ = false;
  FHandle->Unlock();
}

void TSemaphore::Close() {
  if (FHandle && taken_) FHandle->Unlock();
  taken_ = false;
  FHandle.reset();
}

}  // namespace tillon::driver
