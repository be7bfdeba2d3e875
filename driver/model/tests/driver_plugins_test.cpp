/*
 * Checks how a list of plugins passes calls on and when a plugin's error reaches the caller. Two
 * recording plugins share one log of calls, and the first raises on every call, so the log shows
 * whether the second was still reached.
 */
#include "driver/model/driver_plugins.h"

#include "platform/core/error.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

class RecordingPlugin final : public IDriverPlugin {
 public:
  RecordingPlugin(std::vector<QString>& calls, QString name, bool raises)
      : calls_(calls), name_(std::move(name)), raises_(raises) {}
  void SaveParams() override { Note(u"SaveParams"); }
  void LoadParams() override { Note(u"LoadParams"); }
  void Connect() override { Note(u"Connect"); }
  void Disconnect() override { Note(u"Disconnect"); }
  void AfterCommand(int32_t) override { Note(u"After"); }
  void BeforeCommand(int32_t) override { Note(u"Before"); }

 private:
  void Note(QStringView call) {
    calls_.push_back(name_ + u' ' + call);
    // The call is logged before the throw, so a call that failed still shows in the log and can be
    // told from one that was not made.
    if (raises_) throw Error(name_ + u" failed"_s);
  }
  std::vector<QString>& calls_;
  QString name_;
  bool raises_;
};

TEST(DriverPlugins, AFailingPluginStopsACommandOnlyBeforeIt) {
  std::vector<QString> calls;
  TDriverPlugins plugins;
  plugins.BeforeCommand(0x11);  // an empty list does nothing
  plugins.Add(std::make_shared<RecordingPlugin>(calls, u"a"_s, true));
  plugins.Add(std::make_shared<RecordingPlugin>(calls, u"b"_s, false));
  plugins.AfterCommand(0x11);
  plugins.Connect();
  plugins.SaveParams();
  EXPECT_THAT(calls, ::testing::ElementsAre(u"a After", u"b After", u"a Connect", u"b Connect",
                                            u"a SaveParams", u"b SaveParams"));
  calls.clear();
  // Before a command the error leaves the list at once: b is not asked, and the log holds a's
  // entry alone.
  EXPECT_EQ(RaisedText([&] { plugins.BeforeCommand(0x11); }), u"a failed");
  EXPECT_THAT(calls, ::testing::ElementsAre(u"a Before"));
}

}  // namespace
}  // namespace tillon::driver
