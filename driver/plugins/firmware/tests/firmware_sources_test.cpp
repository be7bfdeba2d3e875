// The firmware sources: the firmware server's packets, checked with openssl's own AES, its answers
// against a small server of the test's, the local folder's choice, and the update server's JSON.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "driver/model/aes_routines.h"
#include "driver/plugins/firmware/firmware_server_client.h"
#include "driver/plugins/firmware/update_service.h"
#include "platform/core/bytes.h"
#include "platform/io/process.h"
#include "platform/io/tcp.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"

namespace tillon::driver {
namespace {

constexpr char kMasterKey[] = "MasterKeyOf16Chr";
constexpr char kVector[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

class FirmwareServer : public ::testing::Test {
 protected:
  FirmwareServer() {
    qputenv("TILLON_FISKORA_FW_SERVER_HOST", "127.0.0.1");
    qputenv("TILLON_FISKORA_FW_SERVER_KEY", kMasterKey);
    qputenv("TILLON_FISKORA_FW_SERVER_IV", kVector);
  }
};

QByteArray OpenSsl(const QStringList& args, const QByteArray& input) {
  const ProcessResult result = RunProcess(u"openssl"_s, args, input);
  EXPECT_EQ(result.exit_code, 0) << result.error_output.toStdString();
  return result.output;
}

QByteArray Element(int tag, const QByteArray& value) {
  return ToLittleEndian(static_cast<uint64_t>(tag), 2) +
         ToLittleEndian(static_cast<uint64_t>(value.size()), 2) + value;
}

TEST_F(FirmwareServer, PacketsAreWhatOpensslDecrypts) {
  TVeskoClient client;
  EXPECT_EQ(TVeskoClient::MakeUIN(u"123"_s, true), u"30000000000000123");
  const QByteArray packet = client.GetPacket(u"123"_s, true, 2);
  EXPECT_EQ(packet.left(4), Hex("06df0942"));
  EXPECT_EQ(packet.mid(4, 20), QByteArray("   30000000000000123"));
  EXPECT_EQ(packet.mid(24, 8), QByteArray("01010101"));
  EXPECT_EQ(packet.mid(32, 2), Hex("2000"));
  EXPECT_EQ(packet.mid(34, 8), ToLittleEndian(30000000000000123ull, 8));
  EXPECT_EQ(packet.mid(42, 4), Hex("00280000"));
  ASSERT_EQ(packet.size(), 46 + 32);

  // The register's key: its serial number, zero-filled to a block, under the master key.
  const QByteArray key =
      OpenSsl({u"enc"_s, u"-aes-128-cbc"_s, u"-nopad"_s, u"-K"_s,
               QString::fromLatin1(QByteArray(kMasterKey).toHex()), u"-iv"_s, QString::fromLatin1(kVector)},
              QByteArray("123").leftJustified(16, '\0'));
  EXPECT_EQ(client.GetKey(u"123"_s), key);
  const QByteArray container =
      OpenSsl({u"enc"_s, u"-d"_s, u"-aes-128-cbc"_s, u"-K"_s, QString::fromLatin1(key.toHex()), u"-iv"_s,
               QString::fromLatin1(kVector)},
              packet.mid(46));
  ASSERT_EQ(container.size(), 28);
  EXPECT_EQ(container.left(4), Hex("431f1800"));  // tag 8003, 24 bytes
  EXPECT_EQ(container.mid(4, 4), Hex("581b0400"));
  EXPECT_EQ(container.mid(12, 8), Hex("1b20040000000000"));
  EXPECT_EQ(container.mid(20), Hex("1c200400 02000000"));
}

TEST(FirmwareServerAnswers, ParsesNestedDataIgnoresPaddingAndRefusesACutValue) {
  const QByteArray inner = Element(8213, ToLittleEndian(0, 4)) + Element(8221, ToLittleEndian(3, 4)) +
                           Element(8219, ToLittleEndian(1700000000, 4)) + Element(8222, "firmware");
  const QByteArray data = Element(8101, inner);
  TVeskoTLVParser parser;
  TVeskoAnswerRec answer;
  parser.ParseTLV(data + QByteArray(16, '\x10'), answer);
  EXPECT_EQ(answer.PartCount, 3);
  EXPECT_EQ(answer.FirmwareData, "firmware");
  EXPECT_EQ(answer.FirmwareVersion, DateTime::FromUnix(1700000000));
  const QByteArray cut[] = {data.left(data.size() - 2), QByteArray(), Hex("0102")};
  for (const QByteArray& bytes : cut) {
    try {
      parser.ParseTLV(bytes, answer);
      ADD_FAILURE() << bytes.toHex().toStdString();
    } catch (const Error& error) {
      EXPECT_EQ(ErrorText(error), u"TLV length error");
    }
  }
}

// A firmware server of two parts; `cut` ends the second answer early.
class PartServer {
 public:
  PartServer(const QString& serial, DateTime version, std::vector<QByteArray> parts, bool cut = false)
      : thread_([=, this](std::stop_token stop) {
          const QByteArray key = TVeskoClient().GetKey(serial);
          while (!stop.stop_requested()) {
            std::unique_ptr<TcpSocket> socket;
            try {
              socket = listener_.Accept(Deadline::After(100ms), stop);
            } catch (const std::exception&) {
              continue;
            }
            if (!socket) continue;
            QByteArray request;
            while (request.size() < 46 + 32) request += socket->ReadSome(256, Deadline::After(5s));
            const QByteArray container = AESDecrypt_Korvel(request.mid(46, 32), key);
            const int part = static_cast<uint8_t>(container[24]);
            ++requests;
            const QByteArray data = Element(8101, Element(8213, ToLittleEndian(0, 4)) +
                                                      Element(8221, ToLittleEndian(parts.size(), 4)) +
                                                      Element(8219, ToLittleEndian(version.ToUnix(), 4)) +
                                                      Element(8222, parts.at(part - 1)));
            const QByteArray payload = AESEncrypt_Korvel(PKCS7Padding(data), key);
            QByteArray answer =
                QByteArray(32, 'H') + ToLittleEndian(payload.size(), 2) + QByteArray(12, 'h') + payload;
            if (cut && part == 2) answer.chop(40);
            socket->Write(answer);
            socket->Close();
          }
        }) {}

  uint16_t Port() const { return listener_.Port(); }
  std::atomic<int> requests{0};

 private:
  TcpListener listener_;
  std::jthread thread_;
};

TEST_F(FirmwareServer, PartsAreJoinedIntoTheDatedFileAndACutOneIsNeverOffered) {
  const DateTime version = DateTime::Make(2024, 5, 6, 12);
  for (const bool cut : {true, false}) {
    PartServer server(u"123"_s, version, {"part one;", "part two"}, cut);
    TUpdateService service;
    service.UpdateSource = 1;
    service.Serial = u"123"_s;
    service.DownloadPath = TestPath(cut ? u"cut"_s : u"whole"_s);
    service.SetKKTFirmwareVersion(DateTime::Make(2024, 1, 1));
    qputenv("TILLON_FISKORA_FW_SERVER_HOST", "127.0.0.1");
    // The port is the protocol's; the test's server listens elsewhere, so the client is made here.
    TVeskoClient client;
    client.Port = server.Port();
    client.FilePath = service.DownloadPath;
    DateTime got = service.KKTFirmwareVersion();
    QString file;
    if (cut) {
      EXPECT_THROW(client.GetFirmware(u"123"_s, true, got, file), Error);
      EXPECT_TRUE(file.isEmpty());
      EXPECT_TRUE(QDir(service.DownloadPath + u"/20240506"_s).entryList(QDir::Files).isEmpty());
    } else {
      client.GetFirmware(u"123"_s, true, got, file);
      EXPECT_EQ(file, service.DownloadPath + u"/20240506/upd_app.bin");
      QFile written(file);
      ASSERT_TRUE(written.open(QIODevice::ReadOnly));
      EXPECT_EQ(written.readAll(), "part one;part two");
      EXPECT_EQ(got, version);
      // The same version again: one exchange, no download.
      got = version;
      client.GetFirmware(u"123"_s, true, got, file);
      EXPECT_TRUE(file.isEmpty());
      EXPECT_EQ(server.requests, 3);
    }
  }
}

TEST(LocalFolder, TheNewestDatedFolderIsOfferedWhenItIsNewerThanTheRegister) {
  const QString root = TestPath(u"firmware"_s);
  for (const char16_t* name : {u"20181024", u"20190301", u"2019-04-01", u"20191301"}) {
    QDir().mkpath(root + u'/' + QString::fromUtf16(name));
    QFile file(root + u'/' + QString::fromUtf16(name) + u"/upd_app.bin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TLocalFolderUpdateRec answer;
  LocalFolderCheckForUpdate(root, true, answer, DateTime::Make(2019, 1, 15));
  EXPECT_TRUE(answer.UpdateAvailable);
  EXPECT_EQ(answer.FileName, root + u"/20190301/upd_app.bin");
  EXPECT_FALSE(answer.Critical);
  EXPECT_THROW(LocalFolderCheckForUpdate(root, true, answer, DateTime::Make(2019, 3, 1)), Error);
  EXPECT_THROW(LocalFolderCheckForUpdate(root, false, answer, DateTime::Make(2019, 1, 15)), Error);
}

TEST(UpdateServer, AnswersNeedTheirFields) {
  TUpdateServerRec answer;
  ParseJson(u"{\"update_available\": false}"_s, answer);
  EXPECT_FALSE(answer.UpdateAvailable);
  ParseJson(
      u"{\"update_available\": true, \"description\": \"d\", \"url\": \"http://a/u\", \"url_old_frs\": \"http://a/o\", \"version\": 7, \"critical\": true}"_s,
      answer);
  EXPECT_TRUE(answer.UpdateAvailable && answer.Critical);
  EXPECT_EQ(answer.Version, 7);
  try {
    ParseJson(
        u"{\"update_available\": true, \"description\": \"d\", \"url\": \"u\", \"url_old_frs\": \"o\", \"version\": 7}"_s,
        answer);
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(ErrorText(error), u"Json parse error: no field critical");
  }
  EXPECT_THROW(HttpDownloadFile(u"file:///etc/passwd"_s, TestPath(u"x"_s)), Error);
  EXPECT_FALSE(QFileInfo::exists(TestPath(u"x"_s)));
}

TEST(UpdateServer, AWholeDownloadIsOfferedAndACutOneNever) {
  for (const bool cut : {false, true}) {
    PythonPeer server(u"stands/firmware/update_server.py"_s,
                      cut ? QStringList{u"--critical"_s, u"--cut"_s} : QStringList{u"--critical"_s});
    TUpdateService service;
    service.UpdateSource = 0;
    service.ServerURL = server.Url(u"/check_firmware");
    service.DownloadPath = TestPath(cut ? u"cut"_s : u"whole"_s);
    service.KKTWithKeys = false;
    service.SetKKTFirmwareVersion(DateTime::Make(2024, 1, 15));
    service.CheckOnce();
    const TUpdateOffer offer = service.Offer();
    const QString file = service.DownloadPath + u"/7/upd_app_for_old_frs.bin";
    EXPECT_EQ(offer.UpdateAvailable, !cut);
    EXPECT_EQ(QFileInfo::exists(file), !cut);
    EXPECT_TRUE(QDir(service.DownloadPath + u"/7"_s).entryList({u"*.tmp"_s}, QDir::Files).isEmpty());
    if (!cut) {
      EXPECT_EQ(offer.FileName, file);
      EXPECT_TRUE(offer.Critical);
      QFile written(file);
      ASSERT_TRUE(written.open(QIODevice::ReadOnly));
      EXPECT_TRUE(written.readAll().startsWith("firmware without keys "));
    }
  }
  // A register already on the newest firmware is offered nothing.
  PythonPeer server(u"stands/firmware/update_server.py"_s);
  TUpdateService service;
  service.ServerURL = server.Url(u"/check_firmware");
  service.DownloadPath = TestPath(u"newest"_s);
  service.SetKKTFirmwareVersion(DateTime::Make(2024, 5, 6));
  service.CheckOnce();
  EXPECT_FALSE(service.Offer().UpdateAvailable);
}

}  // namespace
}  // namespace tillon::driver
