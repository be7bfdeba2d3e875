// Named locks that exclude each other across the driver's objects, threads and processes: the
// mutex around loading and saving the settings, the semaphore around writing the receipt database.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace tillon {
class FileLock;
class NamedLock;
}  // namespace tillon

namespace tillon::driver {

inline constexpr char16_t kRegistryLockName[] = u"FiscalPrinterRegistryLock";
inline constexpr char16_t kReceiptDatabaseLockName[] = u"FISKORADBLOCK";

// Owned by the thread that takes it, which may take it again and must release it as often.
class TMutex {
 public:
  // A mutex that cannot be made is not opened: Lock then succeeds at once and Unlock does nothing.
  explicit TMutex(const QString& name);
  ~TMutex();

  bool Opened() const { return FHandle != nullptr; }
  // Waits up to `timeout` ms (kInfinite: without limit). False on time-out.
  bool Lock(uint32_t timeout);
  void Unlock();

  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

 private:
  std::unique_ptr<NamedLock> FHandle;
};

// A semaphore of count one. WaitFor answers as the system's wait does: 0 when taken, 258 on time-out.
class TSemaphore {
 public:
  static constexpr int32_t kAcquired = 0;
  static constexpr int32_t kTimedOut = 258;

  TSemaphore();
  ~TSemaphore();

  // Nothing when open already; raises Error when the semaphore cannot be made.
  void Open(const QString& name);
  // `timeout` in ms; a negative one waits without limit.
  int32_t WaitFor(int32_t timeout);
  // Raises Error when the count is not taken.
  void Release();
  void Close();

 private:
  std::unique_ptr<FileLock> FHandle;
  bool taken_ = false;
};

}  // namespace tillon::driver
