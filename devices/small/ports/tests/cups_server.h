// A print server of the machine's own kind, private to a test: the system's print daemon run on a
// socket in a folder of its own, with queues that print into nothing. Clients find it through
// Environment(), which this also sets for the process and its children: the server's socket, and
// the folder that stands for the system's client settings, so that a default printer chosen in a
// test is kept there. The system's own server and settings are not touched.
#pragma once

#include <QTemporaryDir>
#include <map>
#include <memory>

#include "platform/core/text.h"
#include "platform/io/process.h"

namespace tillon {

class CupsServer {
 public:
  // Raises Error when the daemon does not start.
  CupsServer();
  ~CupsServer();

  // A queue whose driver describes a printer of that resolution and those page sizes, the first
  // the default. Raises Error when the daemon refuses it.
  struct Page {
    QString key;                // as the driver names it
    QString text;               // as a user reads it
    int width = 0, height = 0;  // in points
  };
  void AddPrinter(const QString& name, int dpi, const std::vector<Page>& pages);

  // Holds a small job on the printer until Release; its id.
  QString HoldJob(const QString& printer);
  void Release(const QString& job);

  const std::map<QString, QString>& Environment() const { return environment_; }

 private:
  QStringList Admin() const { return {u"-h"_s, socket_}; }

  QTemporaryDir folder_;
  QString socket_;
  std::map<QString, QString> environment_;
  std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace tillon
