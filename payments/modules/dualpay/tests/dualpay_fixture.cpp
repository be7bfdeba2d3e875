#include "payments/modules/dualpay/tests/dualpay_fixture.h"

#include "platform/core/code_page.h"
#include "platform/storage/folders.h"

namespace tillon::dualpay {
namespace {

void TakeLogLine(int32_t level, const char* text) {
  DualpayTest::LogLines().emplace_back(level, QByteArray(text));
}

std::optional<QByteArray> Copy(const char* text) {
  return text ? std::optional(QByteArray(text)) : std::nullopt;
}
const char* Send(const std::optional<QByteArray>& text) { return text ? text->constData() : nullptr; }

}  // namespace

QByteArray Ansi(QStringView text) { return ToAnsi(text); }

std::vector<std::pair<int32_t, QByteArray>>& DualpayTest::LogLines() {
  static std::vector<std::pair<int32_t, QByteArray>> lines;
  return lines;
}

DualpayTest::DualpayTest() {
  LogLines().clear();
  MakeFolders(Folder());
  set_log_(TakeLogLine);
}

DualpayTest::~DualpayTest() {
  EXPECT_EQ(done_(), 1);
  set_log_(nullptr);
}

void DualpayTest::Start(const QByteArray& settings) {
  if (!settings.isEmpty()) ReplaceFile(ModuleDataPath(Folder(), u"InpasDualConnectorProperty.ini"), settings);
  TErrorStruct error{};
  ASSERT_EQ(init_(Ansi(Folder() + u"Dualpay.so"_s).constData(), &error), 1);
  EXPECT_EQ(error.Error, 0);
}

PayAnswer DualpayTest::Call(PayFunction* function, const PayRequest& request, const char* slip_in_front) {
  TPayStructure12 record{};
  record.Amount = request.amount;
  record.CardNumber = Send(request.card_number);
  record.KKMNumber = request.kkm_number;
  record.CheckNumber = request.check_number;
  record.AuthCode = Send(request.auth_code);
  record.RRN = Send(request.rrn);
  record.StringFoPrint = slip_in_front;
  record.QRCode = Send(request.qr_code);
  PayAnswer answer;
  answer.result = function(&record);
  answer.error = record.Error;
  answer.error_message = Copy(record.ErrorMsg);
  answer.slip = Copy(record.StringFoPrint);
  answer.auth_code = Copy(record.AuthCode);
  answer.rrn = Copy(record.RRN);
  answer.card_number = Copy(record.CardNumber);
  answer.card_type = Copy(record.CardType);
  return answer;
}

}  // namespace tillon::dualpay
