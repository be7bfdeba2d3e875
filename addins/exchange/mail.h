// Files through a mailbox: a file goes out as the one attachment of a mail whose subject marks it
// ("##@@&&" and the file's name); the receiver collects the attachments of every such mail into the
// waiting file beside the local file ("%" and its name), and deletes those mails on the server.
// SMTP and POP3 run over libcurl, TLS from the first byte when the SSL flag is on, with the server's
// certificate verified (an extra CA file may be set).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace tillon::swapora {

struct MailServer {
  QString host;
  QString user;
  QString password;
  int port = 0;
  QString mailbox;
  bool ssl = false;
  QString ca_file;  // trusted besides the system's authorities
};

using MailLog = std::function<void(const QString&)>;
using MailProgress = std::function<void(int64_t done, int64_t total)>;

inline constexpr QStringView kSubjectMark = u"##@@&&";

// The part of a local path after its last backslash or slash.
QString MailFileName(const QString& local_path);
// An RFC 2047 word in "utf-8" with Base64 as its text; any other text as it stands.
QString DecodeWord(const QString& text);

// True when the mail went out.
bool SendFile(const MailServer& server, const QString& file, const QString& address, const MailLog& log,
              const MailProgress& progress = {});
// 1 when attachments were appended to the waiting file, 0 when no mail matched, else the failure's
// code from -1 to -7.
int CollectFiles(const MailServer& server, const QString& local_path, const MailLog& log);
// True when a mail for the file waits in the mailbox.
bool MailWaits(const MailServer& server, const QString& local_path, const MailLog& log);

}  // namespace tillon::swapora
