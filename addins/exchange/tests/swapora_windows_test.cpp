// The exchange manager's property page and progress windows, opened by its methods on the module
// loaded by its ProgID and played by a user, against real FTP and mail servers.
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <cstdio>
#include <thread>

#include "addins/exchange/ftp_collector.h"
#include "host/testing/till_host.h"
#include "platform/automation/attached_addin.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"
#include "platform/storage/paths.h"
#include "platform/storage/registry.h"
#include "platform/testing/python_peer.h"
#include "platform/testing/testing.h"
#include "platform/ui/testing/dialog_driver.h"
#include "stands/scanner/x_display.h"

namespace tillon {
namespace {

using namespace std::chrono_literals;

constexpr QStringView kSaved = u"\\SOFTWARE\\Корвел-Т\\Swapkeeper\\Save";

QString SavedLogFile() {
  const std::optional<RegistryKey> key = ReadRegistry(RegistryRoot::kLocalMachine, kSaved);
  return key ? key->Text(u"LogFile").value_or(QString()) : QString();
}

// Lets the window take in the transfer's state until `condition` holds.
bool Shows(const std::function<bool()>& condition) {
  return Eventually([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

class SwaporaWindows : public testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(root_ + u"/out");
    QDir().mkpath(local_);
    UpdateRegistry(RegistryRoot::kLocalMachine, kSaved,
                   [&](RegistryKey& key) { key.SetText(u"LogFile", log_); });
    swap_ = AttachAddIn(u"AddIn.Swapkeeper", nullptr);
  }

  void Serve(const QStringList& extra = {}) {
    peer_.emplace(extra.isEmpty() ? u"stands/exchange/real_ftp.py"_s : u"stands/exchange/ftp_peer.py"_s,
                  QStringList{root_, u"cashier"_s, u"s3cret"_s} + extra);
    swap_.Set(u"Host", u"127.0.0.1"_s);
    swap_.Set(u"Port", peer_->Port());
    swap_.Set(u"Passive", true);
    swap_.Set(u"UserName", u"cashier"_s);
    swap_.Set(u"Password", u"s3cret"_s);
  }

  QString Local(const QString& name) const { return local_ + u"/" + name; }
  QString Remote(const QString& name) const { return root_ + u"/out/" + name; }

  const QString root_ = TestPath(u"ftp"_s);
  const QString local_ = TestPath(u"local"_s);
  const QString log_ = TestPath(u"swapora.log"_s);
  std::optional<PythonPeer> peer_;
  ui::DialogDriver user_;
  Variant swap_;
};

TEST_F(SwaporaWindows, ThePageShowsTheSavedLogFileStoresWhatIsAppliedAndKeepsARefusedOne) {
  const QString chosen = TestPath(u"logs/обмен"_s);
  const QString last = TestPath(u"logs/last.log"_s);
  QDir().mkpath(TestPath(u"logs"_s));
  user_.Expect([&](ui::Window& frame) {
    const auto* tabs = frame.Widget().findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), u"Корвел-Т: Менеджер обмена");
    EXPECT_EQ(frame.ShownCaption().trimmed(), u"") << "the frame has no caption";
    QWidget& page = frame.Find<QWidget>(u"TAddInPropPage");
    EXPECT_GE(page.width(), 346);
    EXPECT_GE(page.height(), 278);
    EXPECT_EQ(frame.Text(u"Лог-файл"), log_);
    EXPECT_FALSE(frame.Find<QWidget>(u"Применить").isEnabled());
    frame.Screenshot(u"swapora_property_page");

    // The edit stretches with the page and the button keeps to its right edge.
    auto& edit = frame.Find<QLineEdit>(u"edt1");
    QWidget& button = frame.Find<QWidget>(u"...");
    const int page_width = page.width(), edit_width = edit.width(), button_x = button.x();
    frame.Widget().resize(frame.Widget().width() + 120, frame.Widget().height());
    QCoreApplication::processEvents();
    const int change = page.width() - page_width;
    EXPECT_GT(change, 0);
    EXPECT_EQ(edit.width(), edit_width + change);
    EXPECT_EQ(button.x(), button_x + change);

    // "..." offers the current path; the chosen one gets the extension "log".
    frame.Press(u"...");
    EXPECT_EQ(frame.Text(u"Лог-файл"), chosen + u".log");
    EXPECT_EQ(SavedLogFile(), log_) << "nothing is stored before Apply";
    frame.Press(u"Применить");
    EXPECT_EQ(SavedLogFile(), chosen + u".log");
    EXPECT_EQ(frame.Text(u"Лог-файл"), chosen + u".log");

    // A registry that refuses the write: the refusal is said, the edit shows the stored path again
    // and Применить stays on. A name that a folder holds refuses root as well.
    const QString lock = JoinPath(StateFolder(), u"registry/machine.lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    frame.Type(u"Лог-файл", TestPath(u"elsewhere.log"_s));
    frame.Press(u"Применить");
    EXPECT_EQ(frame.Text(u"Лог-файл"), chosen + u".log");
    EXPECT_TRUE(frame.Find<QWidget>(u"Применить").isEnabled());
    EXPECT_EQ(SavedLogFile(), chosen + u".log");
    ASSERT_TRUE(QDir(lock).removeRecursively());
    // OK applies what was changed.
    frame.Type(u"Лог-файл", last);
    frame.Press(u"OK");
  });
  user_.ExpectChooser(chosen);
  user_.Expect([&](ui::Window& box) {
    EXPECT_THAT(box.Message(), HasText(u"machine.lock"_s));
    box.Press(u"OK");
  });
  swap_.Call(u"ShowProperties");
  EXPECT_EQ(SavedLogFile(), last);
  // Applying gave the logger the new file.
  swap_.Call(u"TaskExists", 1);
  EXPECT_TRUE(Eventually(
      [&] { return TryReadFile(last).value_or(QByteArray()).contains("TaskExists: id=1 Result:=0"); }));
  EXPECT_TRUE(ReadFile(log_).contains("ShowProperties"));
}

// What the window shows of a transfer.
struct Seen {
  QString size, left, status, button;
  int bar;
};
Seen Look(ui::Window& window) {
  return {window.Text(u"lblSize"), window.Text(u"lblLeft"), window.Text(u"lblStatus"),
          window.Text(u"btnCancel"), window.Find<QProgressBar>(u"pbProgress").value()};
}

TEST_F(SwaporaWindows, AModalTransferThatStaysOpenEndsWithOkOrWithЗакрытьAfterAFailure) {
  Serve();
  ReplaceFile(Local(u"up.txt"_s), QByteArray(300000, 'u'));
  user_.Expect([&](ui::Window& window) {
    EXPECT_EQ(window.Widget().objectName(), u"TFTPForm");
    EXPECT_TRUE(window.Widget().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.Widget().size(), QSize(438, 105));
    ASSERT_TRUE(Shows([&] { return window.Text(u"btnCancel") == u"Ok"; }));
    const Seen seen = Look(window);
    EXPECT_EQ(seen.size, u"292.97Kb");
    EXPECT_EQ(seen.left, u"0");
    EXPECT_EQ(seen.status, u"Label5");
    EXPECT_EQ(seen.bar, 100);
    window.Screenshot(u"swapora_ftp_done");
    window.Press(u"Ok");
  });
  EXPECT_EQ(swap_.Call(u"PutFile", Local(u"up.txt"_s), u"/out/data.txt"_s, 2, 0), 0);
  EXPECT_EQ(swap_.Call(u"PutFileConfirm", u"/out/data.txt"_s), 0);
  EXPECT_EQ(ReadFile(Remote(u"data.txt.$1"_s)).size(), 300000);

  // A download with nothing to fetch shows its failure at once, and closes only when told to.
  user_.Expect([&](ui::Window& window) {
    ASSERT_TRUE(Shows([&] { return window.Text(u"btnCancel") == u"Закрыть"; }));
    const Seen seen = Look(window);
    EXPECT_EQ(seen.status, u"Ошибка передачи данных с сервера...");
    EXPECT_EQ(seen.size, u"0") << "nothing of the upload before";
    EXPECT_EQ(seen.bar, 0);
    window.Screenshot(u"swapora_ftp_failed");
    window.Press(u"Закрыть");
  });
  EXPECT_EQ(swap_.Call(u"GetFile", u"/out/none.txt"_s, Local(u"in.txt"_s), 2, 0, 0), 1);
  // Closing by itself, it shows nothing at all.
  EXPECT_EQ(swap_.Call(u"GetFile", u"/out/none.txt"_s, Local(u"in.txt"_s), 1, 0, 0), 1);
  user_.Expect([](ui::Window& window) { window.LeaveOpen(); });
  EXPECT_EQ(swap_.Call(u"GetFile", u"/out/data.txt"_s, Local(u"in.txt"_s), 1, 0, 0), 0);
  EXPECT_EQ(ReadFile(Local(u"in.txt"_s)).size(), 300000);
}

// Отмена stops the upload in its middle, and the run answers 1 once the transfer has noticed: in a
// window that closes by itself, and in one that then waits with Закрыть.
TEST_F(SwaporaWindows, ОтменаStopsTheTransferAndTheRunFails) {
  // Large enough that the bytes in flight are not all of it, so Отмена is still on.
  constexpr int kSize = 24 << 20;
  Serve({u"--slow"_s, u"0.002"_s});
  ReplaceFile(Local(u"big.txt"_s), QByteArray(kSize, 'u'));
  for (const int mode : {2, 1}) {
    user_.Expect([&](ui::Window& window) {
      ASSERT_TRUE(Shows([&] { return Look(window).bar > 0; }));
      const Seen seen = Look(window);
      EXPECT_EQ(seen.size, u"24.00Mb");
      EXPECT_NE(seen.left, u"0");
      EXPECT_EQ(seen.button, u"Отмена");
      if (mode == 2) window.Screenshot(u"swapora_ftp_running");
      window.Press(u"Отмена");
      if (mode == 1) return window.LeaveOpen();
      ASSERT_TRUE(Shows([&] { return window.Text(u"btnCancel") == u"Закрыть"; }));
      window.Press(u"Закрыть");
    });
    EXPECT_EQ(swap_.Call(u"PutFile", Local(u"big.txt"_s), u"/out/big.txt"_s, mode, 0), 1) << mode;
    EXPECT_LT(QFile(Remote(u"$big.txt.$$$"_s)).size(), kSize) << "the transfer went on after Отмена";
    EXPECT_EQ(swap_.Call(u"PutFileConfirm", u"/out/big.txt"_s), 1) << "a part is never published";
  }
  EXPECT_FALSE(QFile::exists(Remote(u"big.txt.$1"_s)));
}

class SwaporaMailWindows : public SwaporaWindows {
 protected:
  void Post(const QStringList& smtp_extra = {}, const QStringList& pop3_extra = {}) {
    smtp_.emplace(u"stands/exchange/mail_peer.py"_s, QStringList{u"smtp"_s, mailbox_} + smtp_extra);
    pop3_.emplace(
        u"stands/exchange/mail_peer.py"_s,
        QStringList{u"pop3"_s, mailbox_, u"--user"_s, u"shop"_s, u"--password"_s, u"p0p"_s} + pop3_extra);
    swap_.Set(u"SMTPHost", u"127.0.0.1"_s);
    swap_.Set(u"SMTPPort", smtp_->Port());
    swap_.Set(u"EMailName", u"till@shop.test"_s);
    swap_.Set(u"POP3Host", u"127.0.0.1"_s);
    swap_.Set(u"POP3Port", pop3_->Port());
    swap_.Set(u"POP3UserName", u"shop"_s);
    swap_.Set(u"POP3Password", u"p0p"_s);
  }

