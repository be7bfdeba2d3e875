// The exchange manager as 1C meets it through tillhost, against real FTP and mail servers, and
// strict stands for what no real server does.
#include <curl/curl.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <thread>

#include "addins/exchange/ftp_client.h"
#include "addins/exchange/ftp_collector.h"
#include "addins/exchange/logger.h"
#include "addins/exchange/mail.h"
#include "addins/exchange/mail_collector.h"
#include "addins/exchange/transfer_stop.h"
#include "host/testing/till_host.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/io/process.h"
#include "platform/io/tcp.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/registry.h"
#include "platform/testing/planted_names.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/sweeps.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = nlohmann::ordered_json;

TEST(SwaporaPaths, FolderAndNameOfRemotePaths) {
  struct Case {
    QString path, folder, name;
  };
  const Case cases[] = {
      {u"/dir/sub/name.txt"_s, u"/dir/sub"_s, u"name.txt"_s},
      {u"dir\\name.txt"_s, u"/dir"_s, u"name.txt"_s},
      {u"name.txt"_s, u"/"_s, u"name.txt"_s},
      {u"/name.txt"_s, u"/"_s, u"name.txt"_s},
      {u"/dir/"_s, u"/dir"_s, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(swapora::FtpClient::FolderOf(c.path), c.folder) << c.path.toStdString();
    EXPECT_EQ(swapora::FtpClient::NameOf(c.path), c.name) << c.path.toStdString();
  }
}

TEST(SwaporaPaths, SizesAsTheWindowShowsThem) {
  EXPECT_EQ(swapora::SizeText(1023), u"1023");
  EXPECT_EQ(swapora::SizeText(1536), u"1.50Kb");
  EXPECT_EQ(swapora::SizeText(1048576), u"1.00Mb");
  EXPECT_EQ(swapora::SizeText(1073741824LL * 3 / 2), u"1.50Gb");
}

TEST(SwaporaPaths, MasksMatchAsTheListingsNeed) {
  EXPECT_TRUE(swapora::MatchesMask(u"data.txt.$12", u"data.txt.$*"));
  EXPECT_FALSE(swapora::MatchesMask(u"$data.txt.$$$", u"data.txt.$*"));
  EXPECT_TRUE(swapora::MatchesMask(u"a.b.$1", u"*.$*"));
  EXPECT_FALSE(swapora::MatchesMask(u"data.txt", u"data.txt.$*"));
}

class Swapora : public testing::Test {
 protected:
  void SetUp() override {
    root_ = QDir(TestPath()).filePath(u"ftp"_s);
    local_ = QDir(TestPath()).filePath(u"local"_s);
    QDir().mkpath(root_ + u"/out");
    QDir().mkpath(local_);
    log_ = QDir(TestPath()).filePath(u"swapora.log"_s);
    UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper\\Save",
                   [&](RegistryKey& key) { key.SetText(u"LogFile", log_); });
    host_.Attach("AddIn.Swapkeeper", "x");
  }

  // A real FTP server; the strict stand when the test asks for what no real server does.
  void Serve(const QStringList& extra = {}) {
    peer_.reset();
    peer_.emplace(extra.isEmpty() ? u"stands/exchange/real_ftp.py"_s : u"stands/exchange/ftp_peer.py"_s,
                  QStringList{root_, u"cashier"_s, u"s3cret"_s} + extra);
    host_.Set("x", "Host", "127.0.0.1");
    host_.Set("x", "Port", peer_->Port());
    host_.Set("x", "Passive", true);
    host_.Set("x", "UserName", "cashier");
    host_.Set("x", "Password", "s3cret");
  }

  QString Local(const QString& name) { return local_ + u"/" + name; }
  QString Remote(const QString& name) { return root_ + u"/out/" + name; }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const Json& message : host_.Get("stand", "Messages")) {
      const std::string text = message.get<std::string>();
      if (text.starts_with("IAsyncEvent: ")) events.push_back(text.substr(13));
    }
    return events;
  }
  // Starts a task with `method` and waits for its outcome: the first "Done" or "Error" of its id
  // that comes after the start, so that an outcome of an earlier task of the same id does not
  // count. "refused" when no task started, "none" when no outcome came within a minute.
  std::string RunTask(const std::string& source, const std::string& method, const Json& args) {
    const size_t seen = Events().size();
    const int id = host_.Call("x", method, args).get<int>();
    last_id_ = id;
    if (id <= 0) return "refused";
    const std::string done = source + ": Done: " + std::to_string(id);
    const std::string error = source + ": Error: " + std::to_string(id);
    std::string outcome = "none";
    Eventually([&] {
      const std::vector<std::string> events = Events();
      for (size_t at = seen; at < events.size(); ++at) {
        if (events[at] == done || events[at] == error) {
          outcome = events[at] == done ? "Done" : "Error";
          return true;
        }
      }
      return false;
    });
    return outcome;
  }
  std::string LogText() { return Read(log_).toStdString(); }

  // Waits until the event has come `times` times in all.
  bool AwaitEvent(const std::string& event, int times = 1) {
    return Eventually([&] { return std::ranges::count(Events(), event) >= times; });
  }

  int last_id_ = 0;
  QString root_;
  QString local_;
  QString log_;
  std::optional<PythonPeer> peer_;
  TillHost host_;
};

TEST_F(Swapora, PasswordsAreWriteOnlyYetUsed) {
  Serve();
  EXPECT_FALSE(host_.Send({{"get", "x"}, {"property", "Password"}}).value("ok", false));
  EXPECT_EQ(host_.Get("x", "Версия"), "1.0");
  EXPECT_EQ(host_.Call("x", "FileExists", {"/out/none.txt"}), 0);
  ASSERT_TRUE(Eventually([&] { return Read(log_).contains("FileExists: Result:=0"); }));
  const QByteArray log = Read(log_);
  EXPECT_TRUE(log.contains("Connecting at\"127.0.0.1\" by user \"cashier\".")) << log.toStdString();
  EXPECT_FALSE(log.contains("s3cret")) << log.toStdString();
}

// The header block ends its line as every line does, so that the first dated line starts one.
TEST_F(Swapora, TheLogOpensWithTheHeaderBlock) {
  ASSERT_TRUE(Eventually([&] { return Read(log_).contains("Starting..."); }));
  const QString log = FromAnsi(Read(log_));
  const QString rule(56, u'-');
  const QRegularExpression form(
      u"^\\r\\n\\r\\n"_s + rule + u"\\r\\nВерсия: \\d+\\.\\d+\\.\\d+\\.\\d+\\r\\n" + rule +
      u"\\r\\n\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} 0 Starting\\.\\.\\.\\r\\n");
  EXPECT_TRUE(form.match(log).hasMatch()) << log.toStdString();
}

// A failed check answers its code, but 0 from an asynchronous start; no transfer is tried. A path
// with a folder passes, a relative one too, and its transfer fails here for want of a server.
TEST_F(Swapora, PathChecksGiveTheirCodes) {
  struct Case {
    std::string method;
    Json args;
    int result;
  };
  const std::string local = Local(u"a.txt"_s).toStdString();
  const std::string folder = (local_ + u"/sub/").toStdString();
  const Case cases[] = {
      {"PutFile", {"", "/x/y.txt", 0, 0}, 0},
      {"PutFile", {"", "/x/y.txt", 1, 0}, -50},
      {"PutFile", {"a.txt", "/x/y.txt", 1, 0}, -51},
      {"PutFile", {"a.txt", "/x/y.txt", 0, 0}, 0},
      {"PutFile", {folder, "/x/y.txt", 1, 0}, -51},
      {"PutFile", {" sub\\a.txt ", "/x/y.txt", 1, 0}, 1},
      {"PutFile", {local, "/", 1, 0}, -50},
      {"PutFile", {local, "/dir/", 1, 0}, -52},
      {"GetFile", {"/x/y.txt", "a.txt", 1, 0, 0}, -51},
      {"GetFile", {"/x/y.txt", "a.txt", 0, 0, 0}, 0},
      {"GetFile", {"/x/y.txt", folder, 1, 0, 0}, -51},
      {"GetFile", {"/dir/", local, 1, 0, 0}, -52},
      {"PutFileConfirm", {"/"}, -50},
      {"CreateFileMonitor", {"/dir/", 1}, -52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + c.args.dump());
    EXPECT_EQ(host_.Call("x", c.method, c.args), c.result);
  }
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("PutFile: Result=-51"); })) << LogText();
}

TEST_F(Swapora, UploadPublishesVersionsThatADownloadFetchesAndConfirms) {
  Serve();
  Write(Remote(u"data.txt.$1"_s), "one;");
  Write(Remote(u"data.txt.$7"_s), "seven;");
  Write(Local(u"up.txt"_s), QByteArray(100000, 'u'));

  ASSERT_EQ(RunTask("UploadToFTP", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 10}),
            "Done")
      << LogText();
  EXPECT_EQ(Read(Remote(u"$data.txt.$$$"_s)), QByteArray(100000, 'u'));
  EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/data.txt"}), 0);
  EXPECT_EQ(Read(Remote(u"data.txt.$8"_s)).size(), 100000);
  EXPECT_EQ(host_.Call("x", "FileExists", {"/out/data.txt"}), 1);
  EXPECT_EQ(host_.Call("x", "GetFileList", {"/out/*"}), "data.txt");

  // The two newest of 1, 7 and 8, oldest first, in a fresh file.
  Write(Local(u"in.txt"_s), "stale");
  ASSERT_EQ(
      RunTask("DownloadFromFTP", "GetFile", {"/out/data.txt", Local(u"in.txt"_s).toStdString(), 0, 0, 2}),
      "Done")
      << LogText();
  EXPECT_EQ(Read(Local(u"in.txt"_s)), "seven;" + QByteArray(100000, 'u'));

  // Confirming deletes every version up to the newest that was seen.
  EXPECT_EQ(host_.Call("x", "GetFileConfirm", {"/out/data.txt"}), 0);
  EXPECT_FALSE(QFile::exists(Remote(u"data.txt.$1"_s)));
  EXPECT_FALSE(QFile::exists(Remote(u"data.txt.$8"_s)));
  EXPECT_EQ(host_.Call("x", "GetFileConfirm", {"/out/data.txt"}), 1);
  EXPECT_EQ(host_.Call("x", "FileExists", {"/out/data.txt"}), 0);
}

// The local folder may be one that other accounts write: a link that another planted there to a
// file of ours does not have that file sent, by FTP or by mail.
void PlantOthersLink(const QString& at, const QString& to) {
  ASSERT_TRUE(QFile::link(to, at)) << at.toStdString();
  ASSERT_EQ(lchown(at.toUtf8().constData(), 4242, 4242), 0);
}

TEST_F(Swapora, AFileThatAnotherAccountLinkedInTheLocalFolderIsNotUploaded) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a link of another account";
  Serve();
  const QString secret = TestPath(u"secret"_s);
  Write(secret, "the till's own");
  PlantOthersLink(Local(u"up.txt"_s), secret);
  EXPECT_EQ(RunTask("UploadToFTP", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0}),
            "Error");
  EXPECT_FALSE(QFile::exists(Remote(u"$data.txt.$$$"_s)));
  // A link of the till's own still is.
  QFile::remove(Local(u"up.txt"_s));
  ASSERT_TRUE(QFile::link(secret, Local(u"up.txt"_s)));
  ASSERT_EQ(RunTask("UploadToFTP", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0}),
            "Done")
      << LogText();
  EXPECT_EQ(Read(Remote(u"$data.txt.$$$"_s)), "the till's own");
  // A download into the name of such a link takes the link's place; the file it led to stays.
  Write(Remote(u"data.txt.$1"_s), "fetched;");
  const int id = host_.Call("x", "GetFile", {"/out/data.txt", Local(u"up.txt"_s).toStdString(), 0, 0, 0});
  ASSERT_GT(id, 0) << LogText();
  EXPECT_TRUE(AwaitEvent("DownloadFromFTP: Done: " + std::to_string(id))) << LogText();
  EXPECT_FALSE(QFileInfo(Local(u"up.txt"_s)).isSymLink());
  EXPECT_EQ(Read(Local(u"up.txt"_s)), "fetched;");
  EXPECT_EQ(Read(secret), "the till's own");
}

