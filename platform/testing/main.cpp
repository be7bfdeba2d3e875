#include <QTemporaryDir>
#include <optional>

#include "platform/testing/testing.h"

namespace {

class FreshHome : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    home_.emplace(QDir::temp().filePath("tillon-XXXXXX"));
    qputenv("TILLON_HOME", home_->path().toUtf8());
  }
  void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }

  std::optional<QTemporaryDir> home_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (const std::optional<int> answer = tillon::RunChild(argc, argv)) return *answer;
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
  return RUN_ALL_TESTS();
}
