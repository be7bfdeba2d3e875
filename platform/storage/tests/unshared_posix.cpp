// A file read by one reader alone, against other processes that open it before and during the read.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A child process, holding none of the files of this one, that runs `body` and then waits to be
// killed; the scope's end kills it.
class Child {
 public:
  explicit Child(const std::function<void()>& body) : pid_(fork()) {
    if (pid_ < 0) throw SystemError(u"fork", errno);
    if (pid_ > 0) return;
    alarm(60);
    close_range(3, ~0U, 0);
    body();
    for (;;) pause();
  }
  ~Child() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Whether the child waits for the reader to let the file go.
  bool HeldOff() const {
    return TryReadFile(u"/proc/%1/wchan"_s.arg(pid_)).value_or(QByteArray()).contains("break_lease");
  }

 private:
  const pid_t pid_;
};

void ExpectInUse(const std::function<void()>& call, const char* when) {
  try {
    call();
    ADD_FAILURE() << "no refusal " << when;
  } catch (const SystemError& error) {
    EXPECT_EQ(error.Code(), EBUSY) << when;
    EXPECT_TRUE(error.Message().contains(u"открыт другой программой")) << error.Message().toStdString();
  }
}

TEST(UnsharedFile, IsRefusedWhileOpenElsewhereAndHoldsOthersOffWhileRead) {
  const QString path = TestPath(u"1Cv8.1CD"_s);
  const QByteArray content = QByteArray(100'000, 'd') + "end";
  ReplaceFile(path, content);
  const QByteArray name = path.toUtf8();
  const QByteArray opened = TestPath(u"opened"_s).toUtf8();
  const auto tell = [&] { close(open(opened.constData(), O_WRONLY | O_CREAT, 0600)); };

  {
    const Child reader([&] {
      open(name.constData(), O_RDONLY);
      tell();
    });
    ASSERT_TRUE(Eventually([&] { return FileExists(QString::fromUtf8(opened)); }));
    ExpectInUse([&] { UnsharedFile file(path); }, "while another program reads the file");
  }
  {
    QFile own(path);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    ExpectInUse([&] { UnsharedFile file(path); }, "while this process has it open");
  }

  // Whoever opens the file meanwhile waits until the reader is gone; the reader's next read fails.
  RemoveFile(QString::fromUtf8(opened));
  auto file = std::make_unique<UnsharedFile>(path);
  EXPECT_EQ(file->Size(), content.size());
  EXPECT_EQ(file->Read(4), "dddd");
  const Child writer([&] {
    const int descriptor = open(name.constData(), O_WRONLY | O_APPEND);
    if (write(descriptor, "late", 4) == 4) close(descriptor);
    tell();
  });
  ASSERT_TRUE(Eventually([&] { return writer.HeldOff(); }));
  ExpectInUse([&] { file->Read(100); }, "once another asked to open the file");
  EXPECT_FALSE(FileExists(QString::fromUtf8(opened))) << "the writer wrote while the file was held";
  file.reset();
  ASSERT_TRUE(Eventually([&] { return FileExists(QString::fromUtf8(opened)); }));

  // Read whole when nobody else comes.
  UnsharedFile again(path);
  EXPECT_EQ(again.Size(), content.size() + 4);
  EXPECT_TRUE(again.Read(1 << 20) == content + "late");
  EXPECT_EQ(again.Read(10), "");
}

// Written alone: a file open elsewhere is neither emptied nor removed, one opened meanwhile fails
// the next write, and what is written whole is the file's only content.
TEST(UnsharedFile, WritesAndRemovesOnlyWhatNobodyElseHolds) {
  const QString path = TestPath(u"1Cv8.1CD"_s);
  const QByteArray name = path.toUtf8();
  ReplaceFile(path, "the day's sales");
  {
    const Child holder([&] { open(name.constData(), O_RDONLY); });
    ASSERT_TRUE(Eventually([&] {
      try {
        UnsharedFile probe(path);
        return false;
      } catch (const SystemError&) {
        return true;
      }
    }));
    ExpectInUse([&] { UnsharedFile file(path, UnsharedFile::Use::kWrite); }, "writing a file held open");
    ExpectInUse([&] { RemoveUnsharedFile(path); }, "removing a file held open");
    EXPECT_EQ(ReadFile(path), "the day's sales");
  }

  auto file = std::make_unique<UnsharedFile>(path, UnsharedFile::Use::kWrite);
  EXPECT_EQ(file->Size(), 0) << "emptied once held";
  file->Write("restored");
  const Child reader([&] { open(name.constData(), O_RDONLY); });
  ASSERT_TRUE(Eventually([&] { return reader.HeldOff(); }));
  ExpectInUse([&] { file->Write(" more"); }, "once another asked to open the file");
  file.reset();

  {
    UnsharedFile created(TestPath(u"new.txt"_s), UnsharedFile::Use::kWrite);
    created.Write("new");
    created.SetModified(1'600'000'000'000);
  }
  EXPECT_EQ(ReadFile(TestPath(u"new.txt"_s)), "new");
  EXPECT_EQ(QFileInfo(TestPath(u"new.txt"_s)).lastModified().toMSecsSinceEpoch(), 1'600'000'000'000);

  ASSERT_TRUE(QFile::link(path, TestPath(u"link"_s)));
  EXPECT_ANY_THROW(UnsharedFile(TestPath(u"link"_s), UnsharedFile::Use::kWrite)) << "written through a link";
  EXPECT_TRUE(RemoveUnsharedFile(TestPath(u"link"_s)));
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(RemoveUnsharedFile(TestPath(u"new.txt"_s)));
  EXPECT_FALSE(RemoveUnsharedFile(TestPath(u"new.txt"_s)));
}

// A file is moved aside, or found free, only while nobody else holds it; a held one stays where it
// is, and a link is moved as it is.
TEST(UnsharedFile, MovesAndChecksOnlyWhatNobodyElseHolds) {
  const QString path = TestPath(u"1Cv8.1CD"_s);
  const QString aside = TestPath(u"aside"_s);
  const QByteArray name = path.toUtf8();
  ReplaceFile(path, "the day's sales");
  {
    const Child holder([&] { open(name.constData(), O_RDONLY); });
    ASSERT_TRUE(Eventually([&] {
      try {
        CheckUnsharedFile(path);
        return false;
      } catch (const SystemError&) {
        return true;
      }
    }));
    ExpectInUse([&] { CheckUnsharedFile(path); }, "checking a file held open");
    ExpectInUse([&] { MoveUnsharedFile(path, aside); }, "moving a file held open");
    EXPECT_EQ(ReadFile(path), "the day's sales");
    EXPECT_FALSE(FileExists(aside));
  }

  CheckUnsharedFile(path);
  EXPECT_TRUE(MoveUnsharedFile(path, aside));
  EXPECT_EQ(ReadFile(aside), "the day's sales");
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(MoveUnsharedFile(path, TestPath(u"again"_s)));
  EXPECT_NO_THROW(CheckUnsharedFile(path)) << "no such file";

  ASSERT_TRUE(QFile::link(aside, TestPath(u"link"_s)));
  EXPECT_TRUE(MoveUnsharedFile(TestPath(u"link"_s), TestPath(u"moved-link"_s)));
  EXPECT_EQ(QFile::symLinkTarget(TestPath(u"moved-link"_s)), aside);
}

}  // namespace
}  // namespace tillon
