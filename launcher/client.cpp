#include "launcher/client.h"

#include <QScopeGuard>
#include <array>

#include "launcher/paths.h"
#include "launcher/settings.h"
#include "launcher/stored_passwords.h"
#include "launcher/workstation.h"
#include "platform/core/text.h"
#include "platform/io/process.h"
#include "platform/io/prompts.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"

namespace tillon::posgate {

namespace {

constexpr char16_t kErrorCaption[] = u"Posgate: Ошибка";
constexpr int kRegistryText = 100;

constexpr std::array<const char16_t*, 4> kApplicationKeys = {
    u"V8.Application\\CLSID", u"V81.Application\\CLSID", u"V82.Application\\CLSID",
    u"V83.Application\\CLSID"};

std::optional<QString> DefaultValue(RegistryRoot root, const QString& path) {
  const auto key = ReadRegistry(root, path);
  if (!key) return std::nullopt;
  const auto value = key->Text(u"");
  if (!value) return std::nullopt;
  return value->left(kRegistryText);
}

QString Quoted(const QString& text) { return u'"' + text + u'"'; }
// Inside the quoted /C argument a quotation mark is written twice.
QString DoublyQuoted(const QString& text) { return u"\"\"" + text + u"\"\""; }

}  // namespace

QString GetOneCExeFileNameByVersion(int version, const CLauncherSettings& settings) {
  const Logger logger = GetLauncherLogger(u"StarterProperties"_s);
  if (version >= 0 && version < static_cast<int>(kApplicationKeys.size())) {
    QString reading = QString::fromUtf16(kApplicationKeys[version]);
    LogDebug(logger, u"Чтение из реестра CLSID: {}", {reading});
    try {
      const auto id = DefaultValue(RegistryRoot::kClasses, reading);
      if (id) {
        LogDebug(logger, u"Чтение из реестра пути к 1С по CLSID: {}", {*id});
        reading = (GetBitness() == 32 ? u"SOFTWARE\\Classes\\CLSID\\"_s
                                      : u"Software\\Wow6432Node\\Classes\\CLSID\\"_s) +
                  *id + u"\\LocalServer32";
        LogDebug(logger, u"Чтение из реестра пути: {}", {reading});
        if (const auto path = DefaultValue(RegistryRoot::kLocalMachine, reading)) {
          LogDebug(logger, u"GetOneCExeFileNameByVersion return");
          return *path;
        }
      }
    } catch (const std::exception&) {
      // A damaged registry reads as a missing key.
    }
    LogDebug(logger, u"Ошибка чтения из реестра. {}", {reading});
    ui::ShowError(kErrorCaption, u"Ошибка чтения из реестра.");
    return {};
  }
  if (!settings.exefile1c.isEmpty() && FileExists(settings.exefile1c)) {
    LogDebug(logger, u"Использование указанного файла 1С. {}", {settings.exefile1c});
    LogDebug(logger, u"GetOneCExeFileNameByVersion return");
    return settings.exefile1c;
  }
  LogError(logger, u"Неизвестная версия 1с.");
  ui::ShowError(kErrorCaption, u"Неизвестная версия 1с.");
  return {};
}

QString GetClientExecutable(const CLauncherSettings& settings) {
  return GetOneCExeFileNameByVersion(settings.onecver, settings);
}

int GetBitness() { return 32; }

namespace {

struct ClientValues {
  QString folder, user, password, cashier, cashier_password;
};

QString ClientLine(const CLauncherSettings& settings, const QString& extra, const ClientValues& values) {
  QString launch = u"STARTER+"_s;
  if (settings.debug) launch += u"+DEBUG";
  if (settings.oldtrovin) launch += u"+OLDTROVIN";
  if (settings.iepictures) launch += u"+IEPICTURES";
  if (settings.nofullscreen) launch += u"+NOFULLSCREEN";
  if (settings.nemixselfcheckout) launch += u"+SSCO=1";
  if (settings.exit) launch += u"+EXIT";
  launch += u"+USR=" + DoublyQuoted(values.cashier) + u"+PWD=" + DoublyQuoted(values.cashier_password);
  launch += u"+POSNUMBER=" + DoublyQuoted(QString::number(settings.pos));
  if (!settings.freeparam2.isEmpty()) launch += u"+" + settings.freeparam2;
  if (!extra.isEmpty()) launch += u"+" + extra;
  return u"ENTERPRISE " + settings.freeparam1 + u" /F " + Quoted(values.folder) + u" /N " +
         Quoted(values.user) + u" /P " + Quoted(values.password) + u" /C " + Quoted(launch);
}

}  // namespace

QString BuildClientCommandLine(CLauncherSettings& settings, const QString& extra, bool masked) {
  settings.Load();
  const auto secret = [&](const QString& password) { return masked ? u"***"_s : password; };
  return ClientLine(
      settings, extra,
      {settings.bdfolder, settings.bduser, secret(settings.bdpass), settings.cuser, secret(settings.cpass)});
}

QStringList BuildClientArguments(CLauncherSettings& settings, const QString& extra) {
  settings.Load();
  const QString line = ClientLine(
      settings, extra, {kValueMark(0), kValueMark(1), kValueMark(2), kValueMark(3), kValueMark(4)});
  return SplitWithValues(
      line, {settings.bdfolder, settings.bduser, settings.bdpass, settings.cuser, settings.cpass});
}

QStringList SplitWithValues(const QString& line, const QStringList& values) {
  QStringList words = SplitCommandLine(line);
  for (QString& word : words) {
    QString filled;
    for (QChar c : word) {
      const int index = c.unicode() - 0xE000;
      filled += index >= 0 && index < values.size() ? values[index] : QString(c);
    }
    word = filled;
  }
  return words;
}

COneCProcess::COneCProcess(Workstation& workstation, QString executable, QStringList arguments,
                           QString run_login, QString run_password, bool run_as_user)
    : workstation_(workstation),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      run_login_(std::move(run_login)),
      run_password_(std::move(run_password)),
      run_as_user_(run_as_user),
      logger_(GetLauncherLogger(u"AppUtils"_s)) {}

COneCProcess::COneCProcess(Workstation& workstation, QString executable, QStringList arguments,
                           const CLauncherPaths& paths)
    : COneCProcess(workstation, std::move(executable), std::move(arguments), paths.run_login,
                   paths.run_as_user ? OpenPassword(paths.run_password) : QString(), paths.run_as_user) {}

COneCProcess::~COneCProcess() = default;

std::unique_ptr<StartedProgram> COneCProcess::Start(Failure failure) {
  // The run-as password serves the start alone; it does not stay in memory while the client runs.
  const auto forget_password = qScopeGuard([&] {
    run_password_.fill(u'\0');
    run_password_.clear();
  });
  if (executable_.isEmpty()) return nullptr;
  try {
    auto program = run_as_user_ ? workstation_.StartAsUser(run_login_, run_password_, executable_, arguments_)
                                : workstation_.Start(executable_, arguments_);
    process_id_ = program->Id();
    return program;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    if (failure == Failure::kShown) ui::ShowError(kErrorCaption, ErrorText(error));
    return nullptr;
  }
}

bool COneCProcess::RestoreWindow() { return process_id_ != 0 && workstation_.RestoreWindow(process_id_); }

}  // namespace tillon::posgate
