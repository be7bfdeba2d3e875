/*
 * Writes registry trees with Put or UpdateRegistry and checks what ReadRegistry then tells, across
 * the roots and their overlaps. Where the stored form matters, tests go to registry/user.txt
 * directly: they edit, remove or damage it between two calls, and the next call must answer from
 * the file as it now stands. The last test has several threads update one counter to show that
 * updates follow one another.
 */
#include "platform/storage/registry.h"

#include <thread>

#include "platform/io/system.h"
#include "platform/storage/files.h"
#include "platform/testing/forked_child.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using enum RegistryRoot;
using testing::ElementsAre;

// Sets one text value in a single update, making the key if it is missing and leaving its other
// values alone. An empty name sets the key's unnamed value.
void Put(RegistryRoot root, QStringView path, QStringView name, QStringView text) {
  UpdateRegistry(root, path, [&](RegistryKey& key) { key.SetText(name, text); });
}

TEST(Registry, KeepsTypesSpellingAndOrder) {
  // Holds quotes, an equals sign, a percent sign, line ends, a null and half of a surrogate pair,
  // which has no valid UTF-8 form. The literal keeps its length, so the null does not end it. It
  // has no backslash, so as a key name it is one level.
  const QString odd = u" \"=100%\r\n\0]/😀 "_s + QChar(0xD800);
  UpdateRegistry(kCurrentUser, u"Software\\Касса", [&](RegistryKey& key) {
    key.SetText(u"", u"");
    key.SetText(odd, odd);
    key.SetBool(u"Порт", true);
    // Names match whatever their case, so this replaces the bool just set. The first spelling and
    // place stay: the list below shows Порт third, and reading it as text gives nothing, since it
    // is now an integer.
    key.SetInteger(u"ПОРТ", INT32_MIN);
    key.SetInteger64(u"Big", INT64_MIN);
    key.SetDouble(u"Rate", 0.1);
    key.SetBinary(u"None", "");
    key.Create(u"Z\\Empty");
    key.Create(odd);
  });

  // Outer backslashes and the case of the path make no difference to which key is found.
  const RegistryKey key = ReadRegistry(kCurrentUser, u"\\SOFTWARE\\касса\\").value();
  EXPECT_THAT(key.ValueNames(), ElementsAre(u""_s, odd, u"Порт"_s, u"Big"_s, u"Rate"_s, u"None"_s));
  EXPECT_THAT(key.KeyNames(), ElementsAre(u"Z"_s, odd));
  // The result is an optional, so equality with an empty string shows that an empty value was
  // stored; a missing one would not compare equal.
  EXPECT_EQ(key.Text(u""), QString());
  EXPECT_EQ(key.Text(odd), odd);
  EXPECT_EQ(key.Integer(u"порт"), INT32_MIN);
  EXPECT_EQ(key.Integer64(u"Big"), INT64_MIN);
  EXPECT_EQ(key.Double(u"Rate"), 0.1);
  EXPECT_EQ(key.Binary(u"None"), QByteArray());
  EXPECT_FALSE(key.Text(u"Порт"));
  EXPECT_TRUE(key.Find(u"z\\empty"));
  EXPECT_FALSE(ReadRegistry(kLocalMachine, u"Software"));
  EXPECT_FALSE(QFile::permissions(TestPath("registry/user.txt")) & (QFile::ReadGroup | QFile::ReadOther));
}

TEST(Registry, ClassesOfTheUserLieOverTheMachines) {
  Put(kClasses, u"A", u"", u"machine");
  Put(kClasses, u"A\\CLSID", u"", u"id");
  Put(kCurrentUser, u"Software\\Classes\\a", u"", u"user");
  EXPECT_EQ(ReadRegistry(kClasses, u"A").value().Text(u""), "user");
  // The user's key has no CLSID, so it is found in the machine's key of the same name: the two are
  // merged, not one hidden by the other.
  EXPECT_TRUE(ReadRegistry(kClasses, u"A").value().Find(u"CLSID"));

  EXPECT_FALSE(DeleteRegistryKey(kClasses, u""));
  // Removes the machine's key only. A is still found afterwards because the user's own key
  // remains.
  EXPECT_TRUE(DeleteRegistryKey(kClasses, u"a"));
  EXPECT_FALSE(ReadRegistry(kLocalMachine, u"Software\\Classes\\A"));
  EXPECT_TRUE(ReadRegistry(kClasses, u"A"));
}

