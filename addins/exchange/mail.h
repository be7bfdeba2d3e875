// Files through a mailbox: a file goes out as the one attachment of a mail whose subject marks it
// ("##@@&&" and the file's name); the receiver collects the attachments of every such mail into the
// waiting file beside the local file ("%" and its name), and deletes those mails on the server.
// SMTP and POP3 run over libcurl, TLS from the first byte when the SSL flag is on, with the server's
// certificate verified (an extra CA file may be set).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "addins/exchange/transfer_limits.h"
#include "addins/exchange/transfer_stop.h"

namespace tillon::swapora {

struct MailServer {
  QString host;
  QString user;
  QString password;
  int port = 0;
  QString mailbox;
  bool ssl = false;
  // Trusted besides the system's authorities; read through the door, as ReadCertificateFile reads a
  // file, once a session that speaks TLS, which a file refused fails before anything is sent.
  QString ca_file;
  TransferLimits limits;
};

using MailLog = std::function<void(const QString&)>;
using MailProgress = std::function<void(int64_t done, int64_t total)>;

inline constexpr QStringView kSubjectMark = u"##@@&&";

// The part of a local path after its last backslash or slash.
QString MailFileName(const QString& local_path);
// An RFC 2047 word in "utf-8" with Base64 as its text; any other text as it stands.
QString DecodeWord(const QString& text);

// The mails of a POP3 LIST answer as (number, size), in its order; a line of no such form is passed over.
QList<std::pair<int, int64_t>> ReadMailboxListing(const QByteArray& body);
// The unique id of every mail of a POP3 UIDL answer, by number. Nothing, with the reason said once
// in `log`, when a line is of no "number id" form or the answer gives a number or an id twice: a
// receive then cannot tell by it which mails the server holds. `out_of_form`, when given, is set
// when a line is of no such form, as the answer to another command is.
std::optional<QMap<int, QByteArray>> ReadUniqueIds(const QByteArray& body, const MailLog& log,
                                                   bool* out_of_form = nullptr);
// How many bytes a mail that the listing gives as `listed` bytes may take before it counts as
// one without end: a little more than that.
int64_t RetrieveLimit(int64_t listed);
// Whether the subject of a fetched mail marks it as carrying the file `name`.
bool MailCarries(const QByteArray& mail, const QString& name);
// The attachments named `name` of a fetched mail, in their order. Nothing when the mail ends before
// its closing boundary or such an attachment is not whole Base64: that mail was cut short.
std::optional<QList<QByteArray>> MailAttachments(const QByteArray& mail, const QString& name);

// Mails the bytes of `file` as the one attachment, named `name`, of a mail whose subject marks it.
// True when the mail went out. Once `stop` is stopped the session ends at once, wherever it waits,
// and the mail counts as not sent. `taken`, when given, is called once the server has answered the
// end of the mail's data with its acceptance, before the session is ended with QUIT: from then on
// the mail is the server's, whatever befalls the session.
bool SendFile(const MailServer& server, const QString& file, const QString& name, const QString& address,
              const MailLog& log, const MailProgress& progress = {}, TransferStop* stop = nullptr,
              const std::function<void()>& taken = {});
// 1 when the attachments of every marked mail are in the waiting file, each once, and those mails
// deleted; 0 when no mail matched. A marked mail with no attachment of the file's name is passed
// over and stays on the server. Else the failure's code, with the waiting file and the mailbox as
// they were: -3 no connection, -4 the mails could not be listed or one of them fetched whole, -5 an
// empty mailbox, -6 the waiting file could not be written, -8 a marked mail whose attachment is cut
// short or broken. -9: the server did not delete all of the mails, or could not tell which; the
// waiting file keeps those that it deleted, and the receive's record names those that it may still
// hold, which the next receive deletes without appending them again. -10: `stop` was stopped before
// anything was appended, with the waiting file and the mailbox as they were; a stop once the append
// began ends as -9 does.
// `progress` is told the bytes fetched of all the listed mails against their listed sizes.
int CollectFiles(const MailServer& server, const QString& local_path, const MailLog& log,
                 const MailProgress& progress = {}, TransferStop* stop = nullptr);
// True when a mail for the file waits in the mailbox. A stop ends the look at once.
bool MailWaits(const MailServer& server, const QString& local_path, const MailLog& log,
               TransferStop* stop = nullptr);

}  // namespace tillon::swapora