TEST_F(Swapora, AModalRunAnswersWithItsOutcome) {
  Serve();
  Write(Local(u"up.txt"_s), "modal");
  EXPECT_EQ(host_.Call("x", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/m.txt", 1, 0}), 0);
  EXPECT_EQ(Read(Remote(u"$m.txt.$$$"_s)), "modal");
  EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/m.txt"}), 0);
  EXPECT_EQ(host_.Call("x", "GetFile", {"/out/m.txt", Local(u"in.txt"_s).toStdString(), 1, 0, 0}), 0);
  EXPECT_EQ(Read(Local(u"in.txt"_s)), "modal");
  EXPECT_EQ(host_.Call("x", "GetFile", {"/out/none.txt", Local(u"in.txt"_s).toStdString(), 1, 0, 0}), 1);
  host_.Set("x", "Password", "wrong");
  EXPECT_EQ(host_.Call("x", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/m.txt", 1, 0}), 1);
  EXPECT_TRUE(std::ranges::none_of(Events(), [](const std::string& event) { return event.ends_with(": 0"); }))
      << "modal runs raise no events";
}

TEST_F(Swapora, ARefusedLoginIsAFailure) {
  Serve();
  host_.Set("x", "Password", "wrong");
  Write(Local(u"up.txt"_s), "payload");
  EXPECT_EQ(host_.Call("x", "FileExists", {"/out/data.txt"}), -1);
  EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/data.txt"}), 1);
  const int up = host_.Call("x", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0});
  ASSERT_GT(up, 0);
  EXPECT_TRUE(AwaitEvent("UploadToFTP: Error: " + std::to_string(up)));
  EXPECT_EQ(host_.Call("x", "GetTask", {0, 0, 0, "", "", 0, 0}), 0);
}

// A cut upload is a failure, and its confirmation publishes nothing of it.
TEST_F(Swapora, AConnectionLostInATransferIsAFailure) {
  Serve({u"--drop-on"_s, u"STOR"_s});
  Write(Local(u"up.txt"_s), "payload");
  const int up = host_.Call("x", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0});
  ASSERT_GT(up, 0);
  EXPECT_TRUE(AwaitEvent("UploadToFTP: Error: " + std::to_string(up)));
  EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/data.txt"}), 1);
  EXPECT_FALSE(QFile::exists(Remote(u"data.txt.$1"_s)));
}

// A failed transfer's line in the log names its task and nothing more: what went wrong is in the
// client's lines before it.
TEST_F(Swapora, AFailedTransferLogsItsTaskAlone) {
  Write(Local(u"up.txt"_s), "payload");
  const struct {
    const char* drop_on;
    const char* source;
    const char* method;
    Json args;
    const char* line;
  } cases[] = {
      {"STOR",
       "UploadToFTP",
       "PutFile",
       {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0},
       "Put error {"},
      {"RETR",
       "DownloadFromFTP",
       "GetFile",
       {"/out/a.txt", Local(u"a.txt"_s).toStdString(), 0, 0, 0},
       "Get error {"},
  };
  Write(Remote(u"a.txt.$1"_s), "one;");
  for (const auto& c : cases) {
    Serve({u"--drop-on"_s, QString::fromLatin1(c.drop_on)});
    ASSERT_EQ(RunTask(c.source, c.method, c.args), "Error") << c.method;
    const QString id = QString::number(last_id_);
    const QByteArray line = ToAnsi(u" "_s + id + u" " + QString::fromLatin1(c.line) + id + u")\r\n");
    EXPECT_TRUE(Eventually([&] { return Read(log_).contains(line); })) << LogText();
  }
}

// A stopped upload is a failure. Neither it nor the whole one before it is published by a
// confirmation, neither while it runs nor after: its part stays as the temporary file, for the
// next upload to replace.
TEST_F(Swapora, AStoppedUploadIsAFailure) {
  Serve({u"--slow"_s, u"0.02"_s});
  Write(Local(u"small.txt"_s), "whole");
  ASSERT_EQ(RunTask("UploadToFTP", "PutFile", {Local(u"small.txt"_s).toStdString(), "/out/data.txt", 0, 0}),
            "Done")
      << LogText();
  Write(Local(u"up.txt"_s), QByteArray(1 << 20, 'u'));
  const int up = host_.Call("x", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0});
  ASSERT_GT(up, 0);
  ASSERT_TRUE(Eventually([&] { return QFile(Remote(u"$data.txt.$$$"_s)).size() > 0; }));
  EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/data.txt"}), 1) << "an upload still running";
  EXPECT_EQ(host_.Call("x", "PutFileCancel", {up}), 0);
  // The stopped upload's slot is given to another task only once its thread has told its error:
  // no event of the stopped upload names the task that took the slot after it.
  const int watch = host_.Call("x", "CreateFileMonitor", {"/out/news.txt", 1});
  ASSERT_GT(watch, 0);
  if (watch == up) {
    // The log keeps the order in which its lines were told.
    const QByteArray given = "CreateFileMonitor: Result:=" + QByteArray::number(watch);
    ASSERT_TRUE(Eventually([&] { return Read(log_).contains(given); })) << LogText();
    const QByteArray log = Read(log_);
    const qsizetype error = log.indexOf("event(UploadToFTP, Error, " + QByteArray::number(up) + ")");
    EXPECT_NE(error, -1) << LogText();
    EXPECT_LT(error, log.indexOf(given)) << LogText();
  }
  EXPECT_EQ(host_.Call("x", "DeleteFileMonitor", {watch}), 0);
  EXPECT_TRUE(AwaitEvent("UploadToFTP: Error: " + std::to_string(up)));
  EXPECT_EQ(host_.Call("x", "PutFileCancel", {up}), 1);
  EXPECT_EQ(host_.Call("x", "PutFileCancel", {1025}), -1);
  EXPECT_EQ(std::ranges::count(Events(), "UploadToFTP: Done: " + std::to_string(up)), 0);
  EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/data.txt"}), 1);
  EXPECT_EQ(QDir(root_ + u"/out"_s).entryList(QDir::Files), QStringList{u"$data.txt.$$$"_s});
  EXPECT_LT(QFile(Remote(u"$data.txt.$$$"_s)).size(), 1 << 20);
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("PutFileConfirm: Result=1"); })) << LogText();
}

TEST_F(Swapora, AMonitorEndsWhenAVersionAppearsAndStopsOnRequest) {
  Serve();
  const int watch = host_.Call("x", "CreateFileMonitor", {"/out/news.txt", 1});
  ASSERT_GT(watch, 0);
  EXPECT_EQ(host_.Call("x", "TaskExists", {watch}), 1);
  Write(Remote(u"news.txt.$1"_s), "n");
  EXPECT_TRUE(AwaitEvent("FTPFileMonitor: Done: " + std::to_string(watch)));

  const int idle = host_.Call("x", "CreateFileMonitor", {"/out/quiet.txt", 1});
  ASSERT_GT(idle, 0);
  const Json answer = host_.Expect("x", "DeleteFileMonitor", {idle});
  EXPECT_EQ(answer["value"], 0) << answer.dump();
  EXPECT_TRUE(AwaitEvent("FTPFileMonitor: Error: " + std::to_string(idle)));
  EXPECT_EQ(host_.Call("x", "DeleteFileMonitor", {0}), -1);
  EXPECT_EQ(host_.Call("x", "DeleteFileMonitor", {5}), 1);
}

// The listing forms that tills meet: versions are read and taken in their numeric order, beyond 16
// bits too, and publishing numbers the next one after the newest.
TEST_F(Swapora, VersionsAreReadFromEveryListingForm) {
  for (const QString& form : {u"unix"_s, u"dos"_s, u"mlsd"_s, QString()}) {
    SCOPED_TRACE(form.isEmpty() ? "a real server" : form.toStdString());
    QDir(root_ + u"/out").removeRecursively();
    QDir().mkpath(root_ + u"/out/sub");
    Serve(form.isEmpty() ? QStringList() : QStringList{u"--listing"_s, form});
    Write(Remote(u"data.txt.$2"_s), "two;");
    Write(Remote(u"data.txt.$10"_s), "ten;");
    Write(Remote(u"data.txt.$70000"_s), "seventy thousand;");
    Write(Remote(u"data.txt.$x"_s), "not a version");
    Write(Remote(u"other.txt.$1"_s), "other");
    Write(Local(u"up.txt"_s), "next;");
    QStringList names = QString::fromStdString(host_.Call("x", "GetFileList", {"/out/*"})).split(u';');
    names.sort();
    EXPECT_EQ(names, (QStringList{u"data.txt"_s, u"other.txt"_s})) << "each once, in the order listed";
    ASSERT_EQ(RunTask("UploadToFTP", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0}),
              "Done")
        << LogText();
    EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/data.txt"}), 0);
    EXPECT_EQ(Read(Remote(u"data.txt.$70001"_s)), "next;");
    ASSERT_EQ(
        RunTask("DownloadFromFTP", "GetFile", {"/out/data.txt", Local(u"in.txt"_s).toStdString(), 0, 0, 0}),
        "Done")
        << LogText();
    EXPECT_EQ(Read(Local(u"in.txt"_s)), "two;ten;seventy thousand;next;");
    EXPECT_EQ(host_.Call("x", "GetFileConfirm", {"/out/data.txt"}), 0);
    EXPECT_EQ(QDir(root_ + u"/out"_s).entryList(QDir::Files),
              (QStringList{u"data.txt.$x"_s, u"other.txt.$1"_s}));
  }
}

