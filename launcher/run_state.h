// The run-state files that the cashier component leaves in the database folder: "N.xfn", which it
// holds locked while it runs, and "N.zfn", which names how the cashier asked the workplace to end.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tillon {
class FileLock;
}

namespace tillon::posgate {

// The finish codes. 0 is "no finish file"; a word outside the table, or a file with no text, is EXIT.
enum FinishCode : int { kNoFinish = 0, kShutdown = 1, kLogout = 2, kExit = 3, kRestart = 4, kReboot = 5 };

// The code of the word that `text` begins with, compared with case; EXIT when none.
int FinishFlagCode(QStringView text);

// "<folder>/<pos>.zfn".
QString MakeFinishFlagName(const QString& folder, int pos_number);

class CFileLock {
 public:
  CFileLock();
  ~CFileLock();

  // 0 when the folder holds no marker; 1 when every marker was locked, and stays so until Unlock;
  // -1 when one is held by a running component (nothing stays locked then).
  int Lock(const QString& folder);
  void Unlock();

  // 0 when the finish file of that POS number is missing, else ReadFinishFlagFile of it.
  static int ReadFinishFlag(const QString& folder, int pos_number);
  // The code of the finish file, which is then deleted; EXIT, with the file left in place, when it
  // holds nothing past its byte order mark or cannot be read.
  static int ReadFinishFlagFile(const QString& path);

  const QStringList& Names() const { return names_; }

 private:
  QStringList names_;
  std::vector<std::unique_ptr<FileLock>> held_;
};

}  // namespace tillon::posgate
