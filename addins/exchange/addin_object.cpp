#include "addins/exchange/addin_object.h"

#include <algorithm>

#include "addins/exchange/logger.h"
#include "addins/exchange/waiting_file.h"
#include "platform/core/error.h"
#include "platform/core/format.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"

namespace tillon::swapora {
namespace {

using Self = TAddInObject;

enum Id : DispId {
  kVersion = 1,
  kUserName,
  kPassword,
  kHost,
  kPort,
  kPassive,
  kSMTPHost,
  kPOP3Host,
  kPOP3UserName,
  kPOP3Password,
  kSMTPPort,
  kPOP3Port,
  kSMTPAuth,
  kEMailName,
  kSMTPUserName,
  kSMTPPassword,
  kLogFile,
  kUseSSL,
  kPutFile = 100,
  kPutFileConfirm,
  kPutFileCancel,
  kShowInStatusLine,
  kGetFile,
  kGetFileConfirm,
  kGetFileCancel,
  kGetTask,
  kTaskExists,
  kCreateFileMonitor,
  kDeleteFileMonitor,
  kFileExists,
  kDeleteFile,
  kGetFileList,
  kSendEMail,
  kGetEMail,
  kGetEMailConfirm,
  kCreateEMailMonitor,
  kDeleteEMailMonitor,
  kEMailTaskExists,
  kShowProperties,
};

// "%s" of a result.
QString ResultText(int value) { return QString::number(value); }

void Log0(const QString& text) { Log(0, text); }

constexpr QStringView kGetTaskResult =
    u"GetTask: Result:=%s TotalSize=%d Size=%d URL=%s FileName%s Indicator=%d GetPutMode=%d";

// 0 when the local path is fit for a transfer, else -50 (empty) or -51 (no folder or no name). The
// folder is what comes up to the last separator, that separator included, so that a bare name has
// none and "/a.txt" has "/".
int CheckLocal(const QString& path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty()) return -50;
  const qsizetype cut = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
  if (cut < 0 || cut + 1 == trimmed.size()) return -51;
  return 0;
}

// 0 when the remote path names a file, else -50 (nothing but slashes) or -52 (no name).
int CheckRemote(const QString& path) {
  if (QString(path).remove(u'/').trimmed().isEmpty()) return -50;
  if (FtpClient::NameOf(path.trimmed()).isEmpty()) return -52;
  return 0;
}

QString SavedLogFile() {
  const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kLocalMachine, kSavedPropertiesKey);
  if (!key) return {};
  return key->Text(u"LogFile").value_or(QString());
}

QString ModuleVersion() {
  const QString version = ModuleFileVersion(ModulePathOf(reinterpret_cast<const void*>(&ModuleVersion)));
  return version.isEmpty() ? u"0.0.0.0"_s : version;
}

}  // namespace

// How long a server may keep a request waiting for its reply or the next bytes of a transfer: the
// setting "ResponseTimeout" in seconds, 60 when it is missing or not positive.
static TransferLimits Limits(const std::optional<RegistryKey>& settings) {
  TransferLimits limits;
  const int seconds = settings ? settings->Integer(u"ResponseTimeout").value_or(0) : 0;
  if (seconds > 0) limits.response = std::chrono::seconds(seconds);
  return limits;
}

FtpServer TAddInObject::Ftp() const {
  return {.host = host.ToText(),
          .port = static_cast<uint16_t>(port.ToInt()),
          .passive = passive.ToBool(),
          .user = user_name.ToText(),
          .password = password.ToText(),
          .limits = Limits(ReadRegistry(RegistryRoot::kLocalMachine, kSettingsKey))};
}

// SMTPAuth and UseSSL are on when they equal the number 1, and for a boolean true, which is -1 as
// a number: 1C writes a flag as a boolean.
bool IsOne(const Variant& value) { return value.IsBool() ? value.ToBool() : value.ToDouble() == 1.0; }