TEST(Registry, UsersHoldTheDefaultTreeAndTheCurrentUsersOwn) {
  Put(kUsers, u".default\\Software\\Till", u"Касса", u"общая");
  // The subtree under the user's name is the one that kCurrentUser reads.
  Put(kUsers, UserName() + u"\\Software\\Till", u"Касса", u"своя");
  EXPECT_EQ(ReadRegistry(kCurrentUser, u"Software\\Till").value().Text(u"Касса"), u"своя");
  EXPECT_EQ(ReadRegistry(kUsers, u".DEFAULT\\Software\\Till").value().Text(u"Касса"), u"общая");
  EXPECT_FALSE(ReadRegistry(kLocalMachine, u"Software\\Till"));

  const RegistryKey users = ReadRegistry(kUsers, u"").value();
  EXPECT_THAT(users.KeyNames(), ElementsAre(u".DEFAULT"_s, UserName()));
  EXPECT_EQ(users.Find(u".DEFAULT\\Software\\Till")->Text(u"Касса"), u"общая");
  // For an unknown user a read finds nothing and a delete returns false, but a write raises, as
  // does a write to the root of all users.
  EXPECT_FALSE(ReadRegistry(kUsers, u"nobody-here\\Software"));
  EXPECT_THROW(Put(kUsers, u"nobody-here\\Software", u"a", u"b"), Error);
  EXPECT_THROW(Put(kUsers, u"", u"a", u"b"), Error);

  // The default tree itself cannot be deleted, only what lies under it, and it still reads as
  // present once emptied.
  EXPECT_THROW(DeleteRegistryKey(kUsers, u".DEFAULT"), Error);
  EXPECT_FALSE(DeleteRegistryKey(kUsers, u"nobody-here\\Software"));
  EXPECT_TRUE(DeleteRegistryKey(kUsers, u".DEFAULT\\Software"));
  EXPECT_TRUE(ReadRegistry(kUsers, u".DEFAULT"));
  EXPECT_FALSE(ReadRegistry(kUsers, u".DEFAULT\\Software"));
  EXPECT_TRUE(ReadRegistry(kCurrentUser, u"Software\\Till"));
}

TEST(Registry, FailedUpdateChangesNothing) {
  Put(kCurrentUser, u"A", u"Name", u"old");
  // The inner update raises while the outer one is open. The outer key has been cleared by then,
  // so finding the old value shows that a raising update stores nothing.
  const auto nested_write = [](RegistryKey& key) {
    key.Clear();
    Put(kCurrentUser, u"B", u"Name", u"new");
  };
  EXPECT_THROW(UpdateRegistry(kCurrentUser, u"A", nested_write), Error);
  EXPECT_EQ(ReadRegistry(kCurrentUser, u"A").value().Text(u"Name"), "old");
  EXPECT_TRUE(DeleteRegistryKey(kCurrentUser, u"A"));
}

// A file that has not changed is not read again, but every change another program makes is seen at
// the next read, even one that keeps the file's size and inode.
TEST(Registry, SeesEachChangeOfItsFile) {
  const QString path = TestPath("registry/user.txt");
  // Sets the modification time an hour back, so the file no longer looks freshly written and a
  // later write in place shows by its time even when size and inode stay the same.
  const auto age = [&] {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
  };
  // The replacements are as long as what they replace, so the file's size does not change.
  const auto with = [&](const char* from, const char* to) { return ReadFile(path).replace(from, to); };
  const struct {
    const char* change;
    std::function<void()> make;
    std::optional<QString> seen;
  } changes[] = {
      {"replaced", [&] { ReplaceFile(path, with("text:old", "text:new")); }, u"new"_s},
      {"written in place, same size",
       [&] {
         const QByteArray content = with("text:old", "text:odd");
         QFile file(path);
         // Opening for both reading and writing keeps the file and its length; opening for writing
         // alone would truncate it first.
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_EQ(file.write(content), content.size());
       },
       u"odd"_s},
      {"removed", [&] { RemoveFile(path); }, std::nullopt},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.change);
    Put(kCurrentUser, u"A", u"Name", u"old");
    age();
    // This read comes before the change so that there is an earlier content that the next read
    // could wrongly give again.
    EXPECT_EQ(ReadRegistry(kCurrentUser, u"A").value().Text(u"Name"), u"old");
    change.make();
    const auto key = ReadRegistry(kCurrentUser, u"A");
    EXPECT_EQ(key ? key->Text(u"Name") : std::nullopt, change.seen);
    EXPECT_EQ(ReadRegistry(kCurrentUser, u"B"), std::nullopt);
  }
}

