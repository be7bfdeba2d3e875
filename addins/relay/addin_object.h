// "AddIn.RelayonServer": the relay's add-in object, with a frame of its own. Its one names table
// holds the Russian names of the three properties and then of the three methods, followed by the
// English names in the same order; names are found blind to case in either language, and the
// methods are numbered 3 to 5, after the properties.
#pragma once

#include <memory>

#include "addins/relay/web_server.h"
#include "platform/automation/addin.h"

namespace tillon::relayon {

class TAddInObject final : public IInitDone, public ILanguageExtender {
 public:
  ~TAddInObject() override;

  HResult Init(const ObjectPtr& connection) override;
  HResult Done() override;
  HResult GetInfo(VariantArray& info) override;

  HResult RegisterExtensionAs(QString& name) override;
  HResult GetNProps(int& count) override;
  HResult FindProp(QStringView name, int& index) override;
  HResult GetPropName(int index, int alias, QString& name) override;
  HResult GetPropVal(int index, Variant& value) override;
  HResult SetPropVal(int index, const Variant& value) override;
  HResult IsPropReadable(int index, int& flag) override;
  HResult IsPropWritable(int index, int& flag) override;
  HResult GetNMethods(int& count) override;
  HResult FindMethod(QStringView name, int& index) override;
  HResult GetMethodName(int index, int alias, QString& name) override;
  HResult GetNParams(int index, int& count) override;
  HResult GetParamDefValue(int index, int param, Variant& value) override;
  HResult HasRetVal(int index, int& flag) override;
  HResult CallAsProc(int index, Args params) override;
  HResult CallAsFunc(int index, Variant& result, Args params) override;
  HResult SetLocale(QStringView) override { return hr::kOk; }
  QString LastErrorDescription() override { return {}; }

 private:
  std::shared_ptr<IAsyncEvent> events_;
  std::mutex events_mutex_;  // the events interface is read by the connection threads
  std::unique_ptr<RelayonServer> server_;
};

}  // namespace tillon::relayon