MailServer TAddInObject::Mail(bool receiving) const {
  const std::optional<RegistryKey> settings = ReadRegistry(RegistryRoot::kLocalMachine, kSettingsKey);
  MailServer server{.mailbox = email_name.ToText(),
                    .ca_file = settings ? settings->Text(u"CAFile").value_or(QString()) : QString(),
                    .limits = Limits(settings)};
  // A mail server is given longer to take a connection than an FTP server: 180 s for POP3 and
  // 240 s for SMTP, which may greet only after its checks of the caller.
  server.limits.connect = receiving ? kPop3ConnectTimeout : kSmtpConnectTimeout;
  if (receiving) {
    server.host = pop3_host.ToText();
    server.user = pop3_user_name.ToText();
    server.password = pop3_password.ToText();
    server.port = pop3_port.ToInt();
    server.ssl = IsOne(use_ssl);
    return server;
  }
  server.host = smtp_host.ToText();
  server.port = smtp_port.ToInt();
  if (IsOne(smtp_auth)) {
    server.user = smtp_user_name.ToText();
    server.password = smtp_password.ToText();
    server.ssl = IsOne(use_ssl);
  }
  return server;
}

MailCollector& TAddInObject::MailTasks() {
  if (!mail_) throw Error(u"The exchange manager has not been initialised"_s);
  return *mail_;
}

FtpCollector& TAddInObject::FtpTasks() {
  if (!ftp_) throw Error(u"The exchange manager has not been initialised"_s);
  return *ftp_;
}

void TAddInObject::RaiseEvent(const QString& source, const QString& message, const QString& data) {
  Log0(Format(u"Event=%s Source=%s Data=%s", source, message, data));
  std::shared_ptr<IAsyncEvent> events;
  {
    const std::lock_guard lock(events_mutex_);
    events = events_;
  }
  // The transfer threads raise events at the same time; the host takes them one at a time.
  const std::lock_guard lock(raise_mutex_);
  if (events) events->ExternalEvent(source, message, data);
}

QString TAddInObject::GetSavedProperty(QStringView name) {
  if (name != u"LogFile") throw Error(u"Property not found"_s);
  return saved_log_file_;
}

void TAddInObject::SetSavedProperty(QStringView name, const QString& value) {
  if (name != u"LogFile") throw Error(u"Property not found"_s);
  if (value == saved_log_file_) return;
  const QString held = saved_log_file_;
  saved_log_file_ = value;
  if (!saved_loaded_) return;
  try {
    UpdateRegistry(RegistryRoot::kLocalMachine, kSavedPropertiesKey,
                   [&](RegistryKey& key) { key.SetText(u"LogFile", value); });
  } catch (const std::exception&) {
    // The stored value is held again, and the caller hears why the new one was not stored.
    try {
      saved_log_file_ = SavedLogFile();
    } catch (const std::exception&) {
      saved_log_file_ = held;
    }
    throw;
  }
}

void TAddInObject::ApplySavedProperties() { SetLogFile(saved_log_file_); }

void TAddInObject::OnInit(const ObjectPtr& connection) {
  {
    const std::lock_guard lock(events_mutex_);
    events_ = Query<IAsyncEvent>(connection);
  }
  status_line_ = Query<IStatusLine>(connection);
  ftp_ = std::make_unique<FtpCollector>([this](const QString& source, const QString& message,
                                               const QString& data) { RaiseEvent(source, message, data); });
  mail_ = std::make_unique<MailCollector>([this](const QString& source, const QString& message,
                                                 const QString& data) { RaiseEvent(source, message, data); });
  saved_log_file_ = SavedLogFile();
  saved_loaded_ = true;
  StartLogger();
  SetLogFile(saved_log_file_);
  const QString rule(56, u'-');
  WriteRaw(u"\r\n\r\n"_s + rule + u"\r\nВерсия: " + ModuleVersion() + u"\r\n" + rule);
  Log0(u"Starting..."_s);
}

void TAddInObject::OnDone() {
  StopLogger();
  ftp_.reset();
  mail_.reset();
  const std::lock_guard lock(events_mutex_);
  events_.reset();
  status_line_.reset();
}

