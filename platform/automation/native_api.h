// The native add-in interfaces of 1C: an add-in library exports four plain functions and hands the
// platform objects with these interfaces. Texts are UTF-16, zero-terminated; blocks that cross
// between the two sides come from the platform's memory manager. Only the members that the add-ins
// and the host use are declared.
#pragma once

#include <cstdint>

namespace tillon::native {

using WChar = char16_t;

// The type numbers of a tVariant.
enum : uint16_t {
  VTYPE_EMPTY = 0,
  VTYPE_I4 = 3,
  VTYPE_PSTR = 8,
  VTYPE_BOOL = 11,
  VTYPE_PWSTR = 22,
};

// A value passed by either side. A text points into a block of the memory manager, with its length
// in units (bytes for VTYPE_PSTR, 16-bit units for VTYPE_PWSTR) beside it.
struct tVariant {
  union {
    int32_t lVal;
    bool bVal;
    char* pstrVal;
    WChar* pwstrVal;
  };
  union {
    uint32_t strLen;
    uint32_t wstrLen;
  };
  uint16_t vt = VTYPE_EMPTY;
};

class IMemoryManager {
 public:
  virtual ~IMemoryManager() = default;
  // False when the block cannot be had.
  virtual bool AllocMemory(void** block, unsigned long size) = 0;
  // Sets `*block` to null.
  virtual void FreeMemory(void** block) = 0;
};

// The platform's side of one add-in object. ExternalEvent may be called from any thread; it copies
// the three texts, which stay the caller's, and answers false when the platform's queue is full.
class IAddInDefBaseEx {
 public:
  virtual ~IAddInDefBaseEx() = default;
  virtual bool SetEventBufferDepth(long depth) = 0;
  virtual long GetEventBufferDepth() = 0;
  virtual bool ExternalEvent(WChar* source, WChar* message, WChar* data) = 0;
};

class IInitDoneBase {
 public:
  virtual ~IInitDoneBase() = default;
  virtual bool Init(void* connection) = 0;
  virtual bool setMemManager(void* memory) = 0;
  virtual long GetInfo() = 0;
  virtual void Done() = 0;
};

// Properties and methods are named by their index. Texts that come back are blocks of the memory
// manager, which the platform frees.
class ILanguageExtenderBase {
 public:
  virtual ~ILanguageExtenderBase() = default;
  virtual bool RegisterExtensionAs(WChar** name) = 0;
  virtual long GetNProps() = 0;
  virtual long FindProp(const WChar* name) = 0;
  virtual const WChar* GetPropName(long index, long alias) = 0;
  virtual bool GetPropVal(long index, tVariant* value) = 0;
  virtual bool SetPropVal(long index, tVariant* value) = 0;
  virtual bool IsPropReadable(long index) = 0;
  virtual bool IsPropWritable(long index) = 0;
  virtual long GetNMethods() = 0;
  virtual long FindMethod(const WChar* name) = 0;
  virtual const WChar* GetMethodName(long index, long alias) = 0;
  virtual long GetNParams(long index) = 0;
  virtual bool GetParamDefValue(long index, long param, tVariant* value) = 0;
  virtual bool HasRetVal(long index) = 0;
  virtual bool CallAsProc(long index, tVariant* params, long count) = 0;
  virtual bool CallAsFunc(long index, tVariant* result, tVariant* params, long count) = 0;
};

class LocaleBase {
 public:
  virtual ~LocaleBase() = default;
  virtual void SetLocale(const WChar* locale) = 0;
};

class IComponentBase : public IInitDoneBase, public ILanguageExtenderBase, public LocaleBase {
 public:
  ~IComponentBase() override = default;
};

// The library's exports, as SharedLibrary::Find takes them.
using GetClassObjectFunction = long(const WChar* name, IComponentBase** object);
using DestroyObjectFunction = long(IComponentBase** object);
using GetClassNamesFunction = const WChar*();
using SetPlatformCapabilitiesFunction = int(int capabilities);

}  // namespace tillon::native