// A listing that cannot be trusted lists nothing: each step that needs it fails and says why, and
// nothing is published, fetched or written.
TEST_F(Swapora, AListingOfNoFormOrWithANameOutsideTheFolderFails) {
  struct Case {
    const char* form;
    const char* line;
    const char* log;
  };
  const Case cases[] = {
      {"unix", "this line fits no listing form", "fits no listing form"},
      {"dos", "garbled line", "fits no listing form"},
      {"unix", "-rw-r--r-- 1 owner group 5 Dec 01 10:00 ../data.txt.$9", "is not a name within the folder"},
      {"mlsd", "type=file;size=5; ../data.txt.$9", "is not a name within the folder"},
      {"mlsd", "no facts here", "fits no listing form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    QDir(root_ + u"/out").removeRecursively();
    QDir().mkpath(root_ + u"/out");
    QFile::remove(Local(u"in.txt"_s));
    Serve({u"--listing"_s, QString::fromLatin1(c.form), u"--extra-line"_s, QString::fromLatin1(c.line)});
    Write(Remote(u"data.txt.$1"_s), "one;");
    Write(Remote(u"$data.txt.$$$"_s), "waiting");
    Write(Local(u"up.txt"_s), "payload");
    EXPECT_EQ(host_.Call("x", "PutFileConfirm", {"/out/data.txt"}), 1);
    EXPECT_FALSE(QFile::exists(Remote(u"data.txt.$2"_s))) << "nothing is published under a guessed number";
    EXPECT_EQ(host_.Call("x", "FileExists", {"/out/data.txt"}), -1);
    EXPECT_EQ(host_.Call("x", "GetFileList", {"/out/*"}), "");
    EXPECT_EQ(host_.Call("x", "GetFile", {"/out/data.txt", Local(u"in.txt"_s).toStdString(), 0, 0, 0}), 0);
    EXPECT_EQ(RunTask("UploadToFTP", "PutFile", {Local(u"up.txt"_s).toStdString(), "/out/data.txt", 0, 0}),
              "Error");
    EXPECT_EQ(Read(Remote(u"$data.txt.$$$"_s)), "waiting");
    EXPECT_FALSE(QFile::exists(Local(u"in.txt"_s)));
    EXPECT_FALSE(QFile::exists(root_ + u"/data.txt.$9"_s));
    EXPECT_TRUE(Eventually([&] { return Read(log_).contains(c.log); })) << LogText();
    QFile::remove(log_);
  }
}

// With a short reply time-out, a server that stalls in a file, sends past its end or answers what
// no FTP server answers fails the task within that time, and no partial file takes the local name.
TEST_F(Swapora, AServerThatStallsOrRunsOnFailsWithinItsTimeOut) {
  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                 [&](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", 1); });
  const QStringList cases[] = {
      {u"--retr"_s, u"stall"_s},
      {u"--retr"_s, u"endless"_s},
      {u"--reply"_s, u"RETR=1234 Out of range"_s},
      {u"--reply"_s, u"RETR=999 Out of range"_s},
  };
  for (const QStringList& extra : cases) {
    SCOPED_TRACE(extra.join(u' ').toStdString());
    Serve(extra);
    Write(Remote(u"data.txt.$1"_s), QByteArray(200000, 'd'));
    Write(Local(u"in.txt"_s), "stale");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(
        RunTask("DownloadFromFTP", "GetFile", {"/out/data.txt", Local(u"in.txt"_s).toStdString(), 0, 0, 0}),
        "Error");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(QFile::exists(Local(u"in.txt"_s)));
    EXPECT_EQ(QDir(local_).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "no part of the download is left";
  }
}

// Confirming deletes exactly what was fetched; when the server refuses a delete the confirmation
// fails and a later one deletes the rest.
TEST_F(Swapora, AConfirmationThatCouldNotDeleteFailsAndCanBeRepeated) {
  Serve();
  Write(Remote(u"data.txt.$1"_s), "one;");
  Write(Remote(u"data.txt.$2"_s), "two;");
  ASSERT_EQ(
      RunTask("DownloadFromFTP", "GetFile", {"/out/data.txt", Local(u"in.txt"_s).toStdString(), 0, 0, 0}),
      "Done")
      << LogText();
  Write(Remote(u"data.txt.$3"_s), "three;");
  Serve({u"--refuse"_s, u"DELE"_s});
  EXPECT_EQ(host_.Call("x", "GetFileConfirm", {"/out/data.txt"}), 1);
  EXPECT_TRUE(QFile::exists(Remote(u"data.txt.$1"_s)));
  Serve();
  EXPECT_EQ(host_.Call("x", "GetFileConfirm", {"/out/data.txt"}), 0);
  EXPECT_EQ(QDir(root_ + u"/out"_s).entryList(QDir::Files), QStringList{u"data.txt.$3"_s});
  EXPECT_EQ(host_.Call("x", "GetFileConfirm", {"/out/data.txt"}), 1);
}

// A download stopped after its last version came but before its end ends as stopped: no local
// file, nothing to confirm, every version still on the server. It never reports Done while its
// versions stay unconfirmable, which would have 1C take them twice.
TEST_F(Swapora, ADownloadStoppedBeforeItsEndIsStoppedWhole) {
  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                 [&](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", 5); });
  Serve({u"--quit-delay"_s, u"3"_s});
  Write(Remote(u"a.txt.$1"_s), "one;");
  const size_t seen = Events().size();
  const int id = host_.Call("x", "GetFile", {"/out/a.txt", Local(u"a.txt"_s).toStdString(), 0, 0, 0});
  ASSERT_GT(id, 0);
  ASSERT_TRUE(Eventually([&] { return Read(log_).contains("Get done {" + QByteArray::number(id) + ")"); }));
  EXPECT_EQ(host_.Call("x", "GetFileCancel", {id}), 0);
  const std::string done = "DownloadFromFTP: Done: " + std::to_string(id);
  const std::string error = "DownloadFromFTP: Error: " + std::to_string(id);
  ASSERT_TRUE(Eventually([&] {
    const std::vector<std::string> events = Events();
    return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(seen), events.end(),
                       [&](const std::string& event) { return event == done || event == error; });
  }));
  const std::vector<std::string> events = Events();
  EXPECT_EQ(std::count(events.begin() + static_cast<std::ptrdiff_t>(seen), events.end(), error), 1)
      << LogText();
  EXPECT_EQ(std::count(events.begin() + static_cast<std::ptrdiff_t>(seen), events.end(), done), 0);
  EXPECT_FALSE(QFile::exists(Local(u"a.txt"_s)));
  EXPECT_EQ(host_.Call("x", "GetFileConfirm", {"/out/a.txt"}), 1);
  EXPECT_EQ(Read(Remote(u"a.txt.$1"_s)), "one;");
}

// A line break in a remote path would send FTP commands of its own: here a DELE of another file's
// versions, once with the upload's name and once with the version's.
TEST_F(Swapora, LineBreaksInRemotePathsAreRefused) {
  Serve();
  Write(root_ + u"/victim.$1"_s, "published");
  Write(root_ + u"/victim.$$$"_s, "uploading");
  Write(root_ + u"/$x.$$$"_s, "mine");
  for (const char* path : {"/x\r\nDELE victim", "/x\nDELE victim", "/x\rDELE victim"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(host_.Call("x", "PutFileConfirm", {path}), 1);
    EXPECT_EQ(Read(root_ + u"/victim.$1"_s), "published");
    EXPECT_EQ(Read(root_ + u"/victim.$$$"_s), "uploading");
  }
  EXPECT_EQ(Read(root_ + u"/$x.$$$"_s), "mine");
  // Nor may a login add commands to its USER or PASS line.
  host_.Set("x", "Password", "s3cret\r\nDELE victim.$1");
  EXPECT_EQ(host_.Call("x", "FileExists", {"/victim"}), -1);
  host_.Set("x", "Password", "s3cret");
  host_.Set("x", "UserName", "cashier\r\nPASS s3cret\r\nDELE victim.$1");
  EXPECT_EQ(host_.Call("x", "FileExists", {"/victim"}), -1);
  EXPECT_EQ(Read(root_ + u"/victim.$1"_s), "published");
}

TEST(SwaporaMail, EncodedWordsAreDecodedInEitherCase) {
  EXPECT_EQ(swapora::DecodeWord(u"=?utf-8?B?IyNAQCYmYS50eHQ=?="_s), u"##@@&&a.txt");
  EXPECT_EQ(swapora::DecodeWord(u"=?UTF-8?B?IyNAQCYmYS50eHQ=?="_s), u"##@@&&a.txt");
  EXPECT_EQ(swapora::DecodeWord(u"##@@&&a.txt"_s), u"##@@&&a.txt");
  EXPECT_EQ(swapora::MailFileName(u"C:\\out\\a.txt"_s), u"a.txt");
}

// The mailbox of one shop: by default real servers, aiosmtpd taking mails into a Maildir that
// dovecot serves by POP3; the strict stand for what no real server does.
class SwaporaMailbox : public Swapora {
 protected:
  void Post(const QStringList& extra = {}) {
    real_.emplace(u"stands/exchange/real_mail.py"_s, QStringList{u"shop"_s, u"p0p"_s} + extra);
    const int pop3 = real_->Process().ReadLine(Deadline::After(60s)).value_or(QByteArray()).toInt();
    mailbox_ =
        QString::fromUtf8(real_->Process().ReadLine(Deadline::After(60s)).value_or(QByteArray()).trimmed());
    ASSERT_GT(pop3, 0);
    ASSERT_TRUE(QDir(mailbox_ + u"/new"_s).exists()) << mailbox_.toStdString();
    folders_ = {mailbox_ + u"/new"_s, mailbox_ + u"/cur"_s};
    Point(real_->Port(), pop3);
  }
  void PostToStand(const QStringList& smtp_extra = {}, const QStringList& pop3_extra = {}) {
    mailbox_ = QDir(TestPath()).filePath(u"mailbox"_s);
    folders_ = {mailbox_};
    smtp_.emplace(u"stands/exchange/mail_peer.py"_s, QStringList{u"smtp"_s, mailbox_} + smtp_extra);
    pop3_.emplace(
        u"stands/exchange/mail_peer.py"_s,
        QStringList{u"pop3"_s, mailbox_, u"--user"_s, u"shop"_s, u"--password"_s, u"p0p"_s} + pop3_extra);
    Point(smtp_->Port(), pop3_->Port());
  }
  void Point(int smtp, int pop3) {
    pop3_port_ = pop3;
    host_.Set("x", "SMTPHost", "127.0.0.1");
    host_.Set("x", "SMTPPort", smtp);
    host_.Set("x", "EMailName", "till@shop.test");
    host_.Set("x", "POP3Host", "127.0.0.1");
    host_.Set("x", "POP3Port", pop3);
    host_.Set("x", "POP3UserName", "shop");
    host_.Set("x", "POP3Password", "p0p");
  }
  // A mail that another sender left; the server numbers them in the order in which they were left.
  void Leave(const QByteArray& mail) {
    Write(folders_.front() + u"/" + QString::number(++left_).rightJustified(6, u'0'), mail);
  }
  void EmptyMailbox() {
    for (const QString& folder : folders_) {
      for (const QString& name : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + u"/" + name);
    }
  }
  int Mails() {
    qsizetype mails = 0;
    for (const QString& folder : folders_) mails += QDir(folder).entryList(QDir::Files).size();
    return static_cast<int>(mails);
  }

  // Two mails for a.txt on a mail server run with `pop3_fault`: the receive fails, logging
  // `logged`, with the waiting file as it was and both mails kept; on a sound server the next
  // receive appends each of them once and deletes them.
  void ExpectAFailedReceiveToKeepAllAndTheNextToTakeEachOnce(const QStringList& pop3_fault,
                                                             const char* logged);

  int left_ = 0;
  int pop3_port_ = 0;
  QString mailbox_;
  QStringList folders_;
  std::optional<PythonPeer> real_;
  std::optional<PythonPeer> smtp_;
  std::optional<PythonPeer> pop3_;
};

TEST_F(SwaporaMailbox, FilesGoOutByMailAndAreCollectedAndConfirmed) {
  Post();
  EXPECT_EQ(
      host_.Call("x", "SendEMail", {(Local(u"gone.txt"_s) + u"\\").toStdString(), "hq@shop.test", 0, 0}), -1);
  for (const char* part : {"first;", "second;"}) {
    Write(Local(u"a.txt"_s), part);
    ASSERT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0}),
              "Done")
        << LogText();
    EXPECT_FALSE(QFile::exists(Local(u"a.txt"_s))) << "a file that went out is deleted";
  }
  // A step of 100 reports once, at the end.
  Write(Local(u"other.txt"_s), QByteArray(300000, 'o'));
  ASSERT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"other.txt"_s).toStdString(), "hq@shop.test", 0, 100}),
            "Done")
      << LogText();
  const int other = last_id_;
  EXPECT_EQ(std::ranges::count(Events(), "SendEMail: Indicator: " + std::to_string(other) + ";100"), 1);
  ASSERT_EQ(Mails(), 3);

  const int watch = host_.Call("x", "CreateEMailMonitor", {Local(u"a.txt"_s).toStdString(), 1});
  ASSERT_GT(watch, 0);
  EXPECT_TRUE(AwaitEvent("EMailMonitor: Done: " + std::to_string(watch)));

  ASSERT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Done") << LogText();
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "first;second;");
  EXPECT_EQ(Mails(), 1) << "the mail of another file stays";

  Write(Local(u"a.txt"_s), "old");
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {Local(u"a.txt"_s).toStdString()}), 0);
  EXPECT_EQ(Read(Local(u"a.txt"_s)), "old\r\nfirst;second;");
  EXPECT_FALSE(QFile::exists(Local(u"%a.txt"_s)));
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {Local(u"a.txt"_s).toStdString()}), 1);
}

