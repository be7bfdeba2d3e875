// The resend thread beside the caller's end of shift and Done.
#include <QDir>
#include <map>
#include <mutex>

#include "payments/interface/payment_module.h"
#include "payments/modules/servora/exchange.h"
#include "payments/modules/servora/store.h"
#include "payments/modules/servora/tests/servora_fixture.h"
#include "platform/core/code_page.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::servora {
namespace {

std::mutex lines_mutex;
std::vector<QByteArray> lines;

void Collect(int32_t, const char* text) {
  std::lock_guard lock(lines_mutex);
  lines.emplace_back(text);
}

bool Logged(QStringView text) {
  std::lock_guard lock(lines_mutex);
  return std::find(lines.begin(), lines.end(), ToAnsi(text)) != lines.end();
}

class ServoraThreads : public ProcessingHostTest {
 protected:
  ServoraThreads() {
    {
      std::lock_guard lock(lines_mutex);
      lines.clear();
    }
    ReplaceFile(Folder() + u"Servora.so"_s, ReadFile(BuildPath("lib/Servora.so")));
    library_ = std::make_unique<SharedLibrary>(Folder() + u"Servora.so"_s);
    init_ = library_->Require<TInitFn>("Init");
    done_ = library_->Require<TDoneFn>("Done");
    close_day_ = library_->Require<int32_t(TPayStructure7*)>("CloseDay");
    library_->Require<TSetLogFn>("SetLog")(&Collect);
  }
  ~ServoraThreads() override { library_->Require<TSetLogFn>("SetLog")(nullptr); }

  // Half the transactions with a payment due, half with an approval due, all verified by the host.
  void Seed(int count) {
    CPayTransaction store;
    ASSERT_EQ(store.Open(ModuleDataFolder(Folder()) + u"/"_s), 0);
    CClientExchange exchange("4");
    ASSERT_EQ(exchange.Connect(HostSettings().HttpStrConnect), 0);
    exchange.SetCredentials(kLogin, kPassword);
    for (int32_t number = 1; number <= count; ++number) {
      const QByteArray id = store.NextTransId(), account = "903000" + QByteArray::number(1000 + number);
      QByteArray info;
      ASSERT_EQ(exchange.CheckPayment(id, "201", account, 5000, number, "521", info), 0);
      ASSERT_EQ(store.Add(number, id, "201", account, 5000), 0);
      StoredTransaction row;
      ASSERT_EQ(store.Load(number, row), 0);
      row.State = number % 2 ? kPaymentToResend : kApprovalToResend;
      ASSERT_EQ(store.Update(row), 0);
      ids_.push_back(id);
    }
  }

  int32_t CloseDay() {
    TPayStructure7 record{};
    return close_day_(&record);
  }

  std::unique_ptr<SharedLibrary> library_;
  TInitFn init_;
  TDoneFn done_;
  int32_t (*close_day_)(TPayStructure7*);
  std::vector<QByteArray> ids_;
};

TEST_F(ServoraThreads, ResendingWhileTheShiftClosesSendsEachTransactionOnce) {
  WriteHostSettings(HostSettings());
  Seed(8);
  ASSERT_EQ(init_(ToAnsi(Folder()).constData(), nullptr), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CloseDay(), 1);
  ASSERT_TRUE(Eventually([] { return Logged(u"Завершение потока отправки транзакций"); }));
  EXPECT_EQ(CloseDay(), 1);
  EXPECT_EQ(done_(), 1);

  const Json state = State();
  for (size_t i = 0; i < ids_.size(); ++i) {
    const std::string id = ids_[i].toStdString();
    if (i % 2 == 0) {
      EXPECT_EQ(state["paid"][id].size(), 1u) << id;
    } else {
      EXPECT_EQ(state["approved"][id], 1) << id;
    }
  }
  CPayTransaction store;
  ASSERT_EQ(store.Open(ModuleDataFolder(Folder()) + u"/"_s), 0);
  std::vector<int32_t> unsent;
  ASSERT_EQ(store.ListUnsent(unsent), 0);
  EXPECT_TRUE(unsent.empty());
}

TEST_F(ServoraThreads, AShiftClosedWhileThePaymentIsSentReportsItOnce) {
  WriteHostSettings(HostSettings());
  Seed(2);
  Steer(u"mode"_s, {{"mode", "slow"}, {"operations", {"pay"}}, {"seconds", 2}});
  ASSERT_EQ(init_(ToAnsi(Folder()).constData(), nullptr), 1);
  CPayTransaction store;
  ASSERT_EQ(store.Open(ModuleDataFolder(Folder()) + u"/"_s), 0);
  ASSERT_TRUE(Eventually([&] {
    StoredTransaction row;
    return store.Load(1, row) == 0 && row.State == kRefused;
  }));
  EXPECT_EQ(CloseDay(), 1);
  ASSERT_TRUE(Eventually([] { return Logged(u"Завершение потока отправки транзакций"); }));
  EXPECT_EQ(CloseDay(), 1);
  EXPECT_EQ(done_(), 1);

  std::map<QByteArray, int> reported;
  const QDir folder(ModuleDataFolder(Folder()));
  for (const QString& name : folder.entryList({u"Report_*.txt"_s}, QDir::Files)) {
    for (const QByteArray& line : ReadFile(folder.filePath(name)).split('\n')) {
      if (!line.isEmpty()) ++reported[line.left(line.indexOf(';'))];
    }
  }
  EXPECT_EQ(reported, (std::map<QByteArray, int>{{"1", 1}, {"2", 1}}));
  StoredTransaction paid;
  ASSERT_EQ(store.Load(1, paid), 0);
  EXPECT_EQ(paid.State, kClosed);
}

TEST_F(ServoraThreads, DoneStopsAResendRunAndNothingIsSentTwice) {
  WriteHostSettings(HostSettings());
  Seed(8);
  ASSERT_EQ(init_(ToAnsi(Folder()).constData(), nullptr), 1);
  EXPECT_EQ(CloseDay(), 1);
  EXPECT_EQ(done_(), 1);
  // What the stopped run left is sent by the next one.
  ASSERT_EQ(init_(ToAnsi(Folder()).constData(), nullptr), 1);
  ASSERT_TRUE(Eventually([] {
    return Logged(u"Завершение потока отправки транзакций") || Logged(u"Не отправленных транзакций нет");
  }));
  ASSERT_TRUE(Eventually([&] {
    const Json state = State();
    return state["paid"].size() + state["approved"].size() == ids_.size();
  }));
  EXPECT_EQ(done_(), 1);
  const Json state = State();
  for (const auto& [id, pays] : state["paid"].items()) EXPECT_EQ(pays.size(), 1u) << id;
  for (const auto& [id, approvals] : state["approved"].items()) EXPECT_EQ(approvals, 1) << id;
}

TEST_F(ServoraThreads, WithTheHostDownTheThreadTriesOnceAndEnds) {
  ServoraSettings settings = HostSettings();
  settings.HttpStrConnect = "https://127.0.0.1:1";
  WriteHostSettings(settings);
  Seed(2);
  ASSERT_EQ(init_(ToAnsi(Folder()).constData(), nullptr), 1);
  ASSERT_TRUE(Eventually([] { return Logged(u"Ошибка установки соединения с сервером"); }));
  EXPECT_EQ(CloseDay(), 1);
  EXPECT_EQ(done_(), 1);
  std::lock_guard lock(lines_mutex);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ToAnsi(u"Запуск потока отправки транзакций")), 1);
}

}  // namespace
}  // namespace tillon::servora
