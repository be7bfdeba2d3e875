// The interfaces between 1C and an add-in. Every member answers with a status and never raises.
#pragma once

#include "platform/automation/dispatch.h"

namespace tillon {

class IInitDone : public virtual Unknown {
 public:
  // `connection` is a Dispatch that may also offer the host's services below.
  virtual HResult Init(const ObjectPtr& connection) = 0;
  virtual HResult Done() = 0;
  virtual HResult GetInfo(VariantArray& info) = 0;
};

// Properties and methods are named by their index in the add-in's two lists.
class ILanguageExtender : public virtual Unknown {
 public:
  virtual HResult RegisterExtensionAs(QString& name) = 0;

  virtual HResult GetNProps(int& count) = 0;
  virtual HResult FindProp(QStringView name, int& index) = 0;
  virtual HResult GetPropName(int index, int alias, QString& name) = 0;
  virtual HResult GetPropVal(int index, Variant& value) = 0;
  virtual HResult SetPropVal(int index, const Variant& value) = 0;
  virtual HResult IsPropReadable(int index, int& flag) = 0;
  virtual HResult IsPropWritable(int index, int& flag) = 0;

  virtual HResult GetNMethods(int& count) = 0;
  virtual HResult FindMethod(QStringView name, int& index) = 0;
  virtual HResult GetMethodName(int index, int alias, QString& name) = 0;
  virtual HResult GetNParams(int index, int& count) = 0;
  virtual HResult GetParamDefValue(int index, int param, Variant& value) = 0;
  virtual HResult HasRetVal(int index, int& flag) = 0;
  virtual HResult CallAsProc(int index, Args params) = 0;
  virtual HResult CallAsFunc(int index, Variant& result, Args params) = 0;

  virtual HResult SetLocale(QStringView locale) = 0;

  // The description of the last failure, as a COM host reads it from the thread's error
  // information; empty when the add-in passes none on.
  virtual QString LastErrorDescription() = 0;
};

class IErrorLog : public virtual Unknown {
 public:
  virtual HResult AddError(QStringView source, QStringView description, HResult code) = 0;
};

class IAsyncEvent : public virtual Unknown {
 public:
  virtual HResult SetEventBufferDepth(int depth) = 0;
  virtual HResult ExternalEvent(QStringView source, QStringView message, QStringView data) = 0;
  virtual HResult CleanBuffer() = 0;
};

class IPropertyProfile : public virtual Unknown {
 public:
  virtual HResult RegisterProfileAs(QStringView name) = 0;
  virtual HResult Read(QStringView name, Variant& value) = 0;
  virtual HResult Write(QStringView name, const Variant& value) = 0;
};

class IStatusLine : public virtual Unknown {
 public:
  virtual HResult SetStatusLine(QStringView text) = 0;
  virtual HResult ResetStatusLine() = 0;
};

}  // namespace tillon
