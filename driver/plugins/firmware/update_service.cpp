#include "driver/plugins/firmware/update_service.h"

#include <nlohmann/json.hpp>

#include "driver/common/driver_types.h"
#include "driver/plugins/firmware/firmware_server_client.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/io/http.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver {
namespace {

const TLogger& Logger() {
  static const TLogger logger(u"TUpdateService"_s);
  return logger;
}

void CheckWebAddress(const QString& Url) {
  if (!Url.startsWith(u"http://", Qt::CaseInsensitive) && !Url.startsWith(u"https://", Qt::CaseInsensitive))
    throw Error(u"Only http and https addresses are followed: " + Url);
}

std::optional<DateTime> StrToDat(const QString& Text) {
  if (Text.size() != 8) return std::nullopt;
  for (const QChar c : Text)
    if (!c.isDigit()) return std::nullopt;
  return DateTime::TryMake(
      {.year = Text.mid(0, 4).toInt(), .month = Text.mid(4, 2).toInt(), .day = Text.mid(6, 2).toInt()});
}

}  // namespace

QString FirmwareFileName(bool WithKeys) { return WithKeys ? u"upd_app.bin"_s : u"upd_app_for_old_frs.bin"_s; }

void ParseJson(const QString& Text, TUpdateServerRec& Answer) {
  const nlohmann::json json = nlohmann::json::parse(Text.toStdString(), nullptr, false);
  if (!json.is_object()) throw Error(u"Json parse error: the answer is no object"_s);
  const auto field = [&](const char* name) -> const nlohmann::json& {
    if (!json.contains(name)) throw Error(u"Json parse error: no field " + QString::fromLatin1(name));
    return json.at(name);
  };
  const auto text = [&](const char* name) { return QString::fromStdString(field(name).get<std::string>()); };
  Answer = {};
  try {
    Answer.UpdateAvailable = field("update_available").get<bool>();
    if (!Answer.UpdateAvailable) return;
    Answer.Description = text("description");
    Answer.DownloadUrl = text("url");
    Answer.DownloadUrlOld = text("url_old_frs");
    Answer.Version = field("version").get<int64_t>();
    Answer.Critical = field("critical").get<bool>();
  } catch (const nlohmann::json::exception& error) {
    throw Error(u"Json parse error: " + QString::fromUtf8(error.what()));
  }
}

void USCheckForUpdate(const QString& Url, TUpdateServerRec& Answer, const DateTime& FirmwareDate) {
  CheckWebAddress(Url);
  HttpRequest request;
  request.method = "POST";
  request.url = Url;
  request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  request.body = "{\"build_date\": \"" + FirmwareDate.Format(u"dd.mm.yyyy").toUtf8() + "\"}";
  request.connect_timeout = 20s;
  request.total_timeout = 60s;
  const HttpResponse response = SendHttp(request);
  if (response.status != 200)
    throw Error(Format(u"Invalid server response code: %d %s", response.status, response.reason));
  const QString text = QString::fromUtf8(response.body);
  ParseJson(text, Answer);
  Logger().Debug(u"Server Response: \r\n" + text);
}

void HttpDownloadFile(const QString& Url, const QString& FileName) {
  Logger().Debug(u"HTTP download file:" + Url + u", to: " + FileName);
  CheckWebAddress(Url);
  HttpRequest request;
  request.url = Url;
  request.follow_redirects = true;
  request.connect_timeout = 20s;
  request.total_timeout = 600s;
  const HttpResponse response = SendHttp(request);
  // Only a whole answer of status 200 becomes the file, and under its name only once it is written.
  if (response.status != 200)
    throw Error(Format(u"Invalid server response code: %d %s", response.status, response.reason));
  if (const auto length = response.Header("Content-Length");
      length && length->trimmed().toLongLong() != response.body.size())
    throw Error(u"The download of " + Url + u" is incomplete");
  ReplaceFile(FileName, response.body);
}

bool CorrectFolderName(const QString& Name) { return StrToDat(Name).has_value(); }

void GetCurrentFirmwarePath(const QString& Folder, DateTime& Date, QString& SubFolder) {
  std::optional<HeldFolder> dir;
  try {
    dir = HeldFolder::TryOpen(Folder);
  } catch (const SystemError&) {
    dir.reset();
  }
  if (!dir) throw Error(u"Cannot find directory for firmware update " + Folder);
  QStringList names;
  for (const HeldFolder::Entry& entry : dir->List())
    if (entry.kind == HeldFolder::Entry::kFolder && CorrectFolderName(entry.name)) names.append(entry.name);
  if (names.isEmpty()) throw Error(u"Cannot find folders with firmware in " + Folder);
  names.sort();
  Date = *StrToDat(names.last());
  SubFolder = JoinPath(Folder, names.last());
}

