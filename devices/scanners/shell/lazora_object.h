// "AddIn.Lazora45": the first scanner driver's object, with the members of its ten interfaces in
// their order and its events IScanerEvents. It logs into the current device's log file.
#pragma once

#include "devices/scanners/shell/scanner_object.h"

namespace tillon::scanners {

class TLazora final : public ScannerObject<TLazora> {
 public:
  // Takes mOLE into the process's mode, which creates the core.
  TLazora();
  ~TLazora() override;

  static const MemberTable<TLazora>& Members();
  static AddInPolicy Policy();

  // The process-wide texts and values that only the object keeps.
  QString ApplicationTitle() const;
  void SetApplicationTitle(const QString& title);
  int32_t ApplicationHandle = 0;

  // The hook library beside the module: loaded and its hook set, or removed.
  bool ToBlockHook() const;
  void SetToBlockHook(bool on);
  void AboutBox();

 protected:
  const ScannerFlavour& Flavour() const override;
  void LogMethodName(const QString& name) override;
  void LogMethodValue(const QString& name, const QVariant& value) override;
  void OnInit(const ObjectPtr& connection) override;
  void LogTrace(const QString& text) override;
  void LogError(const QString& text) override;

 private:
  template <class Action>
  void Logging(Action action);
};

}  // namespace tillon::scanners