std::optional<Variant> TAddInObject::ParamDefault(const MemberInfo& method, int param) {
  switch (method.id) {
    case kPutFile: return param == 3 ? std::optional<Variant>(0) : std::nullopt;
    case kGetFile: return param == 3 || param == 4 ? std::optional<Variant>(0) : std::nullopt;
    case kSendEMail: return param == 3 ? std::optional<Variant>(0) : std::nullopt;
    case kGetEMail: return param == 2 ? std::optional<Variant>(0) : std::nullopt;
    default: return std::nullopt;
  }
}

// The members' work, by the names 1C knows them.
struct Methods {
  static int PutFile(Self& self, const QString& file, const QString& remote, int mode, int step) {
    Log0(Format(u"PutFile: TypeOfFTP=%s  FileName=%s FTPFileName=%s", QString::number(mode), file, remote));
    int result = CheckLocal(file);
    if (result == 0) result = CheckRemote(remote);
    if (result != 0) {
      Log0(Format(u"PutFile: Result=%s", ResultText(result)));
      return mode == 0 ? 0 : result;
    }
    result = mode == 0 ? self.FtpTasks().StartUpload(self.Ftp(), file.trimmed(), step, remote.trimmed())
                       : self.FtpTasks().RunUpload(self.Ftp(), file.trimmed(), mode == 1, remote.trimmed());
    Log0(Format(u"PutFile: Result=%s", ResultText(result)));
    return result;
  }

  static int PutFileConfirm(Self& self, const QString& remote) {
    Log0(Format(u"PutFileConfirm: %s", remote));
    if (const int check = CheckRemote(remote)) {
      Log0(u"PutFileConfirm: Result= not check file"_s);
      return check;
    }
    const int result = self.FtpTasks().Publish(self.Ftp(), remote.trimmed()) ? 0 : 1;
    Log0(Format(u"PutFileConfirm: Result=%s", ResultText(result)));
    return result;
  }

  static int PutFileCancel(Self& self, int id) {
    Log0(Format(u"PutFileCancel: id = %d", id));
    const int result = self.FtpTasks().StopTask(id);
    Log0(Format(u"PutFileCancel: Result = %s", ResultText(result)));
    return result;
  }

  static void ShowInStatusLine(Self& self, const QString& text) {
    if (self.status_line_) self.status_line_->SetStatusLine(text);
  }

  static int GetFile(Self& self, const QString& remote, const QString& file, int mode, int step, int last) {
    Log0(Format(u"GetFile: Type=%s  FileName=%s FTPFileName=%s", QString::number(mode), file, remote));
    int result = CheckLocal(file);
    if (result == 0) result = CheckRemote(remote);
    if (result != 0) {
      Log0(u"GetFile: Result= not check file"_s);
      return mode == 0 ? 0 : result;
    }
    result = mode == 0
                 ? self.FtpTasks().StartDownload(self.Ftp(), remote.trimmed(), last, step, file.trimmed())
                 : self.FtpTasks().RunDownload(self.Ftp(), remote.trimmed(), last, mode == 1, file.trimmed());
    Log0(Format(u"GetFile: Result=%s", ResultText(result)));
    return result;
  }

  static int GetFileConfirm(Self& self, const QString& remote) {
    Log0(Format(u"DeleteFile:%s", remote));
    const int result = self.FtpTasks().DeleteVersions(self.Ftp(), remote.trimmed(), false);
    Log0(Format(u"DeleteFile: Result=%s", ResultText(result)));
    return result;
  }

  static int GetFileCancel(Self& self, int id) {
    Log0(Format(u"GetFileCancel:%d", id));
    const int result = self.FtpTasks().StopDownload(id);
    Log0(Format(u"GetFileCancel: Result:=%s", ResultText(result)));
    return result;
  }

