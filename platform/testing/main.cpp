#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <optional>

#include "platform/testing/testing.h"

namespace {

// Each test gets a state folder of its own and leaves the environment as it found it, so that a
// variable one test sets for a module never reaches the next test in the same process.
class FreshHome : public testing::EmptyTestEventListener {
  using Environment = std::map<QByteArray, QByteArray>;

  // The variables by name, their values as bytes: a test may set one in a code page.
  static Environment Current() {
    Environment variables;
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
      const QByteArray key = name.toLocal8Bit();
      variables[key] = qgetenv(key.constData());
    }
    return variables;
  }

  void OnTestStart(const testing::TestInfo&) override {
    home_.emplace(QDir::temp().filePath("tillon-XXXXXX"));
    qputenv("TILLON_HOME", home_->path().toUtf8());
    environment_ = Current();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    for (const auto& [name, value] : Current()) {
      if (!environment_.contains(name)) qunsetenv(name.constData());
    }
    for (const auto& [name, value] : environment_) {
      if (qgetenv(name.constData()) != value || !qEnvironmentVariableIsSet(name.constData()))
        qputenv(name.constData(), value);
    }
    home_.reset();
  }

  std::optional<QTemporaryDir> home_;
  Environment environment_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (const std::optional<int> answer = tillon::RunChild(argc, argv)) return *answer;
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
  return RUN_ALL_TESTS();
}
