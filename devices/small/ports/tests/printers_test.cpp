// The printers as CUPS' tools tell of them: stand-ins for lpstat and lpoptions on the host's PATH
// answer from files that the test writes.
#include <QFile>

#include "host/testing/till_host.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

class PortavoPrinters : public testing::Test {
 protected:
  PortavoPrinters() {
    MakeFolders(bin_);
    Tool(u"lpstat"_s,
         uR"sh(case "$1" in
  -e) cat "$HOME/printers" ;;
  -d) echo "system default destination: $(cat "$HOME/default")" ;;
  -o) cat "$HOME/jobs" ;;
esac)sh"_s);
    Tool(u"lpoptions"_s, uR"sh(echo "$2" > "$HOME/default")sh"_s);
    ReplaceFile(TestPath(u"printers"_s), "Kitchen\nЧеки\n");
    ReplaceFile(TestPath(u"default"_s), "Kitchen\n");
    ReplaceFile(TestPath(u"jobs"_s), "Kitchen-1 till 1024\n");
  }

  void Tool(const QString& name, const QString& body) {
    ReplaceFile(bin_ + u'/' + name,
                (u"#!/bin/sh\nHOME='"_s + TestPath(u""_s) + u"'\n" + body + u"\n").toUtf8());
    QFile(bin_ + u'/' + name).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
  }

  const QString bin_ = TestPath(u"bin"_s);
};

TEST_F(PortavoPrinters, ListDefaultAndWaitingForAJob) {
  // The print service itself, which the properties window and the fonts ask, knows no printer.
  TillHost host({}, {.environment = {{u"PATH"_s, bin_ + u':' + qEnvironmentVariable("PATH")},
                                     {u"CUPS_SERVER"_s, TestPath(u"no-print-service"_s)}}});
  host.Attach("AddIn.Portavo", "p");
  EXPECT_EQ(host.Call("p", "GetPrinterList"), "Kitchen\nЧеки");
  EXPECT_EQ(host.Call("p", "ПолучитьОсновнойПринтер"), "Kitchen");
  EXPECT_EQ(host.Call("p", "SetDefaultPrinter", {"Нет такого"}), false);
  EXPECT_EQ(host.Call("p", "SetDefaultPrinter", {"Чеки"}), true);
  EXPECT_EQ(host.Call("p", "GetDefaultPrinter"), "Чеки");
  EXPECT_EQ(host.Call("p", "PrinterProperties", {"Чеки"}), false);
  EXPECT_EQ(host.Call("p", "StrFontWidth", {"Чеки", "", nullptr}), "");

  std::jthread printed([&] {
    std::this_thread::sleep_for(1500ms);
    ReplaceFile(TestPath(u"jobs"_s), {});
  });
  const auto start = std::chrono::steady_clock::now();
  host.Call("p", "WaitForPrinter", {"Kitchen"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
  host.Call("p", "ОжиданиеПринтера", {"Нет такого"});  // returns at once
}

TEST_F(PortavoPrinters, WithoutCupsThereAreNoPrinters) {
  TillHost host({}, {.environment = {{u"PATH"_s, TestPath(u"nowhere"_s)}}});
  host.Attach("AddIn.Portavo", "p");
  EXPECT_EQ(host.Call("p", "GetPrinterList"), "");
  EXPECT_EQ(host.Call("p", "GetDefaultPrinter"), "");
  EXPECT_EQ(host.Call("p", "SetDefaultPrinter", {"Kitchen"}), false);
}

}  // namespace
}  // namespace tillon