  // From, then the six answers: TotalSize, Size, URL, FileName, Indicator, GetPutMode.
  static int GetTask(Self& self, int from, Variant& total, Variant& size, Variant& url, Variant& file,
                     Variant& indicator, Variant& mode) {
    Log0(Format(u"GetTask:%s", QString::number(from)));
    const std::optional<TaskInfo> task = self.FtpTasks().FindTask(from < 2 ? 1 : from);
    if (!task) {
      Log0(Format(kGetTaskResult, ResultText(0), 0, 0, u"", u"", 0, 0));
      return 0;
    }
    total = Variant(task->total);
    size = Variant(task->done);
    url = Variant(task->remote_path);
    file = Variant(task->local_path);
    indicator = Variant(task->percent);
    mode = Variant(static_cast<int>(task->kind));
    Log0(Format(kGetTaskResult, ResultText(task->id), task->total, task->done, task->remote_path,
                task->local_path, task->percent, static_cast<int>(task->kind)));
    return task->id;
  }

  static int TaskExists(Self& self, const Variant& param) {
    Log0(u"TaskExists "_s);
    if (param.IsEmpty()) return 0;
    int id = 0;
    try {
      id = param.ToInt();
    } catch (const std::exception& error) {
      Log0(Format(u"TaskExists: id=%d Exception= %s", id, QString::fromUtf8(error.what())));
      return 0;
    }
    const int result = self.FtpTasks().TaskExists(id) ? 1 : 0;
    Log0(Format(u"TaskExists: id=%d Result:=%s", id, ResultText(result)));
    return result;
  }

  static int CreateFileMonitor(Self& self, const QString& remote, int seconds) {
    Log0(Format(u"CreateFileMonitor: %s  %s", remote, QString::number(seconds)));
    if (const int check = CheckRemote(remote)) {
      Log0(Format(u"CreateFileMonitor: not check %s ", remote));
      return check;
    }
    const int result = self.FtpTasks().StartMonitor(self.Ftp(), remote.trimmed(), seconds);
    Log0(Format(u"CreateFileMonitor: Result:=%s", ResultText(result)));
    return result;
  }

  static int DeleteFileMonitor(Self& self, Variant& param) {
    const int id = param.ToInt();
    Log0(Format(u"DeleteFileMonitor: id:=%d", id));
    const int result = self.FtpTasks().StopTask(id);
    if (result == 0 || result == 1) param = Variant(0);
    Log0(Format(u"DeleteFileMonitor: Result:=%s", ResultText(result)));
    return result;
  }

  static int FileExists(Self& self, const QString& remote) {
    Log0(Format(u"FileExists: %s", remote));
    const int result = self.FtpTasks().VersionsExist(self.Ftp(), remote.trimmed());
    Log0(Format(u"FileExists: Result:=%s", ResultText(result)));
    return result;
  }

  static int DeleteFile(Self& self, const QString& remote) {
    Log0(Format(u"DeleteFile: %s", remote));
    const int result = self.FtpTasks().DeleteVersions(self.Ftp(), remote.trimmed(), true);
    Log0(Format(u"DeleteFile: Result=%s", ResultText(result)));
    return result;
  }

  static QString GetFileList(Self& self, const QString& remote) {
    Log0(Format(u"GetFileList: %s", remote));
    const QString result = self.FtpTasks().ListNames(self.Ftp(), remote.trimmed());
    Log0(Format(u"GetFileList: Result=%s", result));
    return result;
  }

  static int SendEMail(Self& self, const QString& file, const QString& address, int mode, int step) {
    Log0(Format(u"SendEMail: Address=%s File=%s", address.trimmed(), file.trimmed()));
    int result = -1;
    if (!MailFileName(file.trimmed()).isEmpty()) {
      result =
          mode == 0
              ? self.MailTasks().StartSend(self.Mail(false), file.trimmed(), step & 0xFF, address.trimmed())
              : self.MailTasks().RunSend(self.Mail(false), file.trimmed(), mode == 1, address.trimmed());
    }
    Log0(Format(u"SendEMail: Result=%s", ResultText(result)));
    return result;
  }