  int Mails() const { return static_cast<int>(QDir(mailbox_).entryList(QDir::Files).size()); }

  const QString mailbox_ = TestPath(u"mailbox"_s);
  std::optional<PythonPeer> smtp_;
  std::optional<PythonPeer> pop3_;
};

// The mail window shows the transfer's status; a server that never takes the mail keeps it at
// "Передача данных" with every byte out and Отмена still on, until its time-out fails the send:
// one reply time-out, not two.
TEST_F(SwaporaMailWindows, TheWindowShowsTheStatusAndTheOutcome) {
  UpdateRegistry(RegistryRoot::kLocalMachine, u"\\SOFTWARE\\Корвел-Т\\Swapkeeper",
                 [](RegistryKey& key) { key.SetInteger(u"ResponseTimeout", 3); });
  Post();
  ReplaceFile(Local(u"a.txt"_s), QByteArray(5000, 'a'));
  user_.Expect([&](ui::Window& window) {
    EXPECT_EQ(window.Widget().objectName(), u"TMailForm");
    ASSERT_TRUE(Shows([&] { return window.Text(u"btnCancel") == u"Ok"; }));
    const Seen seen = Look(window);
    EXPECT_EQ(seen.status, u"Завершено");
    EXPECT_EQ(seen.size, u"4.88Kb") << "the file's size";
    EXPECT_EQ(seen.left, u"0");
    EXPECT_EQ(seen.bar, 100);
    window.Screenshot(u"swapora_mail_done");
    window.Press(u"Ok");
  });
  EXPECT_EQ(swap_.Call(u"SendEMail", Local(u"a.txt"_s), u"hq@shop.test"_s, 2, 0), 0);
  EXPECT_FALSE(QFile::exists(Local(u"a.txt"_s)));

  Post({u"--data"_s, u"stall"_s});
  ReplaceFile(Local(u"b.txt"_s), QByteArray(5000, 'b'));
  const auto started = std::chrono::steady_clock::now();
  user_.Expect([&](ui::Window& window) {
    ASSERT_TRUE(Shows([&] { return Look(window).bar == 100; }));
    EXPECT_EQ(Look(window).status, u"Передача данных");
    EXPECT_TRUE(window.Find<QPushButton>(u"btnCancel").isEnabled()) << "not sent before the server says so";
    window.Screenshot(u"swapora_mail_running");
    ASSERT_TRUE(Shows([&] { return window.Text(u"btnCancel") == u"Закрыть"; }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "Отмена stayed off past the time-out";
    EXPECT_EQ(Look(window).status, u"Ошибка передачи данных с сервера...");
    window.Screenshot(u"swapora_mail_failed");
    window.Press(u"Закрыть");
  });
  EXPECT_EQ(swap_.Call(u"SendEMail", Local(u"b.txt"_s), u"hq@shop.test"_s, 2, 0), 1);
  EXPECT_TRUE(QFile::exists(Local(u"b.txt"_s))) << "a mail not sent keeps its file";

  // A server that has not taken the envelope yet: the size is the file's from the start.
  Post({u"--rcpt"_s, u"stall"_s});
  ReplaceFile(Local(u"c.txt"_s), QByteArray(5000, 'c'));
  user_.Expect([&](ui::Window& window) {
    ASSERT_TRUE(Shows([&] { return Look(window).status == u"Передача данных"; }));
    std::this_thread::sleep_for(500ms);  // well into the wait for the envelope's answer
    const Seen seen = Look(window);
    EXPECT_EQ(seen.size, u"4.88Kb");
    EXPECT_EQ(seen.left, u"4.88Kb");
    EXPECT_EQ(seen.bar, 0);
    EXPECT_EQ(seen.button, u"Отмена");
    window.Screenshot(u"swapora_mail_envelope");
    ASSERT_TRUE(Shows([&] { return window.Text(u"btnCancel") == u"Закрыть"; }));
    window.Press(u"Закрыть");
  });
  EXPECT_EQ(swap_.Call(u"SendEMail", Local(u"c.txt"_s), u"hq@shop.test"_s, 2, 0), 1);
  EXPECT_TRUE(QFile::exists(Local(u"c.txt"_s))) << "a mail not sent keeps its file";
}

// The ways a user stops a transfer: its button, Escape, and closing the window, which has no title
// bar but is closed as the window manager closes it (Alt+F4).
enum class StopBy { kОтмена, kEscape, kClose };

void StopTransfer(ui::Window& window, StopBy way) {
  switch (way) {
    case StopBy::kОтмена: window.Press(u"Отмена"); break;
    case StopBy::kEscape: {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&window.Widget(), &escape);
      break;
    }
    case StopBy::kClose: window.Widget().close(); break;
  }
}

// A transfer that the server holds, stopped the given way: "Отмена" is still on, the window then
// tells `outcome` and is closed by it. Returns when the stop came.
std::chrono::steady_clock::time_point StopHeld(ui::Window& window, StopBy way, QStringView shot,
                                               QStringView outcome = u"Закрыть") {
  EXPECT_TRUE(window.Find<QPushButton>(u"btnCancel").isEnabled()) << "Отмена is off while the server holds";
  EXPECT_EQ(window.Text(u"btnCancel"), u"Отмена");
  window.Screenshot(shot);
  const auto stopped = std::chrono::steady_clock::now();
  StopTransfer(window, way);
  if (!Shows([&] { return window.Text(u"btnCancel") == outcome; })) {
    ADD_FAILURE() << "the window still shows " << window.Text(u"btnCancel").toStdString();
    return stopped;
  }
  if (outcome != u"Ok") {
    EXPECT_EQ(window.Text(u"lblStatus"), u"Ошибка передачи данных с сервера...");
  }
  window.Press(outcome);
  return stopped;
}

// Since the stop, which the call must end within 2 s of; told for the record.
std::chrono::milliseconds SinceStop(std::chrono::steady_clock::time_point stopped, const char* what) {
  const auto taken =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
  std::printf("[ held %s ] the call ended %lld ms after the stop\n", what,
              static_cast<long long>(taken.count()));
  EXPECT_LT(taken, 2s) << what;
  return taken;
}

QByteArray MarkedMail(const QByteArray& base64) {
  return "From: <hq@shop.test>\r\nSubject: ##@@&&a.txt\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
         "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         base64 + "\r\n--b--\r\n";
}

// A receive stopped while the server holds each of its replies in turn ends at once and as not done,
// with nothing lost or doubled: before its append the waiting file and the mailbox are as they were;
// once it has appended (the server holding a delete, or the answer to the QUIT that deleted them)
// the waiting file keeps the mails, and the next receive deletes those still there without
// appending them again. Either way that receive leaves each mail once in the waiting file.
TEST_F(SwaporaMailWindows, AStopEndsAReceiveWhicheverReplyTheServerHolds) {
  const QString mark = TestPath(u"holding"_s);
  const QString waiting = Local(u"%a.txt"_s);
  const struct {
    const char* held;
    StopBy way;
  } cases[] = {{"GREETING", StopBy::kОтмена}, {"USER", StopBy::kEscape}, {"PASS", StopBy::kClose},
               {"LIST", StopBy::kОтмена},     {"RETR", StopBy::kEscape}, {"UIDL", StopBy::kClose},
               {"DELE", StopBy::kОтмена},     {"QUIT", StopBy::kEscape}};
  for (const auto& [held, way] : cases) {
    SCOPED_TRACE(held);
    const QString what = QString::fromLatin1(held);
    QDir(mailbox_).removeRecursively();
    QDir().mkpath(mailbox_);
    QFile::remove(mark);
    QFile::remove(Local(u"a.txt"_s));
    ReplaceFile(mailbox_ + u"/000001", MarkedMail("Zmlyc3Q7"));      // first;
    ReplaceFile(mailbox_ + u"/000002", MarkedMail("c2Vjb25kOw=="));  // second;
    ReplaceFile(waiting, "kept;");
    Post({}, {u"--hold"_s, what, u"--hold-mark"_s, mark});
    std::chrono::steady_clock::time_point stopped;
    user_.Expect([&](ui::Window& window) {
      ASSERT_TRUE(
          Shows([&] { return QFile::exists(mark) && window.Text(u"lblStatus") == u"Передача данных"; }));
      stopped = StopHeld(window, way, u"swapora_receive_held_" + what.toLower());
    });
    EXPECT_EQ(swap_.Call(u"GetEMail", Local(u"a.txt"_s), 2, 0), 1);
    SinceStop(stopped, held);
    const bool appended = what == u"DELE" || what == u"QUIT";
    EXPECT_EQ(ReadFile(waiting), appended ? "kept;first;second;" : "kept;");
    EXPECT_EQ(Mails(), what == u"QUIT" ? 0 : 2) << "a mail not stored stays on the server";

    Post();
    user_.Expect([](ui::Window& window) { window.LeaveOpen(); });
    EXPECT_EQ(swap_.Call(u"GetEMail", Local(u"a.txt"_s), 1, 0), what == u"QUIT" ? 1 : 0) << "none left";
    EXPECT_EQ(Mails(), 0);
    EXPECT_EQ(swap_.Call(u"GetEMailConfirm", Local(u"a.txt"_s)), 0);
    EXPECT_EQ(ReadFile(Local(u"a.txt"_s)), "kept;first;second;");
  }
}

// A send stopped while the server holds each of its replies in turn ends at once and keeps its
// file for a later send, with no mail left at the server; one whose mail the server has taken, and
// that waits only for the answer to its QUIT, is done.
TEST_F(SwaporaMailWindows, AStopEndsASendWhicheverReplyTheServerHolds) {
  const QString mark = TestPath(u"holding"_s);
  const QString file = Local(u"b.txt"_s);
  const struct {
    const char* held;
    StopBy way;
  } cases[] = {{"GREETING", StopBy::kОтмена}, {"EHLO", StopBy::kEscape}, {"AUTH", StopBy::kClose},
               {"MAIL", StopBy::kОтмена},     {"RCPT", StopBy::kEscape}, {"DATA", StopBy::kClose},
               {"DOT", StopBy::kОтмена},      {"QUIT", StopBy::kEscape}};
  const QStringList login{u"--user"_s, u"till"_s, u"--password"_s, u"s3nd"_s};
  swap_.Set(u"SMTPAuth", 1);
  swap_.Set(u"SMTPUserName", u"till"_s);
  swap_.Set(u"SMTPPassword", u"s3nd"_s);
  for (const auto& [held, way] : cases) {
    SCOPED_TRACE(held);
    const QString what = QString::fromLatin1(held);
    const bool taken = what == u"QUIT";
    QDir(mailbox_).removeRecursively();
    QDir().mkpath(mailbox_);
    QFile::remove(mark);
    ReplaceFile(file, QByteArray(300000, 'b'));
    Post(login + QStringList{u"--hold"_s, what, u"--hold-mark"_s, mark});
    std::chrono::steady_clock::time_point stopped;
    user_.Expect([&](ui::Window& window) {
      ASSERT_TRUE(Shows([&] { return QFile::exists(mark); }));
      stopped = StopHeld(window, way, u"swapora_send_held_" + what.toLower(), taken ? u"Ok" : u"Закрыть");
    });
    EXPECT_EQ(swap_.Call(u"SendEMail", file, u"hq@shop.test"_s, 2, 0), taken ? 0 : 1);
    SinceStop(stopped, held);
    EXPECT_EQ(QFile::exists(file), !taken);
    EXPECT_EQ(Mails(), taken ? 1 : 0);
    if (taken) continue;
    Post(login);
    user_.Expect([](ui::Window& window) { window.LeaveOpen(); });
    EXPECT_EQ(swap_.Call(u"SendEMail", file, u"hq@shop.test"_s, 1, 0), 0);
    EXPECT_EQ(Mails(), 1) << "the mail goes out once";
  }
}

// An upload is not done before the server confirms it: while the server reads it slowly, and once
// every byte has gone out while it holds its final reply, "Отмена" stays on and stops it, and the
// upload is not published. A download whose last reply is held stops the same way, with nothing
// kept locally or deleted at the server.
TEST_F(SwaporaWindows, AStopEndsATransferTheServerHasNotConfirmed) {
  constexpr int kSize = 400000;
  const QString mark = TestPath(u"holding"_s);
  ReplaceFile(Local(u"up.txt"_s), QByteArray(kSize, 'u'));
  const struct {
    const char* held;
    QStringList peer;
    bool upload;
    StopBy way;
  } cases[] = {
      {"upload data", {u"--slow"_s, u"5"_s}, true, StopBy::kОтмена},
      {"upload final reply", {u"--hold-final"_s, u"30"_s, u"--hold-mark"_s, mark}, true, StopBy::kEscape},
      {"download final reply", {u"--hold-final"_s, u"30"_s, u"--hold-mark"_s, mark}, false, StopBy::kClose},
  };
  for (const auto& [held, peer, upload, way] : cases) {
    SCOPED_TRACE(held);
    QFile::remove(mark);
    QFile::remove(Local(u"in.txt"_s));
    if (!upload) ReplaceFile(Remote(u"data.txt.$1"_s), QByteArray(kSize, 'd'));
    Serve(peer);
    std::chrono::steady_clock::time_point stopped;
    user_.Expect([&](ui::Window& window) {
      // Every byte handed to the connection, or the server holding its reply.
      ASSERT_TRUE(Shows([&] {
        const Seen seen = Look(window);
        return (!peer.contains(mark) || QFile::exists(mark)) && seen.bar == 100 && seen.left == u"0";
      }));
      EXPECT_EQ(Look(window).size, u"390.63Kb");
      stopped = StopHeld(window, way, u"swapora_ftp_held_" + QString::fromLatin1(held).replace(u' ', u'_'));
    });
    if (upload) {
      EXPECT_EQ(swap_.Call(u"PutFile", Local(u"up.txt"_s), u"/out/data.txt"_s, 2, 0), 1);
      SinceStop(stopped, held);
      EXPECT_EQ(swap_.Call(u"PutFileConfirm", u"/out/data.txt"_s), 1)
          << "a stopped upload is never published";
      EXPECT_FALSE(QFile::exists(Remote(u"data.txt.$1"_s)));
    } else {
      EXPECT_EQ(swap_.Call(u"GetFile", u"/out/data.txt"_s, Local(u"in.txt"_s), 2, 0, 0), 1);
      SinceStop(stopped, held);
      EXPECT_FALSE(QFile::exists(Local(u"in.txt"_s)));
      EXPECT_EQ(swap_.Call(u"GetFileConfirm", u"/out/data.txt"_s), 1) << "nothing fetched to delete";
      EXPECT_EQ(ReadFile(Remote(u"data.txt.$1"_s)).size(), kSize);
      QFile::remove(Remote(u"data.txt.$1"_s));
    }
  }
  // The upload once more, on a server that confirms it: one version, whole.
  Serve();
  user_.Expect([](ui::Window& window) { window.LeaveOpen(); });
  EXPECT_EQ(swap_.Call(u"PutFile", Local(u"up.txt"_s), u"/out/data.txt"_s, 1, 0), 0);
  EXPECT_EQ(swap_.Call(u"PutFileConfirm", u"/out/data.txt"_s), 0);
  EXPECT_EQ(ReadFile(Remote(u"data.txt.$1"_s)).size(), kSize);
  EXPECT_FALSE(QFile::exists(Remote(u"data.txt.$2"_s)));
}

// The download windows of FTP and mail on a real screen with a window manager, each shown over the
// host's window off the middle, for a server out of reach, until the user closes it: in the middle
// of the screen, with no title bar. Failures go to the standard error output, and their count is
// the answer.
TILLON_TEST_CHILD(DownloadWindowsOnScreen) {
  if (!ui::HasDisplay()) return 100;
  QDialog host;
  host.setModal(true);
  host.setGeometry(560, 460, 400, 240);
  host.show();
  SettledFrame(host.winId());
  Variant swap = AttachAddIn(u"AddIn.Swapkeeper", nullptr);
  for (const QStringView name : {u"Host", u"POP3Host"}) swap.Set(name, u"127.0.0.1"_s);
  for (const QStringView name : {u"Port", u"POP3Port"}) swap.Set(name, 1);
  const QString local = TestPath(u"in.txt"_s);
  int failures = 0;
  const std::function<void()> downloads[] = {
      [&] { swap.Call(u"GetFile", u"/out/data.txt"_s, local, 2, 0, 0); },
      [&] { swap.Call(u"GetEMail", local, 2, 0); },
  };
  for (const auto& download : downloads) {
    ui::DialogDriver user;
    user.Expect([&](ui::Window& window) {
      QWidget& widget = window.Widget();
      if (const QString faults = ScreenPlaceFaults(widget.winId(), widget.screen()->geometry(), false);
          !faults.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(widget.objectName()), qPrintable(faults));
        ++failures;
      }
      if (const QString folder = qEnvironmentVariable("TILLON_SCREENSHOTS"); !folder.isEmpty())
        widget.screen()->grabWindow(0).save(folder + u"/swapora_" + widget.objectName() + u"_screen.png");
      Shows([&] { return window.Text(u"btnCancel") == u"Закрыть"; });
      window.Press(u"btnCancel");
    });
    download();
  }
  return failures;
}

TEST(SwaporaOnScreen, TheDownloadWindowsStandInTheMiddleOfTheScreen) {
  XDisplay display({}, {}, {1024, 768});
  display.StartWindowManager();
  const auto [exit_code, errors] = display.RunChild("DownloadWindowsOnScreen");
  EXPECT_EQ(exit_code, 0) << errors.toStdString();
}

// A till without a display: the page cannot show and says so, and a modal transfer still runs.
TEST(SwaporaNoDisplay, ThePageRefusesClearlyAndATransferRunsUnseen) {
  TillHost host({}, {.environment = {{u"QT_QPA_PLATFORM"_s, QString()}, {u"DISPLAY"_s, QString()}}});
  host.Attach("AddIn.Swapkeeper", "x");
  const TillHost::Json answer = host.Send({{"on", "x"}, {"call", "ShowProperties"}});
  EXPECT_NE(answer.dump().find("нет доступа к дисплею"), std::string::npos) << answer.dump();
  EXPECT_EQ(host.Call("x", "SendEMail", {TestPath(u"none.txt"_s).toStdString(), "hq@shop.test", 2, 0}), 1);
}

}  // namespace
}  // namespace tillon
