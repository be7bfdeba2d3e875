// A launch of the launcher against the 1C client stand, in a database folder and a program folder
// of the test's own, on a machine whose session actions are only written down.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QStringList>
#include <functional>
#include <set>

#include "launcher/flow.h"
#include "launcher/status.h"
#include "launcher/workstation.h"
#include "platform/core/clock.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::posgate {

class TestWorkstation : public Workstation {
 public:
  QStringList actions;
  std::set<uint32_t> own;          // the running clients that the launcher may see; other tests run theirs
  std::vector<uint32_t> restored;  // the processes whose window was asked for

  std::vector<uint32_t> FindPrograms(const QString& name, const QStringList& logins) override;
  uint32_t StartDetached(const QString& program, const QStringList& arguments) override;
  bool RestoreWindow(uint32_t id) override {
    restored.push_back(id);
    return true;
  }
  void PowerOff() override { actions << u"poweroff"_s; }
  void Reboot() override { actions << u"reboot"_s; }
  void LogOff() override { actions << u"logoff"_s; }
  void SetShell(const QString& program) override { actions << u"shell " + program; }
  void RestoreShell() override { actions << u"shell restored"_s; }
};

class RecordingStatus : public IStatusDlg {
 public:
  QStringList shown;
  std::function<void(const QString&)> on_show;  // what happens on the machine while a text is shown
  void ShowStatus(const QString& text) override {
    shown << text;
    if (on_show) on_show(text);
  }
  void ShowDetail(const QString& text) override { shown << u"detail: " + text; }
  void SetStatusLine(const QString&, bool) override {}
  void HideStatus() override {}
};

class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest();

  // Sets one key of "Posgate.ini", which starts with the base settings.
  void Set(const QString& section, const QString& key, const QString& value);
  // The stand's [run] section.
  void Client(const QByteArray& run_lines);
  int Launch(const QStringList& arguments = {});
  // The runs of the client stand, in order.
  std::vector<nlohmann::json> Runs() const;
  QString Db(const QString& name = {}) const;
  QString App(const QString& name = {}) const;
  // The launcher's "Posgate.ini" in the data folder of App().
  QString Ini() const;

  ManualClock clock_{DateTime::Make(2024, 5, 17, 9, 30)};
  ui::DialogDriver user_;
  TestWorkstation workstation_;
  RecordingStatus status_;
};

}  // namespace tillon::posgate
