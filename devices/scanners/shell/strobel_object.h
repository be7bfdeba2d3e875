// "AddIn.Strobel": the second scanner driver's object, IStrobel with its members in their order and
// its events IStrobelEvents, over its own build of the core. It logs into the process's thread
// logger, which its first object starts and its first Done or end stops.
#pragma once

#include "devices/scanners/shell/scanner_object.h"

namespace tillon::scanners {

inline constexpr QStringView kStrobelName = u"Strobel";

class TStrobel final : public ScannerObject<TStrobel> {
 public:
  // Starts the logger and takes mOLE into the process's mode, which creates the core.
  TStrobel();
  ~TStrobel() override;

  static const MemberTable<TStrobel>& Members();
  static AddInPolicy Policy();

  // The module's file version and, after a space, the tick count of Init in hexadecimal.
  QString Version() const;
  int32_t ApplicationHandle = 0;
  // The process's keyboard hook, which the keyboard-wedge scanner needs.
  bool KeyboardHookEnabled() const;
  void SetKeyboardHookEnabled(bool on);
  void AboutBox();
  // The page in its frame, with PropertyPageEnabled on while it is open; the result code.
  int32_t ShowProperties();

  void PageInit(PageEvents events) override;
  void PageDone() override;
  void PageLog(const QString& text, TCoreLine line) override;

  // 1C reads the Russian names as the type library stores them: the UTF-8 bytes, one a character.
  HResult GetPropName(int index, int alias, QString& name) override;
  HResult GetMethodName(int index, int alias, QString& name) override;

 protected:
  const ScannerFlavour& Flavour() const override;
  void OnInit(const ObjectPtr& connection) override;
  void OnDone() override;
  void ShowPropertyPage() override;
  void LogMethodName(const QString& name) override;
  void LogMethodValue(const QString& name, const QVariant& value) override;
  void LogTrace(const QString& text) override;
  void LogError(const QString& text) override;
  void LogDo1CEvent(const TEventRec& event) override;
  void LogSinkEvent(const TEventRec& event) override;

 private:
  uint32_t temp_id_ = 0;  // the ticks at Init
  std::shared_ptr<IErrorLog> error_log_;
  std::shared_ptr<IPropertyProfile> profile_;
};

}  // namespace tillon::scanners
