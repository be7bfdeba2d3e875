/*
 * Speaks to a tillhost process in lines: a request goes out as one line of JSON and the next line
 * read is taken as its answer, so requests must go one at a time. The named helpers pass their
 * request through ValueOf, which turns a refusal into an Error, while Send, SendLine and Expect
 * return the whole answer. Once Finish or Kill has been called, the destructor leaves the process
 * alone.
 */
#include "host/testing/till_host.h"

#include "platform/testing/testing.h"

namespace tillon {
namespace {

// Only there to end a failing test.
Deadline Patience() { return Deadline::After(std::chrono::minutes(2)); }

}  // namespace

TillHost::TillHost(const QStringList& args, const ProcessOptions& options)
    : process_(BuildPath(u"bin/tillhost"_s), args, options) {}

TillHost::~TillHost() {
  if (ended_) return;
  EXPECT_EQ(Finish(), 0) << "tillhost ended badly";
}

TillHost::Json TillHost::Send(const Json& request) { return SendLine(request.dump()); }

// `line` must hold no line end, or the host would take it for several requests and later answers
// would be read out of step.
TillHost::Json TillHost::SendLine(const std::string& line) {
  process_.Write(line + '\n', Patience());
  const std::optional<QByteArray> answer = process_.ReadLine(Patience());
  if (!answer) throw Error(u"tillhost did not answer " + QString::fromStdString(line));
  return Json::parse(answer->toStdString());
}

void TillHost::New(const std::string& prog_id, const std::string& name) {
  ValueOf({{"new", prog_id}, {"as", name}});
}

void TillHost::Attach(const std::string& prog_id, const std::string& name) {
  ValueOf({{"attach", prog_id}, {"as", name}});
}

void TillHost::Free(const std::string& name) { ValueOf({{"free", name}}); }

TillHost::Json TillHost::Get(const std::string& object, const std::string& property) {
  return ValueOf({{"on", object}, {"get", property}});
}

void TillHost::Set(const std::string& object, const std::string& property, const Json& value) {
  ValueOf({{"on", object}, {"set", property}, {"value", value}});
}

TillHost::Json TillHost::Call(const std::string& object, const std::string& method,
                              const std::vector<Json>& args) {
  return ValueOf({{"on", object}, {"call", method}, {"args", args}});
}

TillHost::Json TillHost::Expect(const std::string& object, const std::string& method,
                                const std::vector<Json>& args, const std::string& as) {
  Json request = {{"on", object}, {"call", method}, {"args", args}};
  if (!as.empty()) request["as"] = as;
  const Json answer = Send(request);
  EXPECT_EQ(answer["ok"], true) << method << ": " << answer.dump();
  return answer;
}

int TillHost::Finish() {
  // Set first, so that an error raised below does not make the destructor finish the host again.
  ended_ = true;
  process_.CloseInput();
  // A host still running after two minutes is killed; the Wait below then collects the exit code
  // in either case.
  if (!process_.Wait(Patience())) process_.Kill();
  return *process_.Wait();
}

void TillHost::Kill() {
  ended_ = true;
  process_.Kill();
}

TillHost::Json TillHost::ValueOf(const Json& request) {
  const Json answer = Send(request);
  if (answer["ok"] != true) throw Error(QString::fromStdString(request.dump() + " gave " + answer.dump()));
  return answer["value"];
}

}  // namespace tillon
