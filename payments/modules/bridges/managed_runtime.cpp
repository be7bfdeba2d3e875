#include "payments/modules/bridges/managed_runtime.h"

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>

#include <QFile>
#include <atomic>
#include <cstring>

#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/process_lock.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"

namespace tillon::bridges {
namespace {

// Held by whichever bridge of the process starts the run time or changes its hooks.
constexpr std::string_view kRuntimeLock = "managed run time";

QString FromManaged(MonoString* text) {
  if (!text) return {};
  return QString(reinterpret_cast<const QChar*>(mono_string_chars(text)), mono_string_length(text));
}

MonoString* ToManaged(const QString& text) {
  return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(text.utf16()),
                               int32_t(text.size()));
}

bool IsA(MonoClass* type, const char* space, const char* name) {
  for (; type; type = mono_class_get_parent(type)) {
    if (std::strcmp(mono_class_get_namespace(type), space) == 0 &&
        std::strcmp(mono_class_get_name(type), name) == 0)
      return true;
  }
  return false;
}

QString ClassName(MonoClass* type);

// The exception's full text as its ToString gives it (type, message, the exceptions inside it and
// the stack trace), or its type when even that fails.
[[noreturn]] void Raise(MonoObject* exception) {
  MonoObject* failed = nullptr;
  MonoString* text = mono_object_to_string(exception, &failed);
  MonoClass* type = mono_object_get_class(exception);
  throw ManagedException(failed || !text ? ClassName(type) : FromManaged(text),
                         IsA(type, "System.Runtime.InteropServices", "SEHException"));
}

QString ClassName(MonoClass* type) {
  return QString::fromUtf8(mono_class_get_namespace(type)) + u"." +
         QString::fromUtf8(mono_class_get_name(type));
}

MonoMethod* FindMethod(MonoClass* owner, const char* name, int count) {
  for (MonoClass* type = owner; type; type = mono_class_get_parent(type)) {
    if (MonoMethod* method = mono_class_get_method_from_name(type, name, count)) return method;
  }
  throw ManagedException(u"System.MissingMethodException: Method not found: %1.%2"_s.arg(
      ClassName(owner), QString::fromUtf8(name)));
}

MonoObject* Invoke(MonoMethod* method, void* target, void** arguments) {
  MonoObject* exception = nullptr;
  MonoObject* result = mono_runtime_invoke(method, target, arguments, &exception);
  if (exception) Raise(exception);
  return result;
}

// A member of an object's class or of a class it derives from: a property, else a field.
struct Member {
  MonoProperty* property = nullptr;
  MonoClassField* field = nullptr;
};

Member FindMember(MonoObject* target, const char* name) {
  if (!target)
    throw ManagedException(
        u"System.NullReferenceException: Object reference not set to an instance of an object."_s);
  MonoClass* owner = mono_object_get_class(target);
  for (MonoClass* type = owner; type; type = mono_class_get_parent(type)) {
    if (MonoProperty* property = mono_class_get_property_from_name(type, name)) return {.property = property};
    if (MonoClassField* field = mono_class_get_field_from_name(type, name)) return {.field = field};
  }
  throw ManagedException(u"System.MissingMemberException: Member '%1.%2' not found."_s.arg(
      ClassName(owner), QString::fromUtf8(name)));
}

// `value` is the address of a value type's value, or the reference itself.
void SetMember(MonoObject* target, const char* name, void* value, bool reference) {
  const Member member = FindMember(target, name);
  if (member.property) {
    MonoMethod* setter = mono_property_get_set_method(member.property);
    if (!setter)
      throw ManagedException(
          u"System.ArgumentException: Property set method not found: %1"_s.arg(QString::fromUtf8(name)));
    void* arguments[] = {value};
    Invoke(setter, target, arguments);
  } else {
    mono_field_set_value(target, member.field, reference ? &value : value);
  }
}

// Reached by the run time from any thread through its list of hooks, which synchronises nothing
// that a reader of ours can see: the flag publishes the resolver to them.
struct Resolver {
  std::function<QString(const QString&)> resolve;
  std::atomic<bool> published{false};
};

// More than any client assembly holds.
constexpr qsizetype kLargestAssembly = 64 << 20;

// Why the last assembly that a resolver of this thread named was not loaded, for the error raised
// when the run time then finds none.
thread_local QString refusal;

// An assembly's code runs as the till, root included, as a library's does: it is loaded from the
// bytes of the very file looked at, and only from one that no other account may change.
MonoAssembly* LoadOwnAssembly(const QString& path) {
  const QByteArray bytes = ReadOwnCode(path, kLargestAssembly);
  const QByteArray name = QFile::encodeName(path);
  MonoImageOpenStatus status = MONO_IMAGE_OK;
  MonoImage* image = mono_image_open_from_data_with_name(const_cast<char*>(bytes.constData()),
                                                         static_cast<uint32_t>(bytes.size()), /*need_copy=*/1,
                                                         &status, /*refonly=*/0, name.constData());
  if (!image) throw Error(u"Файл \"%1\" не является сборкой"_s.arg(path));
  MonoAssembly* assembly = mono_assembly_load_from_full(image, name.constData(), &status, /*refonly=*/0);
  // The assembly holds the image itself.
  mono_image_close(image);
  if (!assembly) throw Error(u"Сборка \"%1\" не загружена"_s.arg(path));
  return assembly;
}

MonoAssembly* Resolve(MonoAssemblyName* name, void* data) {
  try {
    const auto* resolver = static_cast<const Resolver*>(data);
    if (!resolver->published.load(std::memory_order_acquire)) return nullptr;
    const QString path = resolver->resolve(QString::fromUtf8(mono_assembly_name_get_name(name)));
    if (path.isEmpty()) return nullptr;
    try {
      return LoadOwnAssembly(path);
    } catch (const LibraryError&) {
      return nullptr;  // no such file: another resolver may know it
    } catch (const std::exception& error) {
      refusal = ErrorText(error);
      return nullptr;
    }
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// Starts the run time on the calling thread. It cannot be stopped.
MonoDomain* StartRuntime() {
  // The run time ends the process when it finds no class library, so that is looked for first.
  mono_set_dirs(nullptr, nullptr);
  const QString library = QFile::decodeName(mono_assembly_getrootdir()) + u"/mono/4.5/mscorlib.dll";
  if (!FileExists(library))
    throw ManagedException(
        u"System.IO.FileNotFoundException: The managed run time's class library is "
        u"missing: "_s +
        library);
  // The run time's own native libraries link against it, but it came in privately with the bridge.
  try {
    ShareExportsOf(reinterpret_cast<const void*>(&mono_jit_init_version));
  } catch (const std::exception& error) {
    throw ManagedException(u"System.DllNotFoundException: "_s + ErrorText(error));
  }
  // The run time's cooperative suspension takes a thread that comes in from native code for one
  // that is blocked, and aborts on the first exception's stack trace or on a call from a thread
  // that started after it: the collector is to stop the threads by signal instead.
  qputenv("MONO_THREADS_SUSPEND", "preemptive");
  mono_config_parse(nullptr);
  MonoDomain* domain = mono_jit_init_version("Tillon", "v4.0.30319");
  if (!domain)
    throw ManagedException(u"System.ExecutionEngineException: The managed run time did not start."_s);
  return domain;
}

RuntimeScope::RuntimeScope() {
  // Both bridges of a process may come first, each on a thread of its own: the start and the look
  // for the run time's domain are one step for the whole process, so the run time is started once
  // and no thread attaches to a domain that is still being made.
  bool started = false;
  MonoDomain* root = nullptr;
  WithProcessLock(kRuntimeLock, [&] {
    root = mono_get_root_domain();
    if (!root) {
      root = StartRuntime();
      started = true;
    }
  });
  if (started) {
    attached_ = mono_thread_current();
  } else if (!mono_domain_get()) {
    attached_ = mono_thread_attach(root);
  }
}

RuntimeScope::~RuntimeScope() {
  if (attached_) mono_thread_detach(attached_);
}

void AddAssemblyResolver(std::function<QString(const QString& simple_name)> resolve) {
  // Kept for the process, as the hook is: the bridges are never unloaded. The run time's list of
  // hooks has no lock of its own, and two bridges may add theirs at once.
  auto* resolver = new Resolver{.resolve = std::move(resolve)};
  resolver->published.store(true, std::memory_order_release);
  WithProcessLock(kRuntimeLock, [&] { mono_install_assembly_postload_search_hook(&Resolve, resolver); });
}

MonoClass* FindClass(const char* assembly, const char* full_name) {
  // The name is kept: the run time may hold on to what it was asked for.
  MonoAssemblyName* name = mono_assembly_name_new(assembly);
  MonoImageOpenStatus status = MONO_IMAGE_OK;
  refusal.clear();
  MonoAssembly* loaded = name ? mono_assembly_load(name, nullptr, &status) : nullptr;
  if (!loaded && !refusal.isEmpty())
    throw ManagedException(u"System.IO.FileLoadException: Could not load file or assembly '%1': %2"_s.arg(
        QString::fromUtf8(assembly), std::exchange(refusal, {})));
  if (!loaded)
    throw ManagedException(
        u"System.IO.FileNotFoundException: Could not load file or assembly '%1' or one of "
        u"its dependencies. The system cannot find the file specified."_s.arg(QString::fromUtf8(assembly)));
  const QByteArray qualified(full_name);
  const qsizetype dot = qualified.lastIndexOf('.');
  MonoClass* type = mono_class_from_name(mono_assembly_get_image(loaded),
                                         qualified.left(std::max<qsizetype>(dot, 0)).constData(),
                                         qualified.mid(dot + 1).constData());
  if (!type)
    throw ManagedException(u"System.TypeLoadException: Could not load type '%1' from assembly '%2'."_s.arg(
        QString::fromUtf8(full_name), QString::fromUtf8(assembly)));
  return type;
}

MonoObject* NewObject(MonoClass* type) {
  MonoObject* object = mono_object_new(mono_domain_get(), type);
  if (!object) throw ManagedException(u"System.OutOfMemoryException: "_s + ClassName(type));
  Invoke(FindMethod(type, ".ctor", 0), object, nullptr);
  return object;
}

MonoObject* Call(MonoClass* owner, const char* name, MonoObject* target, void** arguments, int count) {
  MonoMethod* method = FindMethod(owner, name, count);
  if (!target) return Invoke(method, nullptr, arguments);
  if (mono_class_is_valuetype(mono_object_get_class(target)))
    return Invoke(method, mono_object_unbox(target), arguments);
  return Invoke(mono_object_get_virtual_method(target, method), target, arguments);
}

void SetInt(MonoObject* target, const char* member, int32_t value) {
  SetMember(target, member, &value, false);
}

int32_t GetInt(MonoObject* target, const char* member) { return UnboxInt(GetObject(target, member)); }

void SetText(MonoObject* target, const char* member, const char* ansi) {
  SetMember(target, member, ansi ? ToManaged(FromAnsi(ansi)) : nullptr, true);
}

QByteArray GetText(MonoObject* target, const char* member) {
  return ToAnsi(FromManaged(reinterpret_cast<MonoString*>(GetObject(target, member))));
}

void SetObject(MonoObject* target, const char* member, MonoObject* value) {
  if (value && mono_class_is_valuetype(mono_object_get_class(value)))
    SetMember(target, member, mono_object_unbox(value), false);
  else
    SetMember(target, member, value, true);
}

MonoObject* GetObject(MonoObject* target, const char* member) {
  const Member found = FindMember(target, member);
  if (found.field) return mono_field_get_value_object(mono_domain_get(), found.field, target);
  MonoMethod* getter = mono_property_get_get_method(found.property);
  if (!getter)
    throw ManagedException(
        u"System.ArgumentException: Property get method not found: %1"_s.arg(QString::fromUtf8(member)));
  return Invoke(getter, target, nullptr);
}

int32_t UnboxInt(MonoObject* boxed) {
  if (!boxed)
    throw ManagedException(
        u"System.NullReferenceException: Object reference not set to an instance of an object."_s);
  return *static_cast<const int32_t*>(mono_object_unbox(boxed));
}

bool UnboxBool(MonoObject* boxed) {
  if (!boxed)
    throw ManagedException(
        u"System.NullReferenceException: Object reference not set to an instance of an object."_s);
  return *static_cast<const MonoBoolean*>(mono_object_unbox(boxed)) != 0;
}

int64_t UnboxInt64(MonoObject* boxed) {
  if (!boxed)
    throw ManagedException(
        u"System.NullReferenceException: Object reference not set to an instance of an object."_s);
  return *static_cast<const int64_t*>(mono_object_unbox(boxed));
}

ManagedHandle::ManagedHandle(MonoObject* target) : handle_(mono_gchandle_new(target, 0)) {}

ManagedHandle::~ManagedHandle() {
  if (handle_) mono_gchandle_free(handle_);
}

MonoObject* ManagedHandle::Get() const { return handle_ ? mono_gchandle_get_target(handle_) : nullptr; }

}  // namespace tillon::bridges