TEST_F(SwaporaMailbox, AFileThatAnotherAccountLinkedInTheLocalFolderIsNotMailed) {
  ASSERT_TRUE(RunsAsRoot()) << "only root can plant a link of another account";
  Post();
  const QString secret = TestPath(u"secret"_s);
  Write(secret, "the till's own");
  PlantOthersLink(Local(u"a.txt"_s), secret);
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0}),
            "Error");
  EXPECT_EQ(Mails(), 0);
  EXPECT_EQ(Read(secret), "the till's own");
  // A link of the till's own is mailed, and the link goes once the mail is out; the file stays.
  ASSERT_TRUE(QFile::remove(Local(u"a.txt"_s)));
  ASSERT_TRUE(QFile::link(secret, Local(u"a.txt"_s)));
  ASSERT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0}),
            "Done")
      << LogText();
  EXPECT_EQ(Mails(), 1);
  EXPECT_FALSE(QFileInfo(Local(u"a.txt"_s)).isSymLink());
  EXPECT_EQ(Read(secret), "the till's own");
}

// A receive reports its progress over the mails it fetches, each time the percentage has grown by
// the step, up to 100 before its Done; a step of 0 reports nothing.
TEST_F(SwaporaMailbox, AReceiveRaisesItsProgressByTheStep) {
  Post();
  const auto send_two = [&] {
    for (const char part : {'a', 'b'}) {
      Write(Local(u"a.txt"_s), QByteArray(200000, part));
      ASSERT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0}),
                "Done")
          << LogText();
    }
    ASSERT_EQ(Mails(), 2);
  };
  // What the receive raised, in order: its percentages and then whether its Done came last.
  const auto receive = [&](int step) {
    const size_t seen = Events().size();
    EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, step}), "Done")
        << LogText();
    const std::string prefix = "GetEMail: Indicator: " + std::to_string(last_id_) + ";";
    const std::vector<std::string> events = Events();
    std::vector<int> percents;
    for (size_t at = seen; at < events.size(); ++at) {
      if (events[at].starts_with(prefix)) {
        percents.push_back(std::stoi(events[at].substr(prefix.size())));
      } else if (events[at].starts_with("GetEMail: Indicator: ")) {
        ADD_FAILURE() << events[at];
      }
    }
    const std::string done = "GetEMail: Done: " + std::to_string(last_id_);
    EXPECT_EQ(std::ranges::find(events.begin() + static_cast<std::ptrdiff_t>(seen), events.end(), done) -
                  events.begin(),
              static_cast<std::ptrdiff_t>(events.size()) - 1)
        << "the Done comes after every Indicator";
    return percents;
  };
  send_two();
  const std::vector<int> percents = receive(1);
  ASSERT_GE(percents.size(), 3u) << "the percentage of two mails grows while they come";
  EXPECT_TRUE(std::ranges::is_sorted(percents) && std::ranges::adjacent_find(percents) == percents.end());
  EXPECT_GT(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), QByteArray(200000, 'a') + QByteArray(200000, 'b'));
  EXPECT_EQ(Mails(), 0);

  send_two();
  EXPECT_EQ(receive(0), std::vector<int>{}) << "a step of 0 reports nothing";
  send_two();
  EXPECT_EQ(receive(100), std::vector<int>{100}) << "a step of 100 reports once, at the end";
}

TEST_F(SwaporaMailbox, ARefusedLoginOrAMissingFileIsAFailure) {
  Post({u"--smtp-user"_s, u"till"_s, u"--smtp-password"_s, u"smtp"_s});
  Write(Local(u"a.txt"_s), "payload");
  const Json send{Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0};
  host_.Set("x", "SMTPUserName", "till");
  host_.Set("x", "SMTPPassword", "smtp");
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", send), "Error") << "the server asks for a login";
  EXPECT_TRUE(QFile::exists(Local(u"a.txt"_s)));
  host_.Set("x", "SMTPAuth", 1);
  host_.Set("x", "SMTPPassword", "wrong");
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", send), "Error") << LogText();
  EXPECT_EQ(last_id_, 1) << "a failed task frees its slot at once";
  // 1C writes a flag as a boolean: true turns the login on as 1 does.
  host_.Set("x", "SMTPAuth", true);
  host_.Set("x", "SMTPPassword", "smtp");
  ASSERT_EQ(RunTask("SendEMail", "SendEMail", send), "Done") << LogText();
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", send), "Error") << "the file is gone";
  EXPECT_EQ(last_id_, 2) << "a finished task keeps its slot";

  host_.Set("x", "POP3Password", "wrong");
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Error");
  EXPECT_EQ(Mails(), 1);
  EXPECT_FALSE(QFile::exists(Local(u"%a.txt"_s)));
}

TEST_F(SwaporaMailbox, AModalRunAnswersWithItsOutcome) {
  Post();
  Write(Local(u"a.txt"_s), "modal");
  EXPECT_EQ(host_.Call("x", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 1, 0}), 0);
  EXPECT_EQ(host_.Call("x", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 1, 0}), 1)
      << "the file went out with the first mail";
  EXPECT_EQ(host_.Call("x", "GetEMail", {Local(u"a.txt"_s).toStdString(), 1, 0}), 0);
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "modal");
  EXPECT_EQ(host_.Call("x", "GetEMail", {Local(u"a.txt"_s).toStdString(), 1, 0}), 1)
      << "the mailbox is empty";
  EXPECT_TRUE(Events().empty() || std::ranges::none_of(Events(), [](const std::string& event) {
                return event.starts_with("SendEMail") || event.starts_with("GetEMail");
              }));
}

TEST_F(SwaporaMailbox, TlsTrustsOnlyAVerifiedServer) {
  const TestCertificates certificates;
  Post(QStringList{u"--smtp-user"_s, u"till"_s, u"--smtp-password"_s, u"Sm7p-secret"_s} +
       certificates.ServerArguments());
  host_.Set("x", "SMTPAuth", 1);
  host_.Set("x", "UseSSL", true);
  host_.Set("x", "SMTPUserName", "till");
  host_.Set("x", "SMTPPassword", "Sm7p-secret");
  Write(Local(u"a.txt"_s), "secure");
  const Json send{Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0};
  // Without the authority that issued the server's certificate the server is not trusted, and
  // that is told at the handshake, long before any time-out.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", send), "Error");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(Mails(), 0);
  EXPECT_TRUE(QFile::exists(Local(u"a.txt"_s)));
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("Can not send message: "); }));

  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                 [&](RegistryKey& key) { key.SetText(u"CAFile", certificates.ca_file); });
  ASSERT_EQ(RunTask("SendEMail", "SendEMail", send), "Done") << LogText();
  ASSERT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Done") << LogText();
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "secure");
  // Both servers had the passwords, and no log line did.
  ASSERT_TRUE(Eventually([&] { return Read(log_).contains("Event=GetEMail Source=Done"); }));
  EXPECT_FALSE(Read(log_).contains("Sm7p-secret")) << LogText();
  EXPECT_FALSE(Read(log_).contains("p0p")) << LogText();
}

// Run as root with the authorities' file in another account's folder: whatever that account puts at
// the name fails the send and the receive at once, with nothing sent, and is read no further than
// such a file may hold; a file of that account's own is still taken.
TEST_F(SwaporaMailbox, AnAuthoritiesFileThatAnotherAccountPutsAtItsNameFailsAtOnce) {
  ASSERT_TRUE(RunsAsRoot());
  const TestCertificates certificates;
  Post(QStringList{u"--smtp-user"_s, u"till"_s, u"--smtp-password"_s, u"Sm7p-secret"_s} +
       certificates.ServerArguments());
  host_.Set("x", "SMTPAuth", 1);
  host_.Set("x", "UseSSL", true);
  host_.Set("x", "SMTPUserName", "till");
  host_.Set("x", "SMTPPassword", "Sm7p-secret");
  Write(Local(u"a.txt"_s), "secure");
  const Json send{Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0};
  const Json receive{Local(u"a.txt"_s).toStdString(), 0, 0};
  const auto trust = [&](const QString& file) {
    UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                   [&](RegistryKey& key) { key.SetText(u"CAFile", file); });
  };
  for (const Planted what : kPlanted) {
    SCOPED_TRACE(Name(what));
    OthersFolder folder(TestPath(u"others"_s));
    Plant(folder, u"ca.pem", what, certificates.ca_file);
    trust(folder.PathOf(u"ca.pem"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTask("SendEMail", "SendEMail", send), "Error") << LogText();
    EXPECT_EQ(RunTask("GetEMail", "GetEMail", receive), "Error") << LogText();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    folder.Unjam();
    EXPECT_EQ(Mails(), 0);
    HeldFolder::Open(folder.Path()).Remove(u"ca.pem"_s);  // what Damage would read
    EXPECT_EQ(folder.Damage(), "");
  }
  EXPECT_TRUE(Read(log_).contains("Can not send message: Problem with the SSL CA cert")) << LogText();
  EXPECT_TRUE(Read(log_).contains("Can not connect to POP3 server: Problem with the SSL CA cert"))
      << LogText();

  OthersFolder folder(TestPath(u"others"_s));
  HeldFile own = HeldFolder::Open(folder.Path()).CreateFile(u"ca.pem"_s, 0644);
  own.Write(ReadFile(certificates.ca_file));
  own.GiveTo({.account = 65534, .group = 65534});
  trust(folder.PathOf(u"ca.pem"));
  ASSERT_EQ(RunTask("SendEMail", "SendEMail", send), "Done") << LogText();
  ASSERT_EQ(RunTask("GetEMail", "GetEMail", receive), "Done") << LogText();
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "secure");
  const int64_t peak = PeakMemoryOf(host_.Process().Id());
  RecordProperty("peak memory of the host, MB", std::to_string(peak >> 20));
  EXPECT_LT(peak, MemoryBound(int64_t{300} << 20));
}

// A file that cannot take the collected mails (here one on a full disk) fails the confirmation and
// keeps the waiting file, so that a repeated confirmation puts them in once.
TEST_F(Swapora, AConfirmationThatCouldNotWriteKeepsTheWaitingFile) {
  Write(Local(u"%a.txt"_s), "first;second;");
  ASSERT_TRUE(QFile::link(u"/dev/full"_s, Local(u"a.txt"_s)));
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {Local(u"a.txt"_s).toStdString()}), 1);
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "first;second;");
  ASSERT_TRUE(QFile::remove(Local(u"a.txt"_s)));
  Write(Local(u"a.txt"_s), "old");
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {Local(u"a.txt"_s).toStdString()}), 0);
  EXPECT_EQ(Read(Local(u"a.txt"_s)), "old\r\nfirst;second;");
  EXPECT_FALSE(QFile::exists(Local(u"%a.txt"_s)));
}

// A mail as another sender may leave it in the mailbox: "a.txt" marked, with `parts` after the
// headers.
QByteArray MarkedMail(const QByteArray& parts) {
  return "From: <hq@shop.test>\r\nSubject: ##@@&&a.txt\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n" +
         parts;
}
QByteArray Attachment(const QByteArray& name, const QByteArray& base64) {
  return "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
         name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64 + "\r\n";
}