void LocalFolderCheckForUpdate(const QString& Folder, bool WithKeys, TLocalFolderUpdateRec& Answer,
                               const DateTime& FirmwareDate) {
  Logger().Debug(u"Check for local folder update: fwversion: " + FirmwareDate.DateText());
  Answer = {};
  DateTime date;
  QString folder;
  GetCurrentFirmwarePath(Folder, date, folder);
  Answer.Version = date;
  if (!(FirmwareDate < date)) {
    throw Error(u"Local folder update: No update needed: Last found ver: " + date.DateText() +
                u". KKT ver: " + FirmwareDate.DateText());
  }
  const QString file = folder + u'/' + FirmwareFileName(WithKeys);
  if (!FileExists(file)) throw Error(u"Local folder update: Cannot find firmware file " + file);
  Answer.FileName = file;
  Answer.UpdateAvailable = true;
  Answer.Critical = FileExists(folder + u"/critical.ini");
  Logger().Debug(u"Update available " + file);
  if (Answer.Critical) Logger().Debug(u"Critical update");
}

TUpdateService::TUpdateService() : DownloadPath(GetUserKorvelPath() + u"/Firmware") {}

TUpdateService::~TUpdateService() { Stop(); }

void TUpdateService::SetKKTFirmwareVersion(const DateTime& Value) {
  if (!(Value == FKKTFirmwareVersion)) SetOffer({});
  FKKTFirmwareVersion = Value;
}

TUpdateOffer TUpdateService::Offer() const {
  const std::lock_guard lock(FOfferLock);
  return FOffer;
}

void TUpdateService::SetOffer(const TUpdateOffer& Offer) {
  const std::lock_guard lock(FOfferLock);
  FOffer = Offer;
}

void TUpdateService::Start() {
  if (FStarted) return;
  FThread.reset();
  FStopFlag = false;
  SetOffer({});
  FStarted = true;
  FThread = TNotifyThread::AsyncAwait([this](TNotifyThread&, std::stop_token) { Run(); },
                                      [this](TNotifyThread&) { FStarted = false; });
}

void TUpdateService::Stop() {
  if (!FThread) return;
  FStopFlag = true;
  FThread->WaitFor();
  FThread.reset();
  FStarted = false;
}

void TUpdateService::Run() {
  while (!FStopFlag) {
    CheckOnce();
    const Milliseconds start = Ticks();
    while (!FStopFlag && Ticks() - start < Milliseconds(int64_t{PollInterval} * 30000)) Sleep(20ms);
  }
}

void TUpdateService::CheckOnce() {
  try {
    switch (UpdateSource) {
      case 0: CheckUpdateServer(); break;
      case 1: CheckVesko(); break;
      case 2: CheckFolder(); break;
      default: break;
    }
  } catch (const std::exception& error) {
    FLogger.Error(ErrorText(error));
  }
}

void TUpdateService::CheckUpdateServer() {
  FLogger.Debug(u"Check for server update: " + ServerURL + u" fwversion " + FKKTFirmwareVersion.DateText());
  TUpdateServerRec answer;
  USCheckForUpdate(ServerURL, answer, FKKTFirmwareVersion);
  const QString folder = DownloadPath + u'/' + QString::number(answer.Version);
  FFirmwareVersion = answer.Version;
  const QString file_name = folder + u'/' + FirmwareFileName(KKTWithKeys);
  if (!answer.UpdateAvailable) {
    SetOffer({});
    return;
  }
  FLogger.Debug(u"Update available");
  FLogger.Debug(u"KKTWithKeys: "_s + (KKTWithKeys ? u"1" : u"0"));
  // A file under the final name was whole when it was renamed there.
  if (FileExists(file_name)) {
    SetOffer({.UpdateAvailable = true, .Critical = answer.Critical, .FileName = file_name});
    throw Error(u"Files already exists"_s);
  }
  MakeFolders(folder);
  HttpDownloadFile(KKTWithKeys ? answer.DownloadUrl : answer.DownloadUrlOld, file_name);
  SetOffer({.UpdateAvailable = FileExists(file_name), .Critical = answer.Critical, .FileName = file_name});
}

void TUpdateService::CheckVesko() {
  FLogger.Debug(u"Check for Vesko update: fwversion: " + Serial + u' ' + FKKTFirmwareVersion.DateText());
  TVeskoClient client;
  client.FilePath = DownloadPath;
  client.Cancelled = [this] { return Cancelled(); };
  DateTime version = FKKTFirmwareVersion;
  QString file_name;
  client.GetFirmware(Serial, KKTWithKeys, version, file_name);
  const bool available = !file_name.isEmpty() && FileExists(file_name);
  if (!available) {
    SetOffer({});
    return;
  }
  SetOffer({.UpdateAvailable = true, .Critical = false, .FileName = file_name});
  FLogger.Debug(u"Update available: " + file_name);
}

void TUpdateService::CheckFolder() {
  TLocalFolderUpdateRec answer;
  try {
    LocalFolderCheckForUpdate(LocalPath, KKTWithKeys, answer, FKKTFirmwareVersion);
  } catch (...) {
    SetOffer({});
    throw;
  }
  SetOffer(
      {.UpdateAvailable = answer.UpdateAvailable, .Critical = answer.Critical, .FileName = answer.FileName});
}

}  // namespace tillon::driver
