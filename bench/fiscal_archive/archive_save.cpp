// Saving the fiscal drive's archive must cost the same for each document however many there are.
#include "bench/figure.h"
#include "driver/model/fn_report.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::bench {
namespace {

using driver::TFNReport;
using driver::TFNReportBinWriter;
using driver::TSaveParams;

// A receipt of two lines with a ticket, as the drive gives it.
driver::TFNDocumentRec Receipt(uint32_t number) {
  const QByteArray line = QByteArray::fromHex(
                              "23041400"
                              "06040800") +
                          QByteArray("Молоко 1") +
                          QByteArray::fromHex(
                              "37040300"
                              "E80300"
                              "8A040100"
                              "01");
  driver::TFNDocumentRec document{.DocumentNumber = number,
                                  .DocumentType = 3,
                                  .DataLength = 1,
                                  .Data = QByteArray::fromHex("FD030600") + QByteArray("Иванов") + line +
                                          line +
                                          QByteArray::fromHex("FC030300"
                                                              "D00700")};
  document.Ticket = {
      .Data = QByteArray(1, '\1'), .Date = DateTime::FromUnix(1700000000), .DocumentMac = u"FP"_s};
  return document;
}

// The time of one document in an archive of 10,000 against one in an archive of 1,000.
double PerDocumentGrowth() {
  const auto archive = [](int count) {
    auto report = std::make_shared<TFNReport>();
    for (int i = 1; i <= count; ++i) report->Add(Receipt(static_cast<uint32_t>(i)));
    return report;
  };
  const auto large = archive(10'000);
  const auto small = archive(1'000);
  const auto save = [](const std::shared_ptr<TFNReport>& report, int repeat, const QString& name) {
    return [=] {
      for (int i = 0; i < repeat; ++i) {
        report->ParseDocuments();
        TFNReportBinWriter().SaveToFile(*report, TSaveParams{.FileName = TestPath(name), .IncludeCRC = true});
      }
    };
  };
  return TimeRatio(save(large, 1, u"large.bin"_s), save(small, 10, u"small.bin"_s), 5);
}

TILLON_FIGURE("driver.archive-save-per-document", AtMost(1.3), "times", PerDocumentGrowth);

}  // namespace
}  // namespace tillon::bench
