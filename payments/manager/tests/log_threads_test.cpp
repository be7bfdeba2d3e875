// A module's own thread logs while the manager writes its lines: no line is lost or mixed.
#include <thread>

#include "payments/manager/logger.h"
#include "platform/core/code_page.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon::tendora {
namespace {

TEST(ManagerLogThreads, LinesOfSeveralThreadsStayWhole) {
  const QString log = TestPath(u"tendora.log"_s);
  TLogger& logger = TLogger::Instance();
  logger.LowLevel(u"held back");
  // The thread starts before the settings are applied, so some of its lines may be held back and
  // others written straight to the file; both kinds must arrive.
  std::jthread module([] {
    for (int i = 0; i < 300; ++i) LogProc(5, QByteArray("resend " + QByteArray::number(i)).constData());
  });
  logger.Apply({.enabled = true, .level = 9, .method_call = true, .file_name = log});
  logger.ParamsLoaded();
  for (int i = 0; i < 300; ++i) {
    logger.StartOperation(u"Pay", 2);
    logger.CallOLEMethod(u"PAY", QString::number(i));
    logger.EndOperation();
  }
  // Without the join the file could be read before the last lines are in it.
  module.join();
  const QStringList lines = FromAnsi(ReadFile(log)).split(u"\r\n"_s, Qt::SkipEmptyParts);
  EXPECT_EQ(lines.filter(u"  [0] (CALL)\tPAY("_s).size(), 300);
  EXPECT_EQ(lines.filter(u"\tresend "_s).size(), 300) << "held back or written, none is lost";
  for (const QString& line : lines) {
    // Each whole line has "] (" after the number in brackets, except the text that was held back
    // first.
    EXPECT_TRUE(line.contains(u"] (") || line.endsWith(u"held back")) << line.toStdString();
  }
}

}  // namespace
}  // namespace tillon::tendora
