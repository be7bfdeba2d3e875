// The waiting file of a file that comes by mail ("%" and its name, beside the file) kept whole
// through a crash at any moment. A receive appends the attachments of the mails it took to the
// waiting file; a confirmation moves the waiting file to the end of the file. Each step first
// writes a record of where the file it changes ended ("<waiting file>.receiving" or
// ".confirming"), and the next receive or confirmation settles a step that a crash cut short:
//  - a confirmation whose waiting file is still there did not finish: the file is cut back;
//  - a receive's record gives the waiting file's length before and after its append and the mails
//    that the waiting file holds once the append is whole. An append that did not end whole is cut
//    back; the mails of the record that are still in the mailbox are already in the waiting file,
//    so the next receive deletes them without appending them again.
// The waiting file and the records lie beneath the local file's folder, held (local_file.h); a
// record is replaced whole through a draft beside it, and a draft that a kill left is taken away by
// the next receive or confirmation of the same file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

#include "addins/exchange/local_file.h"

namespace tillon::swapora {

QString WaitingFileOf(const QString& local_path);

// What tells one fetched mail from another across POP3 sessions: a digest of all its bytes.
QByteArray MailDigest(const QByteArray& mail);

// Takes back a confirmation of the file that a crash cut short; forgets one that finished. Takes
// away the records' drafts that a kill left. Raises Error when a file cannot be read or written.
void SettleConfirmation(const LocalFile& local);

// Settles the last receive of the file: an append that it did not end whole is cut back. Gives the
// mails of `present` (digests of the marked mails now in the mailbox, a mail twice when it is there
// twice) that the waiting file holds already; the record then names only those, and goes when there
// are none. Raises Error when a file cannot be read or written.
QList<QByteArray> SettleReceive(const LocalFile& local, const QList<QByteArray>& present);
// Whether a receive of the file has appended mails that the server may not have deleted.
bool ReceiveUnsettled(const LocalFile& local);
// The length of the waiting file, -1 when there is none.
int64_t WaitingLength(const LocalFile& local);
// Appends `bytes` to the waiting file, made when missing, durably.
void AppendToWaiting(const LocalFile& local, QByteArrayView bytes);
// Before a receive appends `bytes` bytes, the attachments of the mails of `appended`, to a waiting
// file that is `before` bytes long (-1: there is none); `held` are mails that the waiting file holds
// already and that the receive deletes along with them. Ended by EndReceive once the server has
// deleted them all, or narrowed by TakeBackReceive or KeepReceive.
void BeginReceive(const LocalFile& local, int64_t before, int64_t bytes, const QList<QByteArray>& appended,
                  const QList<QByteArray>& held = {});
void EndReceive(const LocalFile& local);
// The append of the last receive cut back; the record names only the mails held before it.
void TakeBackReceive(const LocalFile& local);
// The waiting file stays as it is; the record names only `kept`, the mails of the last receive that
// the server still holds, and goes when there are none.
void KeepReceive(const LocalFile& local, const QList<QByteArray>& kept);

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