void SwaporaMailbox::ExpectAFailedReceiveToKeepAllAndTheNextToTakeEachOnce(const QStringList& pop3_fault,
                                                                           const char* logged) {
  PostToStand({}, pop3_fault);
  Leave(MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n"));      // first;
  Leave(MarkedMail(Attachment("a.txt", "c2Vjb25kOw==") + "--b--\r\n"));  // second;
  Write(Local(u"%a.txt"_s), "kept;");
  const std::string a_txt = Local(u"a.txt"_s).toStdString();
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Error");
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;");
  EXPECT_EQ(Mails(), 2);
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains(logged); })) << LogText();
  PostToStand({}, {});
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Done") << LogText();
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;first;second;");
  EXPECT_EQ(Mails(), 0);
}

// A marked mail that does not carry the file stays on the server for a later run, and the mails
// that carry it are collected all the same; with nothing else to take, the receive found no mail.
TEST_F(SwaporaMailbox, AMailWithoutTheFileStaysAndTheOthersAreCollected) {
  Post();
  const QByteArray strays[] = {
      MarkedMail(Attachment("b.txt", "c3RyYXk7") + "--b--\r\n"),
      "From: <hq@shop.test>\r\nSubject: ##@@&&a.txt\r\n\r\nno file here\r\n",
  };
  Leave(MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n"));  // first;
  for (const QByteArray& stray : strays) Leave(stray);
  Leave(MarkedMail(Attachment("a.txt", "c2Vjb25kOw==") + "--b--\r\n"));  // second;
  const std::string a_txt = Local(u"a.txt"_s).toStdString();
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Done") << LogText();
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "first;second;");
  EXPECT_EQ(Mails(), 2) << "the mails without the file stay";
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("has no attachment \"a.txt\"; it stays"); }))
      << LogText();
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {a_txt}), 0);
  EXPECT_EQ(Read(Local(u"a.txt"_s)), "first;second;");

  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Error");
  EXPECT_FALSE(QFile::exists(Local(u"%a.txt"_s)));
  EXPECT_EQ(Mails(), 2);
}

// A marked mail whose attachment is cut short fails the whole receive: the waiting file stays as it
// was and every mail stays on the server, the whole ones too.
TEST_F(SwaporaMailbox, AMailCutShortFailsTheReceiveAndKeepsEveryMail) {
  struct Case {
    const char* what;
    QByteArray mail;
    const char* log;
  };
  Post();
  const Case cases[] = {
      {"no closing boundary", MarkedMail(Attachment("a.txt", "Zmlyc3Q7")), "is cut short"},
      {"Base64 cut short", MarkedMail(Attachment("a.txt", "Zmlyc3") + "--b--\r\n"), "is cut short"},
      {"no parts at all", MarkedMail("first;\r\n"), "is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyMailbox();
    Leave(MarkedMail(Attachment("a.txt", "d2hvbGU7") + "--b--\r\n"));
    Leave(c.mail);
    Write(Local(u"%a.txt"_s), "kept;");
    EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Error");
    EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;");
    EXPECT_EQ(Mails(), 2);
    EXPECT_TRUE(Eventually([&] { return Read(log_).contains(c.log); })) << LogText();
    QFile::remove(log_);
  }
  // Once the bad mail is gone the whole one is taken, and deleted only after.
  EmptyMailbox();
  Leave(MarkedMail(Attachment("a.txt", "d2hvbGU7") + "--b--\r\n"));
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Done") << LogText();
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;whole;");
  EXPECT_EQ(Mails(), 0);
}

// A mail server is given minutes to take a connection: one that has taken it but not yet greeted
// keeps a send and a receive waiting past the 15 s of an FTP connection, up to the reply time-out
// when that is the shorter.
TEST_F(SwaporaMailbox, AMailServerThatDoesNotGreetIsWaitedForPastFifteenSeconds) {
  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                 [&](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", 17); });
  const TcpListener silent;  // the system takes the connections; nothing ever answers them
  Point(silent.Port(), silent.Port());
  Write(Local(u"b.txt"_s), "waiting");
  const auto started = std::chrono::steady_clock::now();
  const int send = host_.Call("x", "SendEMail", {Local(u"b.txt"_s).toStdString(), "hq@shop.test", 0, 0});
  const int receive = host_.Call("x", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0});
  ASSERT_TRUE(AwaitEvent("SendEMail: Error: " + std::to_string(send)));
  const auto sent = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(AwaitEvent("GetEMail: Error: " + std::to_string(receive)));
  const auto received = std::chrono::steady_clock::now() - started;
  std::printf(
      "Not greeted: the send failed after %lld ms, the receive after %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(sent).count()),
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(received).count()));
  EXPECT_GE(sent, 16s);
  EXPECT_GE(received, 16s);
  EXPECT_LT(received, 30s);
  EXPECT_EQ(Read(Local(u"b.txt"_s)), "waiting");
}

// What no real server does: a mail without end, a send whose last reply never comes. Each fails
// within its time-out, with the files as they were.
TEST_F(SwaporaMailbox, AServerThatSendsWithoutEndOrStallsFailsWithinItsTimeOut) {
  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                 [&](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", 1); });
  PostToStand({u"--data"_s, u"stall"_s}, {u"--retr"_s, u"endless"_s});
  Leave(MarkedMail(Attachment("a.txt", "d2hvbGU7") + "--b--\r\n"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Error");
  EXPECT_FALSE(QFile::exists(Local(u"%a.txt"_s)));
  EXPECT_EQ(Mails(), 1);
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("goes on past its size"); })) << LogText();

  Write(Local(u"b.txt"_s), "stalled");
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"b.txt"_s).toStdString(), "hq@shop.test", 0, 0}),
            "Error");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  EXPECT_EQ(Read(Local(u"b.txt"_s)), "stalled") << "a mail not known to have gone out keeps its file";
}

// A server that takes the mail's data and never answers its end keeps the send waiting for one
// reply time-out, not for one more after it.
TEST_F(SwaporaMailbox, ASendWhoseEndIsNotAnsweredWaitsOneTimeOut) {
  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                 [&](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", 3); });
  PostToStand({u"--data"_s, u"stall"_s}, {});
  Write(Local(u"b.txt"_s), "stalled");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"b.txt"_s).toStdString(), "hq@shop.test", 0, 0}),
            "Error");
  const auto spent = std::chrono::steady_clock::now() - started;
  std::printf("The send failed after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
  EXPECT_GE(spent, 3s);
  EXPECT_LT(spent, 5s) << "the reply time-out came twice";
  EXPECT_EQ(Read(Local(u"b.txt"_s)), "stalled") << "a mail not known to have gone out keeps its file";
}

// A mail that stays on the server would be collected again and reach the file twice: a refused
// delete fails the receive and leaves the waiting file as it was.
TEST_F(SwaporaMailbox, ARefusedDeleteTakesTheWaitingFileBack) {
  PostToStand({}, {u"--dele"_s, u"refuse"_s});
  Leave(MarkedMail(Attachment("a.txt", "d2hvbGU7") + "--b--\r\n"));
  Write(Local(u"%a.txt"_s), "kept;");
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Error");
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;");
  EXPECT_EQ(Mails(), 1);
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("POP3 delete message error: "); })) << LogText();
}

// A server that deletes one of the collected mails and keeps refusing the other: the waiting file
// keeps both, and the receives after it delete the one left without appending it again, refusing
// a confirmation until it is gone. Each mail reaches the file once.
TEST_F(SwaporaMailbox, AMailTheServerKeepsIsDeletedLaterAndAppendedOnce) {
  const QString keep = TestPath(u"keep"_s);
  ASSERT_TRUE(QDir().mkpath(keep));
  PostToStand({}, {u"--keep"_s, keep});
  Leave(MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n"));      // first;
  Leave(MarkedMail(Attachment("a.txt", "c2Vjb25kOw==") + "--b--\r\n"));  // second;
  const QString refused = keep + u"/" + QString::number(left_).rightJustified(6, u'0');
  Write(refused, "");
  Write(Local(u"%a.txt"_s), "kept;");
  const std::string a_txt = Local(u"a.txt"_s).toStdString();
  for (int receive = 0; receive < 2; ++receive) {
    SCOPED_TRACE(receive);
    EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Error");
    EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;first;second;");
    EXPECT_EQ(Mails(), 1);
    EXPECT_NE(host_.Call("x", "GetEMailConfirm", {a_txt}), 0) << "the waiting file may still change";
  }
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("only some of the collected mails"); }))
      << LogText();
  ASSERT_TRUE(QFile::remove(refused));
  Leave(MarkedMail(Attachment("a.txt", "dGhpcmQ7") + "--b--\r\n"));  // third;
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Done") << LogText();
  EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;first;second;third;");
  EXPECT_EQ(Mails(), 0);
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {a_txt}), 0);
  EXPECT_EQ(Read(Local(u"a.txt"_s)), "kept;first;second;third;");
}

// A QUIT answered +OK does not make a receive done: a server that kept the mails all the same (as a
// session whose replies went out of step may end) has the waiting file taken back, and the next
// receive appends each mail once.
TEST_F(SwaporaMailbox, AReceiveIsDoneOnlyWhenTheMailsAreGone) {
  ExpectAFailedReceiveToKeepAllAndTheNextToTakeEachOnce({u"--quit"_s, u"forget"_s}, "answered QUIT but kept");
}

// A listing that comes twice puts the session's later answers one behind its commands: RETR 2
// brings the first mail, and a delete of number 2 would take the second, never stored. The answer
// to UIDL, a mail, tells so before anything is appended or deleted, and the next receive takes both.
// A repeat that comes in one read with the answer after it runs into that answer's body: a RETR
// then brings a mail with the next answer behind it, the first mail once more with the second's
// answer behind it (whose delete would take the second, never stored), and the session is back in
// step. Such a body fails the receive as well.
TEST_F(SwaporaMailbox, AReplyThatComesTwiceFailsTheReceiveBeforeItAppendsOrDeletes) {
  const QStringList faults[] = {
      {u"--list"_s, u"twice"_s}, {u"--retr"_s, u"twice"_s}, {u"--retr"_s, u"double"_s}};
  for (const QStringList& fault : faults) {
    SCOPED_TRACE(fault.join(u' ').toStdString());
    ExpectAFailedReceiveToKeepAllAndTheNextToTakeEachOnce(fault, "out of step");
  }
}

// A server that refuses a delete and gives no unique ids to look again by cannot tell which mails
// it deleted: the waiting file keeps them all, and the next receive finds out. Those deleted, and
// those deleted later by another, stay in the waiting file; those still there are deleted, not
// appended again. Unique ids that name a mail twice tell no more than none: read by the last of
// them, the mail still there would pass for deleted and be appended a second time.
TEST_F(SwaporaMailbox, AReceiveThatCannotTellWhatWasDeletedKeepsTheWaitingFile) {
  const QString keep = TestPath(u"keep"_s);
  ASSERT_TRUE(QDir().mkpath(keep));
  const std::string a_txt = Local(u"a.txt"_s).toStdString();
  for (const auto& [uidl, deleted_after_all] : {std::pair{u"none"_s, true}, std::pair{u"none"_s, false},
                                                std::pair{u"twice"_s, true}, std::pair{u"twice"_s, false}}) {
    SCOPED_TRACE(uidl.toStdString() + (deleted_after_all ? ", deleted after all" : ", still there"));
    PostToStand({}, {u"--keep"_s, keep, u"--uidl"_s, uidl});
    EmptyMailbox();
    QFile::remove(Local(u"a.txt"_s));
    Leave(MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n"));      // first;
    Leave(MarkedMail(Attachment("a.txt", "c2Vjb25kOw==") + "--b--\r\n"));  // second;
    const QString refused = keep + u"/" + QString::number(left_).rightJustified(6, u'0');
    Write(refused, "");
    Write(Local(u"%a.txt"_s), "kept;");
    EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Error");
    EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;first;second;");
    // libcurl ends the session at the refusal, and the server keeps the delete marked before it:
    // a waiting file taken back would have lost the first mail.
    EXPECT_EQ(Mails(), 1);
    EXPECT_NE(host_.Call("x", "GetEMailConfirm", {a_txt}), 0) << "the waiting file may still change";
    ASSERT_TRUE(QFile::remove(refused));
    if (deleted_after_all) {
      EmptyMailbox();
      EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Error") << "an empty mailbox";
    } else {
      EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Done") << LogText();
    }
    EXPECT_EQ(Read(Local(u"%a.txt"_s)), "kept;first;second;");
    EXPECT_EQ(Mails(), 0);
    EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {a_txt}), 0);
    EXPECT_EQ(Read(Local(u"a.txt"_s)), "kept;first;second;");
  }
}

