// A print server of the machine's own kind, private to a test: the system's print daemon run on a
// socket in a folder of its own, with queues that print into files. Clients find it through
// CUPS_SERVER, which this sets for the process and its children; the system's own server is not
// touched.
#pragma once

#include <QTemporaryDir>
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

  const QString& Socket() const { return socket_; }

 private:
  QStringList Admin() const { return {u"-h"_s, socket_}; }

  QTemporaryDir folder_;
  QString socket_;
  std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace tillon