// What the process wrote itself it reads back without reading the file, yet a change that another
// process makes right after, before the file's times can tell one content from the next, is seen by
// the next read and kept by the next update.
TEST(Registry, SeesAChangeRightAfterItsOwnWrite) {
  const QString path = TestPath("registry/user.txt");
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"updated by another process",
       [] {
         // The child changes its own copy of the process's memory, so the parent can learn of the
         // new value only from the file.
         ForkedChild other([] { Put(kCurrentUser, u"A", u"Name", u"new"); });
         ASSERT_TRUE(other.Succeeded());
       }},
      {"written in place by another program, same size",
       [&] {
         const QByteArray content = ReadFile(path).replace("text:old", "text:new");
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_EQ(file.write(content), content.size());
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.change);
    // The file is not aged here, so the change may fall too close to this write for the times to
    // differ.
    Put(kCurrentUser, u"A", u"Name", u"old");
    EXPECT_EQ(ReadRegistry(kCurrentUser, u"A").value().Text(u"Name"), u"old");
    change.make();
    EXPECT_EQ(ReadRegistry(kCurrentUser, u"A").value().Text(u"Name"), u"new");
    // An update that started from the remembered content would write the old Name back along with
    // Other.
    Put(kCurrentUser, u"A", u"Other", u"");
    EXPECT_EQ(ReadRegistry(kCurrentUser, u"A").value().Text(u"Name"), u"new");
    ASSERT_TRUE(DeleteRegistryKey(kCurrentUser, u"A"));
  }
}

TEST(Registry, DamagedFileIsNeverOverwritten) {
  Put(kCurrentUser, u"A", u"Name", u"value");
  const QString path = TestPath("registry/user.txt");
  const QByteArray whole = ReadFile(path);
  const auto with = [&](const char* text) { return QByteArray(whole).replace("text:value", text); };
  // In turn: an empty file, one cut short by five bytes, a number that is not one, a broken
  // escape, a byte that is not UTF-8, and a value without its type.
  for (const QByteArray& damaged :
       {QByteArray(), whole.chopped(5), with("int32:x"), with("text:%1"), with("text:\xFF"), with("value")}) {
    ReplaceFile(path, damaged);
    EXPECT_THAT(RaisedText([] { ReadRegistry(kCurrentUser, u"A"); }), HasText(u"Файл повреждён: "));
    // The update is for another key, yet it must be refused too: nothing may be written over a
    // file that could not be read.
    EXPECT_THROW(Put(kCurrentUser, u"B", u"", u""), Error);
    EXPECT_EQ(ReadFile(path), damaged);
  }
}

// Threads of one process that update and read the same file at once lose no update and never read
// one older than what they have seen.
TEST(RegistryThreads, LoseNoUpdate) {
  constexpr int kThreads = 4, kUpdates = 40;
  const auto count = [] {
    const auto key = ReadRegistry(kCurrentUser, u"Counts");
    return key ? key->Integer(u"Total").value_or(0) : 0;
  };
  {
    // The threads join when this vector goes out of scope, so the final count is taken after the
    // last update, 4 × 40 = 160.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&] {
        int seen = 0;
        for (int update = 0; update < kUpdates; ++update) {
          UpdateRegistry(kCurrentUser, u"Counts", [](RegistryKey& key) {
            // Reading and raising the total happen inside one update; read beforehand, two threads
            // could store the same number.
            key.SetInteger(u"Total", key.Integer(u"Total").value_or(0) + 1);
          });
          const int now = count();
          // The thread has just added one and the others only add, so its total must exceed the
          // one it saw last.
          EXPECT_GT(now, seen);
          seen = now;
        }
      });
    }
  }
  EXPECT_EQ(count(), kThreads * kUpdates);
}

}  // namespace
}  // namespace tillon
