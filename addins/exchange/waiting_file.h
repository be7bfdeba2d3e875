// The waiting file of a file that comes by mail ("%" and its name, beside the file) kept whole
// through a crash at any moment. A receive appends the attachments of the mails it took to the
// waiting file; a confirmation moves the waiting file to the end of the file. Each step first
// writes a record of where the file it changes ended ("<waiting file>.receiving" or
// ".confirming"), and the next receive or confirmation settles a step that a crash cut short:
//  - a confirmation whose waiting file is still there did not finish: the file is cut back;
//  - a receive whose mails are still in the mailbox did not end its POP3 session, so the server
//    kept them and they will be collected again: the waiting file is cut back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>

namespace tillon::swapora {

QString WaitingFileOf(const QString& local_path);

// What tells one fetched mail from another across POP3 sessions: a digest of all its bytes.
QByteArray MailDigest(const QByteArray& mail);

// Takes back a confirmation of `local_path` that a crash cut short; forgets one that finished.
// Raises Error when a file cannot be read or written.
void SettleConfirmation(const QString& local_path);

// Takes back the last receive of `local_path` when one of its mails is among `present`, the
// digests of the marked mails now in the mailbox, and forgets that receive either way. Raises
// Error when a file cannot be read or written.
void SettleReceive(const QString& local_path, const QSet<QByteArray>& present);
// Whether a receive of `local_path` has appended mails that the server may not have deleted.
bool ReceiveUnsettled(const QString& local_path);
// Before a receive appends the mails of `digests` to a waiting file that was `before` bytes long
// (-1: there was none); ended by EndReceive once the server has deleted them or the append was
// taken back.
void BeginReceive(const QString& local_path, int64_t before, const QList<QByteArray>& digests);
void EndReceive(const QString& local_path);

// Receives and confirmations of this process take turns on a waiting file: a receive holds its turn
// from settling a receive cut short until its mails are deleted, so that a confirmation never
// deletes the waiting file while mails are being appended to it.
class WaitingFileTurn {
 public:
  // Waits for the turn on the waiting file of `local_path`.
  explicit WaitingFileTurn(const QString& local_path);
  WaitingFileTurn(const WaitingFileTurn&) = delete;
  WaitingFileTurn& operator=(const WaitingFileTurn&) = delete;
  ~WaitingFileTurn();

 private:
  QString waiting_;
};

// Appends the waiting file to `local_path` (created when missing; a CR LF first when it is not
// empty and does not end in one) and deletes the waiting file: all of that or, after a failure or
// a crash, nothing. Refused while a receive writes the waiting file or is unsettled. Raises Error
// with the reason.
void ConfirmWaitingFile(const QString& local_path);

}  // namespace tillon::swapora
