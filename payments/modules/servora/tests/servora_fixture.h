// The processing-host stand over TLS, with a module folder whose settings point at it, and a
// script of the cashier's answers for the flow.
#pragma once

#include <deque>
#include <nlohmann/json.hpp>

#include "payments/modules/servora/prompts.h"
#include "payments/modules/servora/settings.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/testing.h"

namespace tillon::servora {

using Json = nlohmann::ordered_json;

inline constexpr char kLogin[] = "kvo2718394";
inline constexpr char kPassword[] = "Sv9pw27Xq";  // distinctive, to be searched for
// A client of the stand with one template.
inline constexpr char kClientPhone[] = "9161112233";
inline constexpr char kBik[] = "044525225";

QByteArray Ansi(QStringView text);

class ProcessingHostTest : public testing::Test {
 protected:
  ProcessingHostTest();
  ~ProcessingHostTest() override;

  QString Folder() const { return TestPath("pos") + u"/"_s; }
  ServoraSettings HostSettings() const;
  // Writes the module's settings file for the stand.
  void WriteHostSettings(const ServoraSettings& settings);

  // A command of the stand (see stands/servicehost), its state after it.
  Json Steer(const QString& command, const Json& value = Json::object());
  Json State() { return Steer(u"state"_s); }
  // The operations of the requests that the stand took, in order.
  std::vector<std::string> Operations();
  // Two services, a client with a template, and a bank.
  void SetUpHost();

  TestCertificates certificates_;
  PythonPeer host_;
};

// Answers the flow's questions from a queue; a question that was not expected fails the test.
class ScriptedPrompts : public PaymentPrompts {
 public:
  struct Answer {
    std::string question;  // "service", "value", "client", "template", "params", "yesno", "error"
    std::optional<int> index{};
    std::optional<QByteArray> text{};
    std::optional<ClientForm> client{};
    std::optional<std::array<QByteArray, 3>> values{};
    bool yes = false;
  };

  void Expect(Answer answer) { answers_.push_back(std::move(answer)); }
  bool Done() const { return answers_.empty(); }
  // What the value dialogs were asked, and what the template lists offered.
  std::vector<QByteArray> labels, offered_templates, errors;

  std::optional<int> ChooseService(const ServiceList& services) override;
  std::optional<QByteArray> AskValue(const QByteArray& label) override;
  std::optional<ClientForm> RegisterClient() override;
  std::optional<QByteArray> ChooseTemplate(const QByteArray& payer, const QByteArray& templates) override;
  std::optional<std::array<QByteArray, 3>> AskTemplateParams(const TemplateForm& form) override;
  bool AskYesNo(const QByteArray& caption, const QByteArray& text) override;
  void ShowError(const QByteArray& caption, const QByteArray& text) override;

 private:
  Answer Next(const std::string& question);
  std::deque<Answer> answers_;
};

}  // namespace tillon::servora
