/*
 * Starts a fresh local host for each test and plays the cashier in front of the payment flow. A
 * test saves the result of HostSettings with WriteHostSettings, so that the module finds the host,
 * and loads the host's data with SetUpHost. Steer carries every command to the stand, including
 * the state request from which Operations reads what the host received. On the other side the
 * flow's questions all go through ScriptedPrompts::Next, which takes queued answers strictly in
 * order.
 */
#include "payments/modules/servora/tests/servora_fixture.h"

#include "platform/core/code_page.h"
#include "platform/io/http.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::servora {

QByteArray Ansi(QStringView text) { return ToAnsi(text); }

// The host's arguments come from certificates_, so that member must stay declared before host_ in
// the class. The login and password are the constants that HostSettings hands out, which keeps
// both sides in agreement.
ProcessingHostTest::ProcessingHostTest()
    : host_(u"stands/servicehost/service_host.py"_s,
            certificates_.ServerArguments() + QStringList{u"--login"_s, QString::fromLatin1(kLogin),
                                                          u"--password"_s, QString::fromLatin1(kPassword)}) {
  MakeFolders(Folder());
  qputenv("TILLON_CA_FILE", certificates_.ca_file.toLocal8Bit());
}

// The environment belongs to the whole process, so the variable is removed to keep later tests
// from using this fixture's certificate file.
ProcessingHostTest::~ProcessingHostTest() { qunsetenv("TILLON_CA_FILE"); }

// The port is known only once the host runs, so the address is built on request. The settings are
// returned by value, and a test can change a field before saving them.
ServoraSettings ProcessingHostTest::HostSettings() const {
  ServoraSettings settings;
  settings.HttpStrConnect = "https://127.0.0.1:" + QByteArray::number(host_.Port());
  settings.HttpLogin = kLogin;
  settings.HttpPassword = kPassword;
  return settings;
}

// A failed ASSERT leaves only this function; the calling test goes on unless it checks for a fatal
// failure itself.
void ProcessingHostTest::WriteHostSettings(const ServoraSettings& settings) {
  ASSERT_TRUE(SaveSettings(settings, ModuleDataPath(Folder(), u"AlphaProcessingProperty.ini")));
}

// The command becomes the last part of the path, so "setup" is posted to /stand/setup. A refusal
// throws because ASSERT cannot be used in a function that returns a value.
Json ProcessingHostTest::Steer(const QString& command, const Json& value) {
  const HttpResponse response = SendHttp({.method = "POST",
                                          .url = host_.Url(u"/stand/" + command),
                                          .headers = {{"Content-Type", "application/json"}},
                                          .body = QByteArray::fromStdString(value.dump()),
                                          .ca_file = certificates_.ca_file});
  if (response.status != 200) throw Error(u"The stand refused " + command);
  return Json::parse(response.body.toStdString());
}

std::vector<std::string> ProcessingHostTest::Operations() {
  std::vector<std::string> operations;
  // The state is kept in a named variable because the loop below refers into it.
  const Json state = State();
  for (const Json& request : state["requests"]) operations.push_back(request["operation"]);
  return operations;
}

void ProcessingHostTest::SetUpHost() {
  // A braced list made up only of pairs that start with a string becomes a JSON object, so clients
  // and banks are keyed by phone and by kBik, while the three strings of pname stay an array. The
  // template text repeats the digits of kBik, and kClientPhone fits the first service's pattern: a
  // 9 and nine more digits. The second service has no params.
  Steer(u"setup"_s, {{"balance", 100000},
                     {"services", Json::array({{{"oper_code", "201"},
                                                {"dostup", "1"},
                                                {"type", "1"},
                                                {"proc", "1"},
                                                {"komiss", "10"},
                                                {"name", "МТС"},
                                                {"pole", "1"},
                                                {"status", "1"},
                                                {"params",
                                                 {{"REG_EXP", "^9\\d{9}$"},
                                                  {"USER_NAMES", "Номер телефона"},
                                                  {"USER_VIEW", "(###)###-##-##"},
                                                  {"DB_NAMES", "acc"}}}},
                                               {{"oper_code", "305"},
                                                {"dostup", "1"},
                                                {"type", "1"},
                                                {"proc", "2.5"},
                                                {"komiss", "5"},
                                                {"name", "Билайн"},
                                                {"pole", "1"},
                                                {"status", "1"}}})},
                     {"clients",
                      {{kClientPhone,
                        {{"fio", "Иванов Иван Иванович"},
                         {"templates", "Иванов:123, Банк Х ,кредит,БИК: 044525225 ,x;"}}}}},
                     {"banks",
                      {{kBik,
                        {{"bank", "Банк Х"},
                         {"pname", {"Номер договора:", "Счёт:", "Примечание:"}},
                         {"dest", "Погашение кредита"}}}}}});
}

// A question that does not match the front fails the test but leaves the queue as it was. With
// "value" then "yesno" queued, an early "yesno" gets an empty answer and "value" stays first.
// Answers never asked for are not reported here; a test sees them through Done.
ScriptedPrompts::Answer ScriptedPrompts::Next(const std::string& question) {
  if (answers_.empty() || answers_.front().question != question) {
    ADD_FAILURE() << "Unexpected question: " << question;
    return {};
  }
  // Moved out before pop_front, which destroys the element.
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

// An answer queued without an index returns no choice; the index is not checked against the list.
std::optional<int> ScriptedPrompts::ChooseService(const ServiceList&) { return Next("service").index; }

std::optional<QByteArray> ScriptedPrompts::AskValue(const QByteArray& label) {
  // Recorded before the script is consulted, so the label of an unexpected question can be
  // inspected too.
  labels.push_back(label);
  return Next("value").text;
}

std::optional<ClientForm> ScriptedPrompts::RegisterClient() { return Next("client").client; }

std::optional<QByteArray> ScriptedPrompts::ChooseTemplate(const QByteArray&, const QByteArray& templates) {
  offered_templates.push_back(templates);
  return Next("template").text;
}

std::optional<std::array<QByteArray, 3>> ScriptedPrompts::AskTemplateParams(const TemplateForm&) {
  return Next("params").values;
}

bool ScriptedPrompts::AskYesNo(const QByteArray&, const QByteArray&) { return Next("yesno").yes; }

// Showing an error uses up a place in the script although nothing is returned, so each expected
// one must be queued as "error".
void ScriptedPrompts::ShowError(const QByteArray&, const QByteArray& text) {
  errors.push_back(text);
  Next("error");
}

}  // namespace tillon::servora
