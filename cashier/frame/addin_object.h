// The cashier component as 1C attaches it: Init identifies the configuration and prepares what the
// methods need, the registered methods run through the rows of the method table, and Done releases
// it all. The platform calls on the one thread that created the object.
#pragma once

#include "platform/automation/addin_frame.h"

namespace tillon::tallix {

class AddInObject final : public AddInFrame, public Dispatch {
 public:
  AddInObject();
  ~AddInObject() override;

  // S_OK when ready; E_FAIL for a configuration that is not one of ours, has no data-access module or
  // has another version. What a later step raises fails Init too, with its description.
  HResult Init(const ObjectPtr& connection) override;
  HResult Done() override;

  std::optional<DispId> FindMember(QStringView name) override;
  const TypeInfo* GetTypeInfo() override;

  // The folder of a file information base; empty for any other.
  QString DatabasePath();
  // The number that the launch parameter gives `name` as name="7": -1 when the name is missing, 0
  // when the value is not quoted.
  int LaunchParamInt(QStringView name);

 protected:
  const AddInClass& Class() override;
  Dispatch& Target() override { return *this; }
  std::optional<Variant> ParamDefault(const MemberInfo& method, int param) override;

 private:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override;
  void Reset();
  void Release();
  int ConfigIndex();
  bool CheckConfigVersion(const QString& version);
  void Prepare();

  Variant connection_;
  std::shared_ptr<IErrorLog> error_log_;
  std::shared_ptr<IAsyncEvent> event_sink_;
  std::shared_ptr<IPropertyProfile> profile_;
  std::shared_ptr<IStatusLine> status_line_;
  QString database_path_;
  bool attached_ = false;  // this object holds the component's state, from Init to Done
};

}  // namespace tillon::tallix
