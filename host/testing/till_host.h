// Drives modules through the real bin/tillhost. Link host_testing, and name the modules under NEEDS.
//
//   TillHost host;
//   host.New("Tablora.SQLite3", "db");
//   EXPECT_EQ(host.Call("db", "Method", {1, "text"}), 0);
//   EXPECT_EQ(host.Send({{"on", "db"}, {"get", "Nothing"}})["hresult"], "0x80020006");
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/io/process.h"

namespace tillon {

class TillHost {
 public:
  using Json = nlohmann::ordered_json;

  // The host shares the test's state folder.
  explicit TillHost(const QStringList& args = {}, const ProcessOptions& options = {});
  // Finishes the host, and fails the test if that goes badly, unless the test has ended it itself.
  ~TillHost();

  // The whole answer, good or bad. Raises Error when the host gives none.
  Json Send(const Json& request);
  Json SendLine(const std::string& line);

  // Each raises Error with the answer when the request fails. Get and Call return its "value".
  void New(const std::string& prog_id, const std::string& name);
  void Attach(const std::string& prog_id, const std::string& name);
  void Free(const std::string& name);
  Json Get(const std::string& object, const std::string& property);
  void Set(const std::string& object, const std::string& property, const Json& value);
  Json Call(const std::string& object, const std::string& method, const std::vector<Json>& args = {});
  // The call, its result named `as` when one is given, that the test expects to go through: the
  // whole answer, and a failure of the test, with the answer, when it does not.
  Json Expect(const std::string& object, const std::string& method, const std::vector<Json>& args,
              const std::string& as = {});

  // Ends the input, which releases every object, and returns the exit code.
  int Finish();
  // Ends the host as a power cut would.
  void Kill();

  ChildProcess& Process() { return process_; }

 private:
  Json ValueOf(const Json& request);

  ChildProcess process_;
  bool ended_ = false;
};

}  // namespace tillon