  static int GetEMail(Self& self, const QString& file, int mode, int step) {
    Log0(Format(u"GetEMail: File=%s", file));
    int result = -1;
    if (!MailFileName(file.trimmed()).isEmpty()) {
      result = mode == 0 ? self.MailTasks().StartReceive(self.Mail(true), file.trimmed(), step & 0xFF)
                         : self.MailTasks().RunReceive(self.Mail(true), file.trimmed(), mode == 1);
    }
    Log0(Format(u"GetEMail: Result=%s", ResultText(result)));
    return result;
  }

  // The waiting file goes to the end of the file, on a line of its own, and is deleted; all of that
  // or nothing, a crash included, so that a confirmation repeated after a failure never puts the
  // same mails into the file twice.
  static int GetEMailConfirm(Self&, const QString& file) {
    Log0(Format(u"GetEMailConfirm: File=%s", file));
    int result = 1;
    try {
      ConfirmWaitingFile(file.trimmed());
      result = 0;
    } catch (const std::exception& error) {
      Log0(Format(u"GetEMailConfirm: Exception=%s", QString::fromUtf8(error.what())));
    }
    Log0(Format(u"GetEMailConfirm: Result=%s", ResultText(result)));
    return result;
  }

  static int CreateEMailMonitor(Self& self, const QString& file, int seconds) {
    Log0(Format(u"CreateEMailMonitor:  SleepTime=%s File%s   ", QString::number(seconds), file));
    int result = 0;
    if (!MailFileName(file.trimmed()).isEmpty()) {
      result = self.MailTasks().StartMonitor(self.Mail(true), file.trimmed(), seconds);
    }
    Log0(Format(u"CreateEMailMonitor: Result=%s", ResultText(result)));
    return result;
  }

  static int DeleteEMailMonitor(Self& self, Variant& param) {
    const int id = param.ToInt();
    Log0(Format(u"DeleteEMailMonitor: %d", id));
    const int result = self.MailTasks().StopTask(id);
    if (result == 0 || result == 1) param = Variant(0);
    Log0(Format(u"DeleteEMailMonitor: Result:=%s", ResultText(result)));
    return result;
  }

  static int EMailTaskExists(Self& self, const Variant& param) {
    if (param.IsEmpty()) return 0;
    int id = 0;
    try {
      id = param.ToInt();
    } catch (const std::exception& error) {
      Log0(Format(u"EMailTaskExists: Exception:=%s", QString::fromUtf8(error.what())));
      return 0;
    }
    Log0(Format(u"EMailTaskExists: id:=%d", id));
    const int result = self.MailTasks().TaskExists(id) ? 1 : 0;
    Log0(Format(u"EMailTaskExists: Result:=%s", ResultText(result)));
    return result;
  }
};