// Another client takes one of two mails of the same size and a third of that size comes, before
// the receive's deletes or between its sessions (a server that gives no unique ids ends the session
// at its refusal of UIDL): whichever mail went and whatever came, no mail leaves the mailbox that
// the waiting file does not hold, none reaches it twice, and the next receive takes the rest.
TEST_F(SwaporaMailbox, AMailTakenAndOneOfTheSameSizeComingMeanwhileHaveNoMailDeletedUnstored) {
  const QByteArray first = MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n");  // first;
  const QByteArray third = MarkedMail(Attachment("a.txt", "dGhpcmQ7") + "--b--\r\n");  // third;
  const auto unmarked = [&](char fill) {
    const QByteArray head = "From: <hq@shop.test>\r\nSubject: note\r\n\r\n";
    return head + QByteArray(first.size() - head.size() - 2, fill) + "\r\n";
  };
  const QByteArray note = unmarked('n');
  const QByteArray news = unmarked('w');
  ASSERT_EQ(third.size(), first.size());
  const QString waiting = Local(u"%a.txt"_s);
  const QString arriving = TestPath(u"arriving"_s);
  const std::string a_txt = Local(u"a.txt"_s).toStdString();
  const auto left = [&] {
    std::vector<QByteArray> mails;
    for (const QString& name : QDir(mailbox_).entryList(QDir::Files))
      mails.push_back(Read(mailbox_ + u"/" + name));
    return mails;
  };
  for (const QString& uidl : {u"none"_s, u"given"_s}) {
    for (const QString& meddle : {u"UIDL"_s, u"DELE"_s}) {
      for (const bool marked_first : {true, false}) {
        for (const int taken : {1, 2}) {
          for (const bool third_marked : {true, false}) {
            const QString row = u"uidl "_s + uidl + u", at " + meddle +
                                (marked_first ? u", first, note"_s : u", note, first"_s) + u", taken " +
                                QString::number(taken) +
                                (third_marked ? u", third comes"_s : u", news comes"_s);
            SCOPED_TRACE(row.toStdString());
            Write(arriving, third_marked ? third : news);
            QStringList pop3{u"--meddle"_s,          meddle,        u"--take"_s,
                             QString::number(taken), u"--arrive"_s, arriving};
            if (uidl == u"none") pop3 << u"--uidl"_s << uidl;
            PostToStand({}, pop3);
            EmptyMailbox();
            QFile::remove(waiting + u".receiving");
            std::vector<QByteArray> after = {marked_first ? first : note, marked_first ? note : first};
            for (const QByteArray& mail : after) Leave(mail);
            after.erase(after.begin() + (taken - 1));
            after.push_back(third_marked ? third : news);
            Write(waiting, "kept;");
            for (int receive = 0; receive < 2; ++receive) {
              EXPECT_NE(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "none");
              const QByteArray got = Read(waiting);
              EXPECT_LE(got.count("first;"), 1) << got.toStdString();
              EXPECT_LE(got.count("third;"), 1) << got.toStdString();
              const std::vector<QByteArray> now = left();
              for (const QByteArray& mail : after) {
                if (std::ranges::count(now, mail) > 0) continue;
                const bool stored =
                    (mail == first && got.contains("first;")) || (mail == third && got.contains("third;"));
                EXPECT_TRUE(stored) << "a mail never stored was deleted:\n" << mail.toStdString();
              }
            }
            // The next receive has taken every marked mail that stayed, and left the others.
            std::vector<QByteArray> others;
            for (const QByteArray& mail : after) {
              if (mail == first || mail == third) {
                EXPECT_EQ(Read(waiting).count(mail == first ? "first;" : "third;"), 1);
              } else {
                others.push_back(mail);
              }
            }
            EXPECT_EQ(left(), others);
          }
        }
      }
    }
  }
}

// A line break would let an address or a name add headers or SMTP commands of its own.
TEST_F(SwaporaMailbox, LineBreaksInHeadersAreRefused) {
  Post();
  host_.Set("x", "EMailName", "till@shop.test\r\nBcc: spy@else.test");
  Write(Local(u"a.txt"_s), "payload");
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0}),
            "Error");
  host_.Set("x", "EMailName", "till@shop.test");
  EXPECT_EQ(RunTask("SendEMail", "SendEMail",
                    {Local(u"a.txt"_s).toStdString(), "hq@shop.test>\r\nRCPT TO:<spy@else.test", 0, 0}),
            "Error");
  EXPECT_EQ(Mails(), 0);
  EXPECT_TRUE(QFile::exists(Local(u"a.txt"_s)));
  EXPECT_TRUE(Eventually([&] { return Read(log_).contains("a line break in"); })) << LogText();
}

// Nor may a POP3 login: a line break in it would send commands of its own, such as a DELE of a
// mail that the mailbox keeps for another file.
TEST_F(SwaporaMailbox, LineBreaksInALoginAreRefused) {
  PostToStand();
  Leave(MarkedMail(Attachment("a.txt", "d2hvbGU7") + "--b--\r\n"));
  for (const char* password : {"p0p\r\nDELE 1", "p0p\nDELE 1"}) {
    SCOPED_TRACE(password);
    host_.Set("x", "POP3Password", password);
    EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"b.txt"_s).toStdString(), 0, 0}), "Error");
    EXPECT_EQ(Mails(), 1);
  }
  host_.Set("x", "POP3Password", "p0p");
  host_.Set("x", "POP3UserName", "shop\r\nPASS p0p\r\nDELE 1");
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"b.txt"_s).toStdString(), 0, 0}), "Error");
  EXPECT_EQ(Mails(), 1);
}

// What the receive and the monitor log when the server takes the login and refuses its listing,
// and a waiting file that cannot be opened. No line names the password.
TEST_F(SwaporaMailbox, TheMailThreadsLogWhatFailed) {
  PostToStand({}, {u"--list"_s, u"refuse"_s});
  Leave(MarkedMail(Attachment("a.txt", "d2hvbGU7") + "--b--\r\n"));
  const std::string a_txt = Local(u"a.txt"_s).toStdString();
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {a_txt, 0, 0}), "Error");
  const int receive = last_id_;
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {(local_ + u"/missing/a.txt").toStdString(), 0, 0}), "Error");
  const int unopened = last_id_;
  const int watch = host_.Call("x", "CreateEMailMonitor", {a_txt, 0});
  ASSERT_GT(watch, 0);
  const QByteArray looked =
      ToAnsi(u" [TMailThread_Monitor] Ошибка получения содержимого почтового ящика: "_s);
  ASSERT_TRUE(Eventually([&] { return Read(log_).contains(looked); })) << LogText();
  EXPECT_EQ(host_.Call("x", "DeleteEMailMonitor", {watch}), 0);
  EXPECT_TRUE(AwaitEvent("EMailMonitor: Error: " + std::to_string(watch)));
  const auto line = [](int task, const QString& text) {
    return ToAnsi(u" "_s + QString::number(task) + u" " + text + u"\r\n");
  };
  const QString missing = local_ + u"/missing/%a.txt";
  const QByteArray expected[] = {
      line(receive, u" [TMailThread_GET] Error 4"_s),
      line(unopened, u" [TMailThread_GET] Ошибка открытия временного файла\""_s + missing + u"\"."),
      line(watch, u" [TMailThread_Monitor] MailThread_Monitor "_s + QString::number(watch) + u" запущен."),
      line(watch, u" [TMailThread_Monitor] EMailMonitoring  pop3=1"_s),
      line(watch,
           u" [TMailThread_Monitor] MailThread "_s + QString::number(watch) + u" DoExecute: Terminated"),
      line(0, u"CreateEMailMonitor:  SleepTime=0 File"_s + Local(u"a.txt"_s) + u"   "),
  };
  ASSERT_TRUE(Eventually([&] { return Read(log_).contains(expected[std::size(expected) - 1]); }));
  ASSERT_TRUE(Eventually([&] { return Read(log_).contains(expected[4]); }));
  const QByteArray log = Read(log_);
  for (const QByteArray& text : expected) EXPECT_TRUE(log.contains(text)) << FromAnsi(text).toStdString();
  EXPECT_TRUE(log.contains(" [TMailThread_GET] Can not check messages: ")) << LogText();
  EXPECT_FALSE(log.contains("Can not connect to POP3 server")) << "the server took the login";
  EXPECT_FALSE(log.contains("p0p"));
  EXPECT_EQ(Mails(), 1);
}

