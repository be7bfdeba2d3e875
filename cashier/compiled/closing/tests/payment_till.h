// A till folder for the payment manager with the card terminal's module behind it, for the tests
// that pay by card through the manager against the terminal connector's stand.
#pragma once

#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::cashier {

inline QString MakePaymentTill() {
  using namespace Qt::StringLiterals;
  const QString folder = TestPath(u"till"_s);
  MakeFolders(folder);
  ReplaceFile(folder + u"/Dualpay.so"_s, ReadFile(BuildPath(u"lib/Dualpay.so"_s)));
  ReplaceFile(folder + u"/Tendora.ini"_s, ToAnsi(u"[1]\r\nname=Карта\r\nDll=" + folder + u"/Dualpay.so\r\n"));
  ReplaceFile(folder + u"/Tendora_ActivePay.ini"_s, "[1]\r\nactive=1\r\n");
  ReplaceFile(folder + u"/InpasDualConnectorProperty.ini"_s, "TerminalID=;1-T1;\r\n");
  return folder;
}

}  // namespace tillon::cashier
