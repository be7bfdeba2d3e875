// The managed run time as the bridges host it in the payment manager's process. It is started by the
// first bridge that needs it and lives until the process ends: it cannot be unloaded or started
// again, so every bridge of the process shares it. Each call attaches its thread first, which the
// run time needs of every thread that runs managed code.
//
// Managed objects are handed around as raw references only on the stack of an attached thread, where
// the collector finds them; anything kept across calls is held by a `ManagedHandle`.
#pragma once

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <QString>
#include <functional>
#include <stdexcept>

namespace tillon::bridges {

// A managed exception, or a failure of the bridge that the run time would have raised as one. `Text`
// is the exception's full text as its ToString gives it: type, message and stack trace.
class ManagedException : public std::runtime_error {
 public:
  explicit ManagedException(const QString& text, bool native = false)
      : std::runtime_error(text.toStdString()), native_(native) {}
  QString Text() const { return QString::fromUtf8(what()); }
  // True for the run time's report of a native exception (SEHException).
  bool Native() const { return native_; }

 private:
  bool native_;
};

// The calling thread inside the run time for the scope's life: the run time is started when the
// process has none yet, and a thread that was not attached is attached, and detached again at the
// end, so that the caller's threads, the one that started the run time too, may end when they like.
class RuntimeScope {
 public:
  RuntimeScope();
  RuntimeScope(const RuntimeScope&) = delete;
  RuntimeScope& operator=(const RuntimeScope&) = delete;
  ~RuntimeScope();

 private:
  MonoThread* attached_ = nullptr;
};

// Asks `resolve` for every assembly that the run time cannot find on its own; `resolve` answers the
// file to load, or an empty path for none. The file is loaded from the bytes of the file that
// OpenOwnCode opens, so that one another account may change is never run; FindClass then raises
// saying which file was refused and why. The hook stays installed for the process.
void AddAssemblyResolver(std::function<QString(const QString& simple_name)> resolve);

// The class `full_name` ("Namespace.Class") of the assembly `assembly`, loaded through the resolvers
// when it is not loaded yet. Raises what the run time raises for a missing assembly or class.
MonoClass* FindClass(const char* assembly, const char* full_name);

// A new object of `type` made by its constructor without arguments.
MonoObject* NewObject(MonoClass* type);

// `method` (of a class or of an interface that `target` implements) on `target`, or on nothing for a
// static one; a value type's method is called on the boxed value. Raises what the method raises.
MonoObject* Call(MonoClass* owner, const char* method, MonoObject* target, void** arguments, int count);

// Members of a managed object, properties or fields alike. Texts are converted in code page 1251;
// a null native text is a null managed one.
void SetInt(MonoObject* target, const char* member, int32_t value);
int32_t GetInt(MonoObject* target, const char* member);
void SetText(MonoObject* target, const char* member, const char* ansi);
// The empty text for null or empty; "?" for each character that code page 1251 lacks.
QByteArray GetText(MonoObject* target, const char* member);
void SetObject(MonoObject* target, const char* member, MonoObject* value);
// A reference member, or the boxed value of a value member.
MonoObject* GetObject(MonoObject* target, const char* member);

int32_t UnboxInt(MonoObject* boxed);
int64_t UnboxInt64(MonoObject* boxed);
bool UnboxBool(MonoObject* boxed);

// A strong reference that the collector sees, for an object kept across calls.
class ManagedHandle {
 public:
  ManagedHandle() = default;
  explicit ManagedHandle(MonoObject* target);
  ManagedHandle(const ManagedHandle&) = delete;
  ManagedHandle& operator=(const ManagedHandle&) = delete;
  ~ManagedHandle();
  MonoObject* Get() const;
  explicit operator bool() const { return handle_ != 0; }

 private:
  uint32_t handle_ = 0;
};

}  // namespace tillon::bridges