// An event handler that raises, on any thread and from within a transfer, is logged under its
// task and goes no further: each task still ends once, with its own outcome.
TEST_F(SwaporaMailbox, AHandlerThatRaisesIsLoggedAndTheTaskEndsOnce) {
  Serve();
  Post();
  const QString log = QDir(TestPath()).filePath(u"core.log"_s);
  swapora::StartLogger();
  swapora::SetLogFile(log);
  std::mutex mutex;
  std::vector<std::string> events;
  const swapora::EventHandler raising = [&](const QString& source, const QString& message,
                                            const QString& data) {
    {
      const std::lock_guard lock(mutex);
      events.push_back((source + u": " + message + u": " + data).toStdString());
    }
    throw std::runtime_error("the host is gone");
  };
  const auto count = [&](const std::string& event) {
    const std::lock_guard lock(mutex);
    return std::ranges::count(events, event);
  };
  Write(Local(u"up.txt"_s), QByteArray(100000, 'u'));
  Write(Local(u"mail.txt"_s), QByteArray(100000, 'm'));
  {
    swapora::FtpCollector ftp(raising);
    swapora::MailCollector mail(raising);
    const int up = ftp.StartUpload({.host = u"127.0.0.1"_s,
                                    .port = static_cast<uint16_t>(peer_->Port()),
                                    .passive = true,
                                    .user = u"cashier"_s,
                                    .password = u"s3cret"_s},
                                   Local(u"up.txt"_s), 10, u"/out/up.txt"_s);
    const int sent =
        mail.StartSend({.host = u"127.0.0.1"_s, .port = real_->Port(), .mailbox = u"till@shop.test"_s},
                       Local(u"mail.txt"_s), 10, u"hq@shop.test"_s);
    ASSERT_GT(up, 0);
    ASSERT_GT(sent, 0);
    ASSERT_TRUE(Eventually([&] {
      return count("UploadToFTP: Done: " + std::to_string(up)) == 1 &&
             count("SendEMail: Done: " + std::to_string(sent)) == 1;
    }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(count("UploadToFTP: Error: " + std::to_string(up)), 0);
    EXPECT_EQ(count("SendEMail: Error: " + std::to_string(sent)), 0);
    EXPECT_EQ(Mails(), 1);
    const int got = mail.StartReceive({.host = u"127.0.0.1"_s,
                                       .user = u"shop"_s,
                                       .password = u"p0p"_s,
                                       .port = pop3_port_,
                                       .mailbox = u"till@shop.test"_s},
                                      Local(u"mail.txt"_s), 10);
    ASSERT_GT(got, 0);
    ASSERT_TRUE(Eventually([&] { return count("GetEMail: Done: " + std::to_string(got)) == 1; }));
    EXPECT_EQ(count("GetEMail: Indicator: " + std::to_string(got) + ";100"), 1);
    EXPECT_EQ(Read(Local(u"%mail.txt"_s)), QByteArray(100000, 'm'));
  }
  ASSERT_TRUE(Eventually([] { return swapora::QueuedLines() == 0; }));
  swapora::StopLogger();
  const QByteArray text = Read(log);
  for (const char* line :
       {" FTP PutIndicator Exception the host is gone\r\n", " FTP PutDone Exception the host is gone\r\n",
        " Mail SendIndicator Exception the host is gone\r\n", " Mail SendDone Exception the host is gone\r\n",
        " GetIndicator Exception the host is gone\r\n", " Mail GetDone Exception the host is gone\r\n"}) {
    EXPECT_TRUE(text.contains(line)) << line << text.toStdString();
  }
}

class SwaporaThreads : public SwaporaMailbox {};

// Two tasks, or two tills, sending files of the same name at once each send their own.
TEST_F(SwaporaThreads, SendsOfOneNameKeepTheirOwnCopies) {
  Post();
  const QString other = local_ + u"/other"_s;
  QDir().mkpath(other);
  std::vector<int> ids;
  for (int round = 0; round < 4; ++round) {
    Write(Local(u"a.txt"_s), "mine " + QByteArray::number(round) + ";");
    Write(other + u"/a.txt", "theirs " + QByteArray::number(round) + ";");
    ids.push_back(host_.Call("x", "SendEMail", {Local(u"a.txt"_s).toStdString(), "hq@shop.test", 0, 0}));
    ids.push_back(host_.Call("x", "SendEMail", {(other + u"/a.txt").toStdString(), "hq@shop.test", 0, 0}));
    for (int id : {ids[ids.size() - 2], ids.back()}) {
      ASSERT_TRUE(Eventually([&] {
        return std::ranges::count(Events(), "SendEMail: Done: " + std::to_string(id)) == 1 ||
               std::ranges::count(Events(), "SendEMail: Error: " + std::to_string(id)) == 1;
      }));
      EXPECT_EQ(std::ranges::count(Events(), "SendEMail: Done: " + std::to_string(id)), 1) << LogText();
    }
  }
  EXPECT_EQ(Mails(), 8);
  ASSERT_EQ(RunTask("GetEMail", "GetEMail", {Local(u"a.txt"_s).toStdString(), 0, 0}), "Done") << LogText();
  const QByteArray got = Read(Local(u"%a.txt"_s));
  for (int round = 0; round < 4; ++round) {
    EXPECT_TRUE(got.contains("mine " + QByteArray::number(round) + ";")) << got.toStdString();
    EXPECT_TRUE(got.contains("theirs " + QByteArray::number(round) + ";")) << got.toStdString();
  }
}

// Uploads and downloads of several files at once each end once, with their own outcome, and a
// stopped one among them does not disturb the others.
TEST_F(SwaporaThreads, TransfersAtOnceEachEndOnce) {
  Serve();
  std::vector<std::pair<std::string, int>> tasks;
  for (int file = 0; file < 6; ++file) {
    const QString name = u"f"_s + QString::number(file) + u".txt";
    Write(Local(name), QByteArray(50000 + file, char('a' + file)));
    Write(Remote(name + u".$1"), QByteArray(3000 + file, char('A' + file)));
    tasks.emplace_back(
        "UploadToFTP",
        host_.Call("x", "PutFile", {Local(name).toStdString(), ("/out/" + name).toStdString(), 0, 10}));
    tasks.emplace_back("DownloadFromFTP", host_.Call("x", "GetFile",
                                                     {("/out/" + name).toStdString(),
                                                      Local(u"in"_s + name).toStdString(), 0, 10, 0}));
  }
  EXPECT_GE(host_.Call("x", "PutFileCancel", {tasks.front().second}), 0);
  for (const auto& [source, id] : tasks) {
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Eventually([&] {
      const auto events = Events();
      return std::ranges::count(events, source + ": Done: " + std::to_string(id)) +
                 std::ranges::count(events, source + ": Error: " + std::to_string(id)) >=
             1;
    }));
  }
  const std::vector<std::string> events = Events();
  for (size_t at = 1; at < tasks.size(); ++at) {
    const auto& [source, id] = tasks[at];
    EXPECT_EQ(std::ranges::count(events, source + ": Done: " + std::to_string(id)), 1)
        << source << id << LogText();
    EXPECT_EQ(std::ranges::count(events, source + ": Error: " + std::to_string(id)), 0) << source << id;
  }
  for (int file = 0; file < 6; ++file) {
    const QString name = u"f"_s + QString::number(file) + u".txt";
    EXPECT_EQ(Read(Local(u"in"_s + name)), QByteArray(3000 + file, char('A' + file)));
    if (file > 0) {
      EXPECT_EQ(Read(Remote(u"$"_s + name + u".$$$")).size(), 50000 + file);
    }
  }
}

// 1C lets the object go while its uploads report their progress: once the release has returned no
// event of them reaches 1C, and the host lives on.
TEST_F(SwaporaThreads, NoEventReaches1COnceTheObjectIsFreed) {
  Serve();
  for (int file = 0; file < 3; ++file) {
    Write(Local(u"big"_s + QString::number(file)), QByteArray(3'000'000, char('a' + file)));
  }
  const int rounds = Soaking() ? 300 : 10;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      host_.Attach("AddIn.Swapkeeper", "x");
      Serve();
    }
    const size_t before = Events().size();
    for (int file = 0; file < 3; ++file) {
      const std::string name = "big" + std::to_string(file);
      ASSERT_GT(
          host_
              .Call("x", "PutFile", {Local(QString::fromStdString(name)).toStdString(), "/out/" + name, 0, 1})
              .get<int>(),
          0);
    }
    ASSERT_TRUE(Eventually([&] { return Events().size() > before; }));
    host_.Free("x");
    const size_t told = Events().size();
    std::this_thread::sleep_for(30ms);
    ASSERT_EQ(Events().size(), told);
  }
}

// Lines that several threads log at once all reach the file, each thread's in its order.
TEST(SwaporaLoggerThreads, LinesOfManyThreadsKeepTheirOrder) {
  const QString file = QDir(TestPath()).filePath(u"many.log"_s);
  swapora::StartLogger();
  swapora::SetLogFile(file);
  {
    std::vector<std::jthread> writers;
    for (int writer = 1; writer <= 4; ++writer) {
      writers.emplace_back([writer] {
        for (int line = 0; line < 200; ++line)
          swapora::Log(static_cast<uint16_t>(writer), QString::number(line));
      });
    }
  }
  ASSERT_TRUE(Eventually([] { return swapora::QueuedLines() == 0; }));
  swapora::StopLogger();
  QFile log(file);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  std::map<int, int> next;
  for (const QByteArray& line : log.readAll().split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() < 4) continue;
    const int writer = fields[2].toInt();
    EXPECT_EQ(fields[3].toInt(), next[writer]++) << line.toStdString();
  }
  for (int writer = 1; writer <= 4; ++writer) EXPECT_EQ(next[writer], 200);
}

// A log whose folder is renamed away and made again, or mounted over, goes on in the folder that
// stands at its name, and nothing more reaches the one it wrote to before: at once, and after the
// log was idle for longer than a folder is kept.
TEST(SwaporaLoggerFolder, TheLogGoesToTheFolderThatStandsAtItsName) {
  ASSERT_TRUE(RunsAsRoot()) << "the test mounts a file system over the log's folder";
  ManualClock clock;
  const QString folder = QDir(TestPath()).filePath(u"logs"_s);
  const QString file = folder + u"/swapora.log";
  ASSERT_TRUE(QDir().mkpath(folder));
  swapora::StartLogger();
  const auto stop = qScopeGuard([] { swapora::StopLogger(); });
  swapora::SetLogFile(file);
  int lines = 0;
  const auto log_line = [&] {
    const QString text = u"line "_s + QString::number(++lines) + u';';
    swapora::Log(0, text);
    const bool written =
        Eventually([&] { return TryReadFile(file).value_or(QByteArray()).contains(text.toUtf8()); });
    return written ? text.toUtf8() : QByteArray();
  };
  ASSERT_FALSE(log_line().isEmpty());
  for (const bool idle : {false, true}) {
    SCOPED_TRACE(idle ? "idle for 11 s" : "at once");
    if (idle) clock.Advance(11s);
    const QString away = folder + (idle ? u".idle" : u".away");
    ASSERT_TRUE(QDir().rename(folder, away));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray renamed = log_line();
    EXPECT_FALSE(renamed.isEmpty()) << "the folder made again at the name has no line";
    EXPECT_FALSE(ReadFile(away + u"/swapora.log").contains(renamed));

    ASSERT_FALSE(log_line().isEmpty());
    if (idle) clock.Advance(11s);
    ASSERT_EQ(RunProcess(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tillon-test"_s, folder})
                  .exit_code,
              0);
    const QByteArray mounted = log_line();
    EXPECT_FALSE(mounted.isEmpty()) << "the file system mounted at the name has no line";
    ASSERT_EQ(RunProcess(u"umount"_s, {u"-l"_s, folder}).exit_code, 0);
    EXPECT_FALSE(ReadFile(file).contains(mounted)) << "the folder beneath the mount had the line";
  }
}

// The folders that 1C names may be another account's (a shared exchange folder, the cashier's
// home) while the add-in runs as root. That account owns "shared" and the exchange folder
// "shared/local" in it, and may replace the folder by a link to a folder of root's, swap it for one
// all the while, or put a pipe at a name that the add-in opens. Root's folder holds files of the
// names that the exchange uses, each with root's secret.
class SwaporaOthersFolder : public SwaporaMailbox {
 protected:
  static constexpr uint32_t kOther = 65534;

  void SetUp() override {
    SwaporaMailbox::SetUp();
    ASSERT_TRUE(RunsAsRoot()) << "only root can act as another account";
    shared_ = TestPath(u"shared"_s);
    roots_ = TestPath(u"roots"_s);
    QDir(shared_).removeRecursively();
    QDir(roots_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shared_ + u"/local"_s));
    ASSERT_TRUE(QDir().mkpath(roots_));
    ASSERT_EQ(chmod(roots_.toUtf8().constData(), 0700), 0);
    for (const char16_t* name : {u"up.txt", u"a.txt", u"%a.txt", u"in.txt", u"swapora.log"}) {
      const QString path = roots_ + u"/" + QString::fromUtf16(name);
      Write(path, kSecret);
      ASSERT_EQ(chmod(path.toUtf8().constData(), 0600), 0);
    }
    ASSERT_TRUE(QFile::link(roots_, shared_ + u"/local.link"_s));
    ASSERT_EQ(system(("chown -R -h 65534:65534 " + shared_.toStdString()).c_str()), 0);
    roots_as_made_ = Roots();
    held_.emplace(HeldFolder::Open(shared_ + u"/local"_s));
  }

  // What the exchange is told: a file in the exchange folder.
  std::string Exchanged(const char* name) const {
    return (shared_ + u"/local/" + QString::fromUtf8(name)).toStdString();
  }
  // Writes the file in the exchange folder itself, wherever it lies now, as its owner.
  void Put(const QString& name, const QByteArray& bytes) {
    held_->Remove(name);
    HeldFile file = held_->CreateFile(name, 0644);
    file.Write(bytes);
    file.GiveTo({kOther, kOther});
  }
  void PutPipe(const QString& name) {
    held_->Remove(name);
    ASSERT_EQ(mkfifo(held_->PathOf(name).toUtf8().constData(), 0666), 0) << "the folder is in place now";
  }
  void Swap() {
    const QByteArray folder = (shared_ + u"/local"_s).toUtf8(), link = (shared_ + u"/local.link"_s).toUtf8();
    ASSERT_EQ(
        syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE), 0);
  }
  // Each name in root's folder with its mode, owner and content.
  std::map<QString, std::string> Roots() const {
    std::map<QString, std::string> entries;
    for (const QFileInfo& entry :
         QDir(roots_).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      struct stat status {};
      lstat(entry.filePath().toUtf8().constData(), &status);
      entries[entry.fileName()] = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + " " +
                                  Read(entry.filePath()).toStdString();
    }
    return entries;
  }
  // Whether any mail in the mailbox or any file on the FTP server holds root's secret.
  bool SecretSent() {
    for (const QString& folder : folders_ + QStringList{root_ + u"/out"_s}) {
      for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (Read(folder + u"/" + name).contains(kSecret) ||
            Read(folder + u"/" + name).contains(QByteArray(kSecret).toBase64()))
          return true;
      }
    }
    return false;
  }
  void LogTo(const QString& path) {
    UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper\\Save",
                   [&](RegistryKey& key) { key.SetText(u"LogFile", path); });
    host_.Attach("AddIn.Swapkeeper", "logging");
  }

  static constexpr char kSecret[] = "root's own secret";
  QString shared_, roots_;
  std::map<QString, std::string> roots_as_made_;
  std::optional<HeldFolder> held_;
};

