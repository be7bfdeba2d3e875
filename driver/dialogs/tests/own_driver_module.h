// The driver keeps some of its files beside its module (the time-out table, the cash-control sets,
// the proxy service's settings), and tests run side by side. A test that stores such files gives the
// driver a module file of its own in the test's folder, registered for the test's user, so that the
// test and every process it starts load that copy and nothing is shared with another test.
#pragma once

#include <QFile>

#include <gtest/gtest.h>

#include "driver/automation/fiskora49_members.h"
#include "platform/automation/com_server.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"

namespace tillon::driver {

// The folder of the copy, with a final separator. Call before the first driver object is made.
inline QString UseOwnDriverModule() {
  const QString folder = TestPath(u"driver/"_s);
  MakeFolders(folder);
  const QString module = folder + u"Fiskora.so"_s;
  // With the driver's library, which the module finds beside itself.
  for (const QString& name : {u"Fiskora.so"_s, u"libtillon_driver.so"_s}) {
    if (!QFile::exists(folder + name) && !QFile::copy(BuildPath(u"lib/"_s + name), folder + name)) {
      throw Error(u"Cannot copy "_s + name + u" to "_s + folder);
    }
  }
  SharedLibrary library(module);
  if (library.Require<DllInstallFunction>("DllInstall")(1, u"user") != hr::kOk) {
    throw Error(u"Cannot register "_s + module);
  }
  return folder;
}

// A test of the settings dialog on a driver of the test's own module copy. "OK" writes the
// cash-control sets too, whose passwords are kept under the installation's key: the test sets one.
class SettingsDialogTest : public testing::Test {
 protected:
  SettingsDialogTest() { qputenv("TILLON_FISKORA_PASSWORD_KEY", "00112233445566778899AABBCCDDEEFF"); }
  ~SettingsDialogTest() override { qunsetenv("TILLON_FISKORA_PASSWORD_KEY"); }

  const QString folder_ = UseOwnDriverModule();
  ui::DialogDriver user_;
  IFiskora49 driver_ = Fiskora_create();
};

}  // namespace tillon::driver
