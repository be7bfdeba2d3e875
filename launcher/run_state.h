// The run-state files that the cashier component leaves in the database folder: "N.xfn", which it
// holds locked while it runs, and "N.zfn", which names how the cashier asked the workplace to end.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/storage/beneath.h"

namespace tillon::posgate {

// The finish codes. 0 is "no finish file"; a word outside the table, or a file with no text, is EXIT.
enum FinishCode : int { kNoFinish = 0, kShutdown = 1, kLogout = 2, kExit = 3, kRestart = 4, kReboot = 5 };

// The most that a finish file is read to: its byte order mark and a word with its line end, and room.
inline constexpr qsizetype kFinishFileMost = 64;

// The code of the word that `text` begins with, compared with case; EXIT when none.
int FinishFlagCode(QStringView text);

// "<folder>/<pos>.zfn".
QString MakeFinishFlagName(const QString& folder, int pos_number);
// "<pos>.zfn", the finish file's name in the database folder.
QString FinishFlagFileName(int pos_number);

class CFileLock {
 public:
  CFileLock();
  ~CFileLock();

  // 0 when the folder holds no marker; 1 when every marker was locked, and stays so until Unlock;
  // -1 when one is held by a running component (nothing stays locked then). The folder is the
  // cashier's: a marker is only ever opened as the regular file that stands at its name, never
  // through a link, never a pipe or a device, and never made; one that cannot be opened so counts as
  // held, and one gone since the listing as not there.
  int Lock(const HeldFolder& folder);
  void Unlock();

  // 0 when the finish file of that POS number is missing, else ReadFinishFlagFile of it.
  static int ReadFinishFlag(const HeldFolder& folder, int pos_number);
  // The code of the finish file `name` beneath `folder`, which is then deleted; EXIT, with the file
  // left in place, when it holds nothing past its byte order mark or cannot be read (a link, a pipe or
  // a device at its name is never read, nor one of more than kFinishFileMost bytes, which is logged).
  static int ReadFinishFlagFile(const HeldFolder& folder, const QString& name);

  const QStringList& Names() const { return names_; }

 private:
  QStringList names_;
  std::vector<HeldFile> held_;
};

}  // namespace tillon::posgate