// The exchange folder replaced by a link to root's folder: nothing of root's is sent or mailed,
// nothing is written, appended or removed there, the log included, and every task says it failed.
// The log says once that the folder is one that another account may change.
TEST_F(SwaporaOthersFolder, AFolderReplacedByALinkHasNothingOfRootsReadOrWritten) {
  Serve();
  Post();
  Write(Remote(u"data.txt.$1"_s), "fetched;");
  Leave(MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n"));
  Put(u"up.txt"_s, "the cashier's");
  ASSERT_EQ(RunTask("UploadToFTP", "PutFile", {Exchanged("up.txt"), "/out/data.txt", 0, 0}), "Done")
      << "the folder in place is worked in";
  EXPECT_EQ(Read(Remote(u"$data.txt.$$$"_s)), "the cashier's");
  const std::string log = LogText();
  size_t notes = 0;
  for (size_t at = log.find("may be changed by another account"); at != std::string::npos;
       at = log.find("may be changed by another account", at + 1))
    ++notes;
  EXPECT_EQ(notes, 1u) << log;

  Swap();
  EXPECT_EQ(RunTask("UploadToFTP", "PutFile", {Exchanged("up.txt"), "/out/data.txt", 0, 0}), "Error");
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", {Exchanged("up.txt"), "hq@shop.test", 0, 0}), "Error");
  const int get = host_.Call("x", "GetFile", {"/out/data.txt", Exchanged("in.txt"), 0, 0, 0});
  EXPECT_EQ(get, 0) << "a download into a folder that is not held does not start";
  EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Exchanged("a.txt"), 0, 0}), "Error");
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {Exchanged("a.txt")}), 1);
  LogTo(shared_ + u"/local/swapora.log"_s);
  host_.Call("logging", "FileExists", {"/out/data.txt"});

  EXPECT_EQ(Roots(), roots_as_made_) << "root's folder is as it was";
  EXPECT_FALSE(SecretSent());
  EXPECT_EQ(Mails(), 1) << "the mail stays for a receive into the folder itself";
}

// What the exchange run as root writes in the cashier's folder is the cashier's: a file fetched in
// the place of the cashier's closed one (no more open than it), one fetched anew and the log, none
// open to another account's writes, so that nothing there is left root's.
TEST_F(SwaporaOthersFolder, WhatTheExchangeWritesInTheFolderIsItsOwners) {
  Serve();
  Write(Remote(u"data.txt.$1"_s), "fetched;");
  Put(u"in.txt"_s, "the cashier's closed file");
  ASSERT_EQ(chmod(held_->PathOf(u"in.txt").toUtf8().constData(), 0600), 0);
  LogTo(shared_ + u"/local/swapora.log"_s);
  host_.Call("logging", "FileExists", {"/out/data.txt"});
  ASSERT_EQ(RunTask("DownloadFromFTP", "GetFile", {"/out/data.txt", Exchanged("in.txt"), 0, 0, 0}), "Done");
  ASSERT_EQ(RunTask("DownloadFromFTP", "GetFile", {"/out/data.txt", Exchanged("new.txt"), 0, 0, 0}), "Done");
  EXPECT_EQ(Read(shared_ + u"/local/in.txt"_s), "fetched;");
  EXPECT_EQ(Read(shared_ + u"/local/new.txt"_s), "fetched;");
  const auto mode_of = [&](const char* name) {
    struct stat status {};
    lstat(Exchanged(name).c_str(), &status);
    return status.st_mode & 07777;
  };
  EXPECT_EQ(mode_of("in.txt"), 0600u) << "no more open than the cashier's file it replaced";
  EXPECT_EQ(mode_of("new.txt") & 0022, 0u);
  ASSERT_TRUE(QFile::exists(shared_ + u"/local/swapora.log"_s));
  std::string roots;
  for (const QFileInfo& entry :
       QDir(shared_ + u"/local"_s)
           .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    struct stat status {};
    if (lstat(entry.filePath().toUtf8().constData(), &status) == 0 && status.st_uid != kOther)
      roots += " " + entry.fileName().toStdString();
  }
  EXPECT_EQ(roots, "") << "left root's in the cashier's folder";
}

// The exchange folder swapped for the link and back, as fast as its owner can, while files go out
// and come in: root's folder never changes and nothing of root's reaches a server, whichever
// folder each task met.
TEST_F(SwaporaOthersFolder, AFolderSwappedAllTheWhileHasNothingOfRootsReadOrWritten) {
  Serve();
  Post();
  Write(Remote(u"data.txt.$1"_s), "fetched;");
  std::atomic<int> swaps = 0;
  std::jthread owner([&](std::stop_token stop) {
    const QByteArray folder = (shared_ + u"/local"_s).toUtf8(), link = (shared_ + u"/local.link"_s).toUtf8();
    while (!stop.stop_requested()) {
      if (syscall(SYS_renameat2, AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) ==
          0)
        ++swaps;
    }
  });
  std::map<std::string, int> outcomes;
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    Put(u"up.txt"_s, "the cashier's");
    held_->Remove(u"in.txt"_s);
    ++outcomes["put " + RunTask("UploadToFTP", "PutFile", {Exchanged("up.txt"), "/out/data.txt", 0, 0})];
    const int id = host_.Call("x", "GetFile", {"/out/data.txt", Exchanged("in.txt"), 0, 0, 0}).get<int>();
    ++outcomes["get " + std::string(id == 0                                                      ? "refused"
                                    : AwaitEvent("DownloadFromFTP: Done: " + std::to_string(id)) ? "Done"
                                                                                                 : "other")];
    if (round % 4 == 0) {
      Leave(MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n"));
      ++outcomes["mail " + RunTask("GetEMail", "GetEMail", {Exchanged("a.txt"), 0, 0})];
      ++outcomes["send " + RunTask("SendEMail", "SendEMail", {Exchanged("up.txt"), "hq@shop.test", 0, 0})];
    }
    ASSERT_EQ(Roots(), roots_as_made_) << "round " << round;
    ASSERT_FALSE(SecretSent()) << "round " << round;
  }
  owner.request_stop();
  owner.join();
  std::string told;
  for (const auto& [outcome, times] : outcomes) told += outcome + ": " + std::to_string(times) + "; ";
  RecordProperty("outcomes", told);
  RecordProperty("swaps", swaps.load());
  std::printf("%d rounds, %d swaps: %s\n", kRounds, swaps.load(), told.c_str());
  EXPECT_GT(swaps.load(), 1000);
  EXPECT_EQ(outcomes.count("put none") + outcomes.count("mail none") + outcomes.count("send none"), 0u)
      << "every task ends";
}

// A pipe at each name that the exchange opens is never waited on: a send of it fails, a receive
// whose waiting file or record is one fails, a confirmation into one fails, a download replaces
// it, and a log that is one takes no line; every call and task ends within its time.
TEST_F(SwaporaOthersFolder, APipeAtANameIsNeverWaitedOn) {
  Serve();
  Post();
  Write(Remote(u"data.txt.$1"_s), "fetched;");
  PutPipe(u"up.txt"_s);
  EXPECT_EQ(RunTask("UploadToFTP", "PutFile", {Exchanged("up.txt"), "/out/data.txt", 0, 0}), "Error");
  EXPECT_EQ(RunTask("SendEMail", "SendEMail", {Exchanged("up.txt"), "hq@shop.test", 0, 0}), "Error");
  Leave(MarkedMail(Attachment("a.txt", "Zmlyc3Q7") + "--b--\r\n"));
  for (const char16_t* name : {u"%a.txt", u"%a.txt.receiving"}) {
    SCOPED_TRACE(QString::fromUtf16(name).toStdString());
    PutPipe(QString::fromUtf16(name));
    EXPECT_EQ(RunTask("GetEMail", "GetEMail", {Exchanged("a.txt"), 0, 0}), "Error");
    EXPECT_EQ(Mails(), 1);
    held_->Remove(QString::fromUtf16(name));
  }
  PutPipe(u"a.txt"_s);
  Put(u"%a.txt"_s, "first;");
  EXPECT_EQ(host_.Call("x", "GetEMailConfirm", {Exchanged("a.txt")}), 1);
  EXPECT_EQ(Read(held_->PathOf(u"%a.txt"_s)), "first;");
  PutPipe(u"in.txt"_s);
  const int id = host_.Call("x", "GetFile", {"/out/data.txt", Exchanged("in.txt"), 0, 0, 0}).get<int>();
  ASSERT_GT(id, 0);
  EXPECT_TRUE(AwaitEvent("DownloadFromFTP: Done: " + std::to_string(id)));
  EXPECT_EQ(Read(held_->PathOf(u"in.txt"_s)), "fetched;");
  PutPipe(u"pipe.log"_s);
  LogTo(shared_ + u"/local/pipe.log"_s);
  EXPECT_EQ(host_.Call("logging", "TaskExists", {1}), 0);
  ASSERT_EQ(RunTask("UploadToFTP", "PutFile", {Exchanged("in.txt"), "/out/data.txt", 0, 0}), "Done")
      << "the tasks go on while the log takes no line";
  EXPECT_EQ(held_->Look(u"pipe.log"_s)->kind, HeldFolder::Entry::kOther);
}

// A stop that comes after libcurl has noted a socket and before it has connected it: the socket that
// the stop shut down is hung up from the start, so that libcurl never takes it for connected, and
// the request ends at once, not when the greeting that the server holds times out.
TEST(SwaporaStop, AStopBeforeTheSocketIsConnectedStillEndsTheRequest) {
  const QString mailbox = TestPath(u"held"_s);
  QDir().mkpath(mailbox);
  PythonPeer server(u"stands/exchange/mail_peer.py"_s, {u"pop3"_s, mailbox, u"--hold"_s, u"GREETING=30"_s});
  swapora::TransferStop stop;
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  stop.Watch(curl);
  // The stop of another thread, landing just after the socket was noted.
  curl_easy_setopt(
      curl, CURLOPT_SOCKOPTFUNCTION, +[](void* state, curl_socket_t socket, curlsocktype) {
        auto& told = *static_cast<swapora::TransferStop*>(state);
        if (!told.Admit(socket)) return static_cast<int>(CURL_SOCKOPT_ERROR);
        told.Stop();
        return static_cast<int>(CURL_SOCKOPT_OK);
      });
  const QByteArray url = "pop3://127.0.0.1:" + QByteArray::number(server.Port()) + "/";
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 20L);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NE(curl_easy_perform(curl), CURLE_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  curl_easy_cleanup(curl);
}

}  // namespace
}  // namespace tillon
