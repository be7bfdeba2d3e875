#include "addins/exchange/mail.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

#include "platform/core/text.h"

namespace tillon::swapora {
namespace {

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

struct Easy {
  CURL* curl = curl_easy_init();
  char error[CURL_ERROR_SIZE] = {};
  ~Easy() {
    if (curl) curl_easy_cleanup(curl);
  }
};

// What every mail request shares. libcurl repeats no SMTP or POP3 command by itself.
void Prepare(Easy& easy, const MailServer& server, const char* scheme, const QString& path = {}) {
  const QByteArray url = QByteArray(scheme) + (server.ssl ? "s" : "") + "://" + QUrl::toAce(server.host) +
                         ":" + QByteArray::number(server.port) + "/" + path.toUtf8();
  curl_easy_setopt(easy.curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(easy.curl, CURLOPT_ERRORBUFFER, easy.error);
  curl_easy_setopt(easy.curl, CURLOPT_PROTOCOLS_STR,
                   server.ssl ? (QByteArray(scheme) + "s").constData() : scheme);
  if (!server.user.isEmpty()) {
    curl_easy_setopt(easy.curl, CURLOPT_USERNAME, server.user.toUtf8().constData());
    curl_easy_setopt(easy.curl, CURLOPT_PASSWORD, server.password.toUtf8().constData());
  }
  curl_easy_setopt(easy.curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy.curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!server.ca_file.isEmpty())
    curl_easy_setopt(easy.curl, CURLOPT_CAINFO, server.ca_file.toLocal8Bit().constData());
  curl_easy_setopt(easy.curl, CURLOPT_CONNECTTIMEOUT, 180L);
  curl_easy_setopt(easy.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy.curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(easy.curl, CURLOPT_NOSIGNAL, 1L);
}

QString Failure(const Easy& easy, CURLcode code) {
  QString text = QString::fromUtf8(curl_easy_strerror(code));
  if (easy.error[0]) text += u" " + QString::fromUtf8(easy.error).trimmed();
  return text;
}

bool Perform(Easy& easy, const MailLog& log, const QString& prefix) {
  easy.error[0] = 0;
  const CURLcode code = curl_easy_perform(easy.curl);
  if (code == CURLE_OK) return true;
  log(prefix + Failure(easy, code));
  return false;
}

QString EncodedSubject(const QString& name) {
  const QString subject = kSubjectMark + name;
  bool ascii = true;
  for (QChar c : subject) ascii = ascii && c.unicode() < 128;
  if (ascii) return subject;
  return u"=?utf-8?B?"_s + QString::fromLatin1(subject.toUtf8().toBase64()) + u"?=";
}

// One part of a mail: its headers unfolded, by lower-case name, and its body.
struct Part {
  QMap<QString, QString> headers;
  QByteArray body;
};

Part SplitPart(const QByteArray& raw) {
  Part part;
  qsizetype end = raw.indexOf("\r\n\r\n");
  qsizetype skip = 4;
  if (end < 0) {
    end = raw.indexOf("\n\n");
    skip = 2;
  }
  const QByteArray head = end < 0 ? raw : raw.left(end);
  part.body = end < 0 ? QByteArray() : raw.mid(end + skip);
  QString last;
  for (QByteArray line : head.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
      if (!last.isEmpty()) part.headers[last] += u" " + QString::fromUtf8(line.trimmed());
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    last = QString::fromUtf8(line.left(colon)).trimmed().toLower();
    part.headers[last] = QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return part;
}

QString Parameter(const QString& header, const QString& name) {
  static const QRegularExpression separator(u";\\s*"_s);
  for (const QString& item : header.split(separator)) {
    if (!item.startsWith(name + u"=", Qt::CaseInsensitive)) continue;
    QString value = item.mid(name.size() + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
      value = value.mid(1, value.size() - 2);
    return value;
  }
  return {};
}

// The attachments of a mail named `name`, in their order.
QList<QByteArray> AttachmentsNamed(const Part& mail, const QString& name) {
  QList<QByteArray> found;
  const QString boundary = Parameter(mail.headers.value(u"content-type"_s), u"boundary"_s);
  if (boundary.isEmpty()) return found;
  const QByteArray mark = "--" + boundary.toUtf8();
  const QList<QByteArray> pieces = mail.body.split('\n');
  QByteArray current;
  bool inside = false;
  const auto take = [&] {
    if (!inside) return;
    const Part part = SplitPart(current);
    QString file = Parameter(part.headers.value(u"content-disposition"_s), u"filename"_s);
    if (file.isEmpty()) file = Parameter(part.headers.value(u"content-type"_s), u"name"_s);
    if (DecodeWord(file) != name) return;
    if (part.headers.value(u"content-transfer-encoding"_s).compare(u"base64", Qt::CaseInsensitive) == 0) {
      found << QByteArray::fromBase64(part.body);
    } else {
      QByteArray body = part.body;
      if (body.endsWith("\r\n")) body.chop(2);
      found << body;
    }
  };
  for (QByteArray line : pieces) {
    QByteArray bare = line;
    if (bare.endsWith('\r')) bare.chop(1);
    if (bare == mark || bare == mark + "--") {
      take();
      current.clear();
      inside = bare == mark;
      continue;
    }
    if (inside) current += line + "\n";
  }
  return found;
}

struct Listing {
  bool ok = false;
  QList<std::pair<int, int64_t>> messages;  // number and size
};

Listing ListMailbox(Easy& easy, const MailServer& server, const MailLog& log, const QString& prefix) {
  QByteArray body;
  Prepare(easy, server, "pop3");
  curl_easy_setopt(easy.curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy.curl, CURLOPT_WRITEDATA, &body);
  Listing listing;
  if (!Perform(easy, log, prefix)) return listing;
  listing.ok = true;
  for (const QByteArray& line : body.split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() < 2) continue;
    bool ok = false;
    const int number = fields[0].toInt(&ok);
    if (ok) listing.messages.append({number, fields[1].toLongLong()});
  }
  return listing;
}

std::optional<QByteArray> Retrieve(Easy& easy, const MailServer& server, int number, const MailLog& log) {
  QByteArray body;
  Prepare(easy, server, "pop3", QString::number(number));
  curl_easy_setopt(easy.curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy.curl, CURLOPT_WRITEDATA, &body);
  if (!Perform(easy, log, u"Can not retrieve message: "_s)) return std::nullopt;
  return body;
}

bool Accepted(const Part& mail, const QString& subject) {
  const QString decoded = DecodeWord(mail.headers.value(u"subject"_s));
  return decoded.size() > 5 && decoded == subject;
}

}  // namespace

QString MailFileName(const QString& local_path) {
  const qsizetype cut = std::max(local_path.lastIndexOf(u'\\'), local_path.lastIndexOf(u'/'));
  return local_path.mid(cut + 1);
}

QString DecodeWord(const QString& text) {
  if (text.size() < 10 || !text.left(10).toLower().startsWith(u"=?utf-8?b?") || !text.endsWith(u"?="))
    return text;
  return QString::fromUtf8(QByteArray::fromBase64(text.mid(10, text.size() - 12).toLatin1()));
}

// The bytes of the mail that went out, of all it holds.
static int ReportSent(void* state, curl_off_t, curl_off_t, curl_off_t total, curl_off_t now) {
  const auto& progress = *static_cast<const MailProgress*>(state);
  if (progress && total > 0) progress(now, total);
  return 0;
}

bool SendFile(const MailServer& server, const QString& file, const QString& address, const MailLog& log,
              const MailProgress& progress) {
  Easy easy;
  if (!easy.curl) {
    log(u"Can not create SMPT client: no handle"_s);
    return false;
  }
  Prepare(easy, server, "smtp");
  curl_easy_setopt(easy.curl, CURLOPT_CONNECTTIMEOUT, 240L);
  curl_easy_setopt(easy.curl, CURLOPT_MAIL_FROM, ("<" + server.mailbox.toUtf8() + ">").constData());
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + address.toUtf8() + ">").constData());
  curl_easy_setopt(easy.curl, CURLOPT_MAIL_RCPT, recipients);
  const QString name = MailFileName(file);
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, ("From: <" + server.mailbox.toUtf8() + ">").constData());
  headers = curl_slist_append(headers, ("To: <" + address.toUtf8() + ">").constData());
  if (!server.user.isEmpty())
    headers = curl_slist_append(headers, ("Reply-To: " + server.user.toUtf8()).constData());
  headers = curl_slist_append(headers, ("Subject: " + EncodedSubject(name).toUtf8()).constData());
  curl_easy_setopt(easy.curl, CURLOPT_HTTPHEADER, headers);
  curl_mime* mime = curl_mime_init(easy.curl);
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_filedata(part, QFile::encodeName(file).constData());
  curl_mime_filename(part, name.toUtf8().constData());
  curl_mime_type(part, "application/octet-stream");
  curl_mime_encoder(part, "base64");
  curl_easy_setopt(easy.curl, CURLOPT_MIMEPOST, mime);
  curl_easy_setopt(easy.curl, CURLOPT_XFERINFOFUNCTION, ReportSent);
  curl_easy_setopt(easy.curl, CURLOPT_XFERINFODATA, &progress);
  curl_easy_setopt(easy.curl, CURLOPT_NOPROGRESS, 0L);
  const bool sent = Perform(easy, log, u"Can not send message: "_s);
  curl_mime_free(mime);
  curl_slist_free_all(headers);
  curl_slist_free_all(recipients);
  return sent;
}

int CollectFiles(const MailServer& server, const QString& local_path, const MailLog& log) {
  const QString name = MailFileName(local_path);
  const QString subject = kSubjectMark + name;
  const QString waiting = QFileInfo(local_path).path() + u"/%" + name;
  const QString collecting = QDir::temp().filePath(name + u".tmp");
  if (QFile::exists(collecting) && !QFile::remove(collecting)) {
    log(u"Can not delete file "_s + Quoted(collecting) + u".");
    return -2;
  }
  Easy easy;
  const Listing listing = ListMailbox(easy, server, log, u"Can not connect to POP3 server: "_s);
  if (!listing.ok) return -3;
  log(u"Status: Передача данных"_s);
  if (listing.messages.isEmpty()) {
    log(u"No messages in mail box."_s);
    return -5;
  }
  log(u"Messages in mail box: "_s + QString::number(listing.messages.size()) + u".");
  const bool existed = QFile::exists(waiting);
  QFile target(waiting);
  if (!target.open(QIODevice::WriteOnly | QIODevice::Append)) {
    log(u"Lock error: "_s + target.errorString());
    return -6;
  }
  QFile gathered(collecting);
  if (!gathered.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
    target.close();
    if (!existed) QFile::remove(waiting);
    log(u"Lock error: "_s + gathered.errorString());
    return -7;
  }
  QList<int> taken;
  for (const auto& [number, size] : listing.messages) {
    const std::optional<QByteArray> raw = Retrieve(easy, server, number, log);
    if (!raw) continue;
    const Part mail = SplitPart(*raw);
    if (!Accepted(mail, subject)) continue;
    const QList<QByteArray> files = AttachmentsNamed(mail, name);
    if (files.isEmpty()) continue;
    for (const QByteArray& bytes : files) gathered.write(bytes);
    taken << number;
  }
  // A mail is deleted on the server only once its attachment is in the collecting file.
  for (int number : taken) {
    Prepare(easy, server, "pop3");
    curl_easy_setopt(easy.curl, CURLOPT_CUSTOMREQUEST, ("DELE " + QByteArray::number(number)).constData());
    curl_easy_setopt(easy.curl, CURLOPT_NOBODY, 1L);
    Perform(easy, log, u"POP3 delete message error: "_s);
    curl_easy_setopt(easy.curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(easy.curl, CURLOPT_NOBODY, 0L);
  }
  if (!taken.isEmpty()) {
    gathered.seek(0);
    target.write(gathered.readAll());
    target.close();
  } else {
    target.close();
    if (!existed) QFile::remove(waiting);
  }
  gathered.close();
  gathered.remove();
  log(u"Status: Завершено"_s);
  return taken.isEmpty() ? 0 : 1;
}

bool MailWaits(const MailServer& server, const QString& local_path, const MailLog& log) {
  const QString subject = kSubjectMark + MailFileName(local_path);
  log(u"EMailMonitoring "_s);
  log(u"Монитор проверяет почту. Тема "_s + subject);
  Easy easy;
  const Listing listing = ListMailbox(easy, server, log, u"Ошибка подключения: "_s);
  if (!listing.ok) return false;
  if (listing.messages.isEmpty()) {
    log(u"Ошибка. Ящик пуст."_s);
    return false;
  }
  log(u"В ящике "_s + QString::number(listing.messages.size()) + u" писем.");
  for (const auto& [number, size] : listing.messages) {
    const std::optional<QByteArray> raw = Retrieve(easy, server, number, log);
    if (raw && Accepted(SplitPart(*raw), subject)) return true;
  }
  return false;
}

}  // namespace tillon::swapora
