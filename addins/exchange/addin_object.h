// "AddIn.Swapkeeper": the exchange manager. 1C sets the server properties and starts transfers as
// numbered tasks of the FTP or the mail collector; their outcome comes back as external events from
// the transfer threads. Names are found exactly, in either of a member's two names.
#pragma once

#include <memory>

#include "addins/exchange/dialogs.h"
#include "addins/exchange/ftp_collector.h"
#include "addins/exchange/mail_collector.h"
#include "platform/automation/addin_frame.h"

namespace tillon::swapora {

class TAddInObject : public AddIn<TAddInObject>, public SavedProperties {
 public:
  static AddInPolicy Policy() { return {.extension_name = u"Swapkeeper", .exact_names = true}; }
  static const MemberTable<TAddInObject>& Members();

  // The properties as 1C wrote them.
  Variant user_name = QString();
  Variant password = QString();
  Variant host = QString();
  Variant port = 21;
  Variant passive = false;
  Variant smtp_host = QString();
  Variant pop3_host = QString();
  Variant pop3_user_name = QString();
  Variant pop3_password = QString();
  Variant smtp_port = 25;
  Variant pop3_port = 110;
  Variant smtp_auth = false;
  Variant email_name = QString();
  Variant smtp_user_name = QString();
  Variant smtp_password = QString();
  Variant log_file = QString();
  Variant use_ssl = 0;

  FtpServer Ftp() const;
  // The SMTP settings, or with `receiving` the POP3 ones.
  MailServer Mail(bool receiving) const;
  FtpCollector& FtpTasks();
  MailCollector& MailTasks();
  // Logs the event and hands it to the host's IAsyncEvent, when the host gave one.
  void RaiseEvent(const QString& source, const QString& message, const QString& data);

  // The saved property "LogFile", which the property page edits. Before Init it lives in memory
  // only; a value that the registry refuses gives way to the stored one.
  QString GetSavedProperty(QStringView name) override;
  void SetSavedProperty(QStringView name, const QString& value) override;
  // Gives the logger the saved log file.
  void ApplySavedProperties() override;

 protected:
  void OnInit(const ObjectPtr& connection) override;
  void OnDone() override;
  std::optional<Variant> ParamDefault(const MemberInfo& method, int param) override;

 private:
  std::mutex events_mutex_;
  std::mutex raise_mutex_;
  std::shared_ptr<IAsyncEvent> events_;
  std::shared_ptr<IStatusLine> status_line_;
  std::unique_ptr<FtpCollector> ftp_;
  std::unique_ptr<MailCollector> mail_;
  QString saved_log_file_;
  bool saved_loaded_ = false;

  friend struct Methods;
};

// Where the saved property "LogFile" lives, under the local machine's root.
inline constexpr QStringView kSavedPropertiesKey = u"\\SOFTWARE\\Корвел-Т\\Swapkeeper\\Save";
// Its settings: "CAFile", a file of certificate authorities trusted for the mail's TLS besides the
// system's.
inline constexpr QStringView kSettingsKey = u"\\SOFTWARE\\Корвел-Т\\Swapkeeper";

}  // namespace tillon::swapora
