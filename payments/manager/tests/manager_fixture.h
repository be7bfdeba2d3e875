// A manager object in the test's process, its ini files in the test's folder and the probe
// modules of the build as its pay types.
#pragma once

#include <memory>

#include "payments/manager/trovin.h"
#include "platform/testing/testing.h"

namespace tillon::tendora {

class ManagerTest : public testing::Test {
 protected:
  struct PayTypeEntry {
    int id;
    QString name;
    QString dll;
    QString active = u"1"_s;
  };

  static QString Probe(const QString& name) { return BuildPath(u"lib/PaymentProbe"_s + name + u".so"); }

  // Writes "Tendora.ini" and "Tendora_ActivePay.ini" for the pay types.
  void WritePayTypes(const std::vector<PayTypeEntry>& entries) const;
  // Writes the section "LOG" of "Tendora_Settings.ini".
  void WriteLog(const QString& lines) const;

  // Init over the test's folder, returning its value.
  int32_t Init();
  Variant Call(QStringView name, std::vector<Variant> args = {});
  Variant Get(QStringView name) { return Call(name); }
  void Set(QStringView name, Variant value);
  int32_t LastError() { return Get(u"LastError").ToInt(); }
  QString LastErrorMsg() { return Get(u"LastErrorMsg").ToText(); }
  QStringList LogLines() const;

  const QString log_ = TestPath(u"tendora.log"_s);
  std::shared_ptr<Trovin> manager_ = std::make_shared<Trovin>();
};

}  // namespace tillon::tendora
