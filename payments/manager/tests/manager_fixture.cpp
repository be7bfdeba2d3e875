/*
 * Writes the ini files that a manager under test reads, drives the manager by member name and
 * reads back its log. The ini files have to be written before Init, which reads them from the
 * test's folder. Call and Set look a name up before they invoke it, and throw if there is no such
 * member. LogLines returns the log without time stamps, so tests can compare whole lines.
 */
#include "payments/manager/tests/manager_fixture.h"

#include "platform/core/code_page.h"
#include "platform/storage/files.h"

namespace tillon::tendora {

void ManagerTest::WritePayTypes(const std::vector<PayTypeEntry>& entries) const {
  QString pay_types, active;
  for (const PayTypeEntry& entry : entries) {
    pay_types += u"[%1]\r\nname=%2\r\nDll=%3\r\n"_s.arg(entry.id).arg(entry.name, entry.dll);
    active += u"[%1]\r\nactive=%2\r\n"_s.arg(entry.id).arg(entry.active);
  }
  ReplaceFile(TestPath(u"Tendora.ini"_s), ToAnsi(pay_types));
  ReplaceFile(TestPath(u"Tendora_ActivePay.ini"_s), ToAnsi(active));
}

void ManagerTest::WriteLog(const QString& lines) const {
  ReplaceFile(TestPath(u"Tendora_Settings.ini"_s), ToAnsi(u"[LOG]\r\n"_s + lines));
}

int32_t ManagerTest::Init() { return Call(u"Init", {TestPath()}).ToInt(); }

Variant ManagerTest::Call(QStringView name, std::vector<Variant> args) {
  const std::optional<DispId> id = manager_->FindMember(name);
  if (!id) throw Error(u"No member "_s + name);
  return manager_->Invoke(*id, InvokeKind::kCall, args).ValueOrRaise();
}

void ManagerTest::Set(QStringView name, Variant value) {
  const std::optional<DispId> id = manager_->FindMember(name);
  if (!id) throw Error(u"No member "_s + name);
  std::vector<Variant> args{std::move(value)};
  manager_->Invoke(*id, InvokeKind::kPut, args).ValueOrRaise();
}

QStringList ManagerTest::LogLines() const {
  QStringList lines = FromAnsi(TryReadFile(log_).value_or(QByteArray())).split(u"\r\n"_s);
  // A missing or empty log splits into one empty text, and a final line break leaves one after the
  // last line; either is removed here.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // A stamp such as "2024.03.15 23:59:00.000 " has 24 characters, its trailing blank included.
  for (QString& line : lines) line = line.mid(24);  // less the time stamp
  return lines;
}

}  // namespace tillon::tendora