const MemberTable<TAddInObject>& TAddInObject::Members() {
  using Row = Member<TAddInObject>;
  using M = Methods;
  static const MemberTable<TAddInObject> table{
      Row::ReadOnly(kVersion, u"Версия", u"Version", [](Self&) { return u"1.0"_s; }),
      Row::Property(kUserName, u"UserName", u"ИмяПользователя", &Self::user_name),
      Row::Property(kPassword, u"Password", u"Пароль", &Self::password).WriteOnly().Secret(),
      Row::Property(kHost, u"Host", u"Хост", &Self::host),
      Row::Property(kPort, u"Port", u"Порт", &Self::port),
      Row::Property(kPassive, u"Passive", u"ПассивныйРежим", &Self::passive),
      Row::Property(kSMTPHost, u"SMTPHost", u"СерверИсходящейПочты", &Self::smtp_host),
      Row::Property(kPOP3Host, u"POP3Host", u"СерверВходящейПочты", &Self::pop3_host),
      Row::Property(kPOP3UserName, u"POP3UserName", u"ПочтовыйПользователь", &Self::pop3_user_name),
      Row::Property(kPOP3Password, u"POP3Password", u"ПочтовыйПароль", &Self::pop3_password)
          .WriteOnly()
          .Secret(),
      Row::Property(kSMTPPort, u"SMTPPort", u"SMTPПорт", &Self::smtp_port),
      Row::Property(kPOP3Port, u"POP3Port", u"POP3Порт", &Self::pop3_port),
      Row::Property(kSMTPAuth, u"SMTPAuth", u"SMTPАвторизация", &Self::smtp_auth),
      Row::Property(kEMailName, u"EMailName", u"НазваниеЯщика", &Self::email_name),
      Row::Property(kSMTPUserName, u"SMTPUserName", u"SMTPПочтовыйПользователь", &Self::smtp_user_name),
      Row::Property(kSMTPPassword, u"SMTPPassword", u"SMTPПочтовыйПароль", &Self::smtp_password)
          .WriteOnly()
          .Secret(),
      Row::Property(kLogFile, u"LogFile", u"ИмяФайлаПротокола", &Self::log_file),
      Row::Property(kUseSSL, u"UseSSL", u"ИспользоватьSSL", &Self::use_ssl),

      Row::Method(kPutFile, u"PutFile", u"ОтправитьФайл", &M::PutFile),
      Row::Method(kPutFileConfirm, u"PutFileConfirm", u"ПодтвердитьОтправкуФайла", &M::PutFileConfirm),
      Row::Method(kPutFileCancel, u"PutFileCancel", u"ОтменитьОтправкуФайла", &M::PutFileCancel),
      Row::Method(kShowInStatusLine, u"ShowInStatusLine", u"ПоказатьВСтрокеСтатуса", &M::ShowInStatusLine),
      Row::Method(kGetFile, u"GetFile", u"ПринятьФайл", &M::GetFile),
      Row::Method(kGetFileConfirm, u"GetFileConfirm", u"ПодтвердитьПриемФайла", &M::GetFileConfirm),
      Row::Method(kGetFileCancel, u"GetFileCancel", u"ОтменитьПриемФайла", &M::GetFileCancel),
      Row::Method(kGetTask, u"GetTask", u"ПолучитьЗадание", &M::GetTask),
      Row::Method(kTaskExists, u"TaskExists", u"ЗаданиеСуществует", &M::TaskExists),
      Row::Method(kCreateFileMonitor, u"CreateFileMonitor", u"СоздатьФайловыйМонитор", &M::CreateFileMonitor),
      Row::Method(kDeleteFileMonitor, u"DeleteFileMonitor", u"УдалитьФайловыйМонитор", &M::DeleteFileMonitor),
      Row::Method(kFileExists, u"FileExists", u"ФайлСуществует", &M::FileExists),
      Row::Method(kDeleteFile, u"DeleteFile", u"УдалитьФайл", &M::DeleteFile),
      Row::Method(kGetFileList, u"GetFileList", u"ПолучитьСписокФайлов", &M::GetFileList),
      Row::Method(kSendEMail, u"SendEMail", u"ОтправитьПисьмо", &M::SendEMail),
      Row::Method(kGetEMail, u"GetEMail", u"ПолучитьПисьмо", &M::GetEMail),
      Row::Method(kGetEMailConfirm, u"GetEMailConfirm", u"ПодтвердитьПолучениеПисьма", &M::GetEMailConfirm),
      Row::Method(kCreateEMailMonitor, u"CreateEMailMonitor", u"СоздатьПочтовыйМонитор",
                  &M::CreateEMailMonitor),
      Row::Method(kDeleteEMailMonitor, u"DeleteEMailMonitor", u"УдалитьПочтовыйМонитор",
                  &M::DeleteEMailMonitor),
      Row::Method(kEMailTaskExists, u"EMailTaskExists", u"ПочтовоеЗаданиеСуществует", &M::EMailTaskExists),
      Row::Method(kShowProperties, u"ShowProperties", u"СтраницаСвойств",
                  [](Self& self) {
                    Log0(u"ShowProperties"_s);
                    ShowPropertyFrame(self);
                  }),
  };
  return table;
}

}  // namespace tillon::swapora
