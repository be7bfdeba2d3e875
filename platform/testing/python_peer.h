#pragma once

#include "platform/io/process.h"

namespace tillon {

// A Python script of the checkout that serves on a loopback port for as long as this object lives.
// It can import stands/http/stand_server.py, and prints its port as its first line.
class PythonPeer {
 public:
  // `script` is relative to the checkout. Raises Error when it prints no port.
  explicit PythonPeer(const QString& script, const QStringList& args = {});
  ~PythonPeer();

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" and `path`; "https" when the arguments gave a certificate.
  QString Url(QStringView path = {}) const;
  ChildProcess& Process() { return process_; }

 private:
  ChildProcess process_;
  bool uses_tls_;
  int port_;
};

}  // namespace tillon
