// The transaction store when its writer is killed at random moments: no payment that was stored is
// lost, and no identifier that was handed out is handed out again.
#include "payments/modules/servora/store.h"
#include "platform/storage/files.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon::servora {
namespace {

QString StoreFolder() { return TestPath(u"module/"_s); }

// Takes an identifier and stores a payment under it, again and again: "number identifier" once stored.
TILLON_TEST_CHILD(PaymentStorer) {
  MakeFolders(StoreFolder());
  CPayTransaction store;
  if (store.Open(StoreFolder()) != 0) return 3;
  Acknowledge("ready");
  while (true) {
    const QByteArray id = store.NextTransId();
    const int32_t number = store.NextNumber();
    if (store.Add(number, id, "service", "account", number * 100) != 0) return 4;
    Acknowledge(QByteArray::number(number) + ' ' + id);
  }
}

TEST(StoreKill, StoredPaymentsSurviveAndNoIdentifierComesTwice) {
  KillSeries kills;
  std::map<int32_t, QByteArray> stored;
  qint64 highest_id = 0;
  for (int kill = 0; kill < 30; ++kill) {
    for (const QByteArray& line : kills.Run("PaymentStorer", std::chrono::milliseconds(40))) {
      const QList<QByteArray> fields = line.split(' ');
      stored[fields[0].toInt()] = fields[1];
      highest_id = std::max(highest_id, fields[1].toLongLong());
    }
  }
  ASSERT_FALSE(stored.empty()) << "no payment was stored before a kill";
  CPayTransaction store;
  ASSERT_EQ(store.Open(StoreFolder()), 0);
  for (const auto& [number, id] : stored) {
    StoredTransaction transaction;
    ASSERT_EQ(store.Load(number, transaction), 0) << "payment " << number << " is lost";
    EXPECT_EQ(transaction.TransId, id);
    EXPECT_EQ(transaction.Amount, number * 100);
  }
  EXPECT_GT(store.NextTransId().toLongLong(), highest_id) << "an identifier would be handed out twice";
}

}  // namespace
}  // namespace tillon::servora
