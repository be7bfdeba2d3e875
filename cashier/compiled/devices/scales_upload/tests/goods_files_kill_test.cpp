// The goods and message files of a scale's loader written upload after upload while the cashier's
// program is killed at a random moment. Afterwards each file is the one of the last upload
// acknowledged or of the one after it: the goods file, to which each upload adds its line, holds
// every line once and whole, and the message file, written anew each time, is one upload's.
#include "cashier/compiled/devices/scales_upload/tests/scales_fixture.h"
#include "platform/testing/kills.h"

namespace tillon::cashier {
namespace {

class Uploads : public ScalesUploadTest {
 public:
  void TestBody() override {}

  // Upload n adds the goods of PLU n and writes message n.
  bool Upload(int n, QString& error) {
    const Value settings = Structure({{u"Наименование"_s, u"Весы в гастрономии"_s},
                                      {u"РаботатьАвтономно"_s, true},
                                      {u"Разделитель"_s, u";"_s},
                                      {u"ПутьФайлаТоваров"_s, TestPath(u"goods.txt"_s)},
                                      {u"ПутьФайлаСообщений"_s, TestPath(u"messages.txt"_s)},
                                      {u"КоличествоPLU"_s, 1800}});
    const Value goods = GoodsTable({{.код = n, .plu = n, .наименование = u"Товар %1"_s.arg(n)}});
    const Value messages = Messages({{n, n, u"Сообщение %1 "_s.arg(n) + QString(n % 30 + 1, u'ж')}});
    return рэв_загрузкавесовкорвелпринт_бул(u"ВесыКорвелПринт3"_s, Value(), settings, Data(goods, messages),
                                            error);
  }
};

TILLON_TEST_CHILD(GoodsUploader) {
  Uploads uploads;
  Acknowledge("ready");
  for (int n = qEnvironmentVariableIntValue("UPLOAD_NEXT");; ++n) {
    QString error;
    if (!uploads.Upload(n, error)) {
      Acknowledge("failed " + error.toUtf8());
      return 1;
    }
    Acknowledge(QByteArray::number(n));
  }
}

// The PLUs of the goods file's lines in their order, and the number of the message file's message;
// a line that is not one upload's whole line raises.
std::pair<std::vector<int>, int> Stored() {
  std::vector<int> plus;
  const QByteArray goods = TryReadFile(TestPath(u"goods.txt"_s)).value_or(QByteArray());
  if (!goods.isEmpty() && !goods.endsWith("\r\n"))
    throw std::runtime_error("the goods file ends inside a line");
  for (const QByteArray& line : goods.split('\n')) {
    if (line.isEmpty()) continue;
    const QStringList fields = FromAnsi(line).split(u';');
    if (fields.size() < 13 || fields[1] != u"Товар " + fields[0] || !line.endsWith(";\r"))
      throw std::runtime_error("a torn goods line: " + line.toStdString());
    plus.push_back(fields[0].toInt());
  }
  const QString message = FromAnsi(TryReadFile(TestPath(u"messages.txt"_s)).value_or(QByteArray()));
  const int n = message.section(u';', 0, 0).toInt();
  if (message != u"%1;Сообщение %1 "_s.arg(n) + QString(n % 30 + 1, u'ж') + QString(30, u';') + u"\r\n")
    throw std::runtime_error("the message file is no upload's: " + message.left(80).toStdString());
  return {plus, n};
}

TEST(GoodsFilesKill, AKilledUploadLeavesEachFileTheOldOneOrTheNew) {
  KillSeries kills;
  {
    Uploads uploads;
    QString error;
    ASSERT_TRUE(uploads.Upload(1, error)) << error.toStdString();
  }
  int acknowledged = 1, last_message = 1;
  for (int kill = 0; kill < 30; ++kill) {
    const QByteArrayList written =
        kills.Run("GoodsUploader", std::chrono::milliseconds(40),
                  {.environment = {{u"UPLOAD_NEXT"_s, QString::number(acknowledged + 1)}}});
    ASSERT_FALSE(!written.isEmpty() && written.last().startsWith("failed")) << written.last().toStdString();
    if (!written.isEmpty()) acknowledged = written.last().toInt();
    std::pair<std::vector<int>, int> stored;
    ASSERT_NO_THROW(stored = Stored()) << "kill " << kill;
    const auto& [plus, message] = stored;
    const int goods = static_cast<int>(plus.size());
    for (int i = 0; i < goods; ++i) ASSERT_EQ(plus[i], i + 1) << "kill " << kill;
    ASSERT_GE(goods, acknowledged) << "acknowledged goods are lost after kill " << kill;
    ASSERT_LE(goods, acknowledged + 1) << "kill " << kill;
    // The messages follow the goods: they are this upload's, the one's before, or still the last
    // ones found when the child that would have written the next was killed.
    ASSERT_TRUE(message >= last_message && (message == last_message || message >= goods - 1) &&
                message <= goods)
        << "kill " << kill << ": message " << message << " after goods " << goods << ", before "
        << last_message;
    last_message = message;
    acknowledged = goods;
  }
  EXPECT_GT(acknowledged, 1) << "no upload was acknowledged before a kill";
}

}  // namespace
}  // namespace tillon::cashier
