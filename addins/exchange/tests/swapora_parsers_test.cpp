// The exchange manager's readers of what servers send, each case an input that once went wrong.
#include "addins/exchange/ftp_client.h"
#include "addins/exchange/mail.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

// A name that no command could name back (a CR in the middle of a line) is no file of the folder:
// the listing is refused, as one with a name outside the folder is.
TEST(SwaporaListings, ANameWithALineBreakRefusesTheListing) {
  struct Case {
    bool mlsd;
    QByteArray body;
  };
  const Case cases[] = {
      {true, "type=file;size=4; data.txt.$2\r\ntype=file;size=17; data.txt.$7\r-"},
      {false, "-rw-r--r-- 1 owner group 4 Dec 01 10:00 data.txt.$2\rx\r\n"},
      {false, "12-01-26  10:00AM  4 data.txt.$2\r.$3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    QStringList log;
    const swapora::LogLine say = [&](const QString& text) { log << text; };
    const auto entries =
        c.mlsd ? swapora::ReadMlsdListing(c.body, say) : swapora::ReadListListing(c.body, say);
    EXPECT_FALSE(entries.has_value());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().contains(u"is not a name within the folder")) << log.front().toStdString();
  }
  const auto whole = swapora::ReadMlsdListing("type=file;size=4; data.txt.$2\r\n", {});
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->size(), 1u);
  EXPECT_EQ(whole->front().name, u"data.txt.$2");
  EXPECT_EQ(whole->front().size, 4);
}

// What tells one upload from another of the same size: MLSD's "modify" to the second, a LIST line's
// date as it stands. A time of no RFC 3659 form is no time, and a listed date is never matched with
// an exact one, since it may be in another zone and to the minute or the day only.
TEST(SwaporaListings, AFileKeepsTheTimeItsListingGave) {
  struct Case {
    bool mlsd;
    QByteArray line;
    swapora::FileTime time;
  };
  const Case cases[] = {
      {true, "type=file;size=4;modify=20261231072238; data.txt.$2\r\n", {.exact = u"20261231072238"_s}},
      {true, "type=file;size=4;modify=20261231072238.125; data.txt.$2\r\n", {.exact = u"20261231072238"_s}},
      {true, "type=file;size=4;modify=2026123107223; data.txt.$2\r\n", {}},
      {true, "type=file;size=4;modify=20261231072238.; data.txt.$2\r\n", {}},
      {true, "type=file;size=4; data.txt.$2\r\n", {}},
      {false,
       "-rw-r--r--   1 root     root            4 Dec 31 07:22 data.txt.$2\r\n",
       {.listed = u"Dec 31 07:22"_s}},
      {false, "-rw-r--r-- 1 owner 4 Jun  3  2025 data.txt.$2\r\n", {.listed = u"Jun 3 2025"_s}},
      {false, "12-31-26  07:22AM  4 data.txt.$2\r\n", {.listed = u"12-31-26 07:22AM"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    const auto entries = c.mlsd ? swapora::ReadMlsdListing(c.line, {}) : swapora::ReadListListing(c.line, {});
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, u"data.txt.$2");
    EXPECT_EQ(entries->front().size, 4);
    EXPECT_EQ(entries->front().time.exact, c.time.exact);
    EXPECT_EQ(entries->front().time.listed, c.time.listed);
  }
  const swapora::FileTime exact{.exact = u"20261231072238"_s};
  const swapora::FileTime listed{.listed = u"Dec 31 07:22"_s};
  const swapora::FileTime both{.exact = u"20261231072238"_s, .listed = u"Dec 31 07:22"_s};
  EXPECT_TRUE(exact.Matches(both));
  EXPECT_TRUE(listed.Matches(both));
  EXPECT_FALSE(exact.Comparable(listed));
  EXPECT_FALSE(exact.Matches(listed));
  EXPECT_FALSE(swapora::FileTime{}.Matches(swapora::FileTime{}));
  EXPECT_FALSE(exact.Matches({.exact = u"20261231072239"_s}));
  EXPECT_FALSE(listed.Matches({.listed = u"Dec 31 07:52"_s}));
  // The same file, listed again once it is half a year old, shows its year in place of its time:
  // that tells nothing, as the size alone then must.
  const swapora::FileTime older{.listed = u"Dec 31 2026"_s};
  EXPECT_FALSE(listed.Comparable(older));
  EXPECT_FALSE(listed.Matches(older));
  EXPECT_TRUE(older.Comparable({.listed = u"Dec 30 2026"_s}));
  EXPECT_FALSE(older.Matches({.listed = u"Dec 30 2026"_s}));
}

// A size that a server claims may be any number: the bytes that a fetch may take grow with it and
// never overflow into a limit below it.
TEST(SwaporaListings, AMailOfAnySizeHasALimitAboveIt) {
  const auto messages = swapora::ReadMailboxListing("1 312\r\n2 9223372036854775807\r\n3 x\r\n");
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], (std::pair<int, int64_t>{2, std::numeric_limits<int64_t>::max()}));
  EXPECT_EQ(swapora::RetrieveLimit(312), 312 + 39 + 65536);
  for (const int64_t listed : {int64_t{0}, int64_t{1} << 40, std::numeric_limits<int64_t>::max() / 9 * 8,
                               std::numeric_limits<int64_t>::max()})
    EXPECT_GE(swapora::RetrieveLimit(listed), listed) << listed;
}

// A receive tells by the unique ids which of its mails the server still holds: an answer that gives
// a number or an id twice, or a line of no "number id" form, tells nothing, and is refused with its
// reason, where a mail listed twice once kept its last id.
TEST(SwaporaListings, UniqueIdsAreReadWholeOrNotAtAll) {
  struct Case {
    QByteArray body;
    std::optional<QMap<int, QByteArray>> ids;
    const char* reason = "";
  };
  using Ids = QMap<int, QByteArray>;
  const char* form = "of no \"number id\" form";
  const Case cases[] = {
      {"1 000001\r\n2 000002\r\n", Ids{{1, "000001"}, {2, "000002"}}},
      {"1 a\n3 b\n", Ids{{1, "a"}, {3, "b"}}},
      {"2 b\r\n1 a", Ids{{1, "a"}, {2, "b"}}},
      {"7 QhdPYR:00WBw1Ph7x7\r\n", Ids{{7, "QhdPYR:00WBw1Ph7x7"}}},
      {"", Ids{}},
      {"1 a\r\n2 b\r\n1 c\r\n", std::nullopt, "message 1 is listed twice"},
      {"1 a\r\n01 a\r\n", std::nullopt, "message 1 is listed twice"},
      {"1 a\r\n2 b\r\n3 a\r\n", std::nullopt, "messages 1 and 3 have the same id \"a\""},
      {"1 a\r\nx b\r\n", std::nullopt, form},
      {"1\r\n", std::nullopt, form},
      {"1 \r\n", std::nullopt, form},
      {"1 a b\r\n", std::nullopt, form},
      {"1  a\r\n", std::nullopt, form},
      {"1\ta\r\n", std::nullopt, form},
      {"1 a\rb\r\n", std::nullopt, form},
      {"0 a\r\n", std::nullopt, form},
      {"-1 a\r\n", std::nullopt, form},
      {"+1 a\r\n", std::nullopt, form},
      {"4294967297 a\r\n", std::nullopt, form},
      {"1 a\r\n\r\n2 b\r\n", std::nullopt, form},
      {"\r\n", Ids{}},  // an empty mailbox, as libcurl passes it on
      {"\r\n\r\n", std::nullopt, form},
      {QByteArray("1 a\0b\r\n", 7), std::nullopt, form},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    QStringList log;
    const auto ids = swapora::ReadUniqueIds(c.body, [&](const QString& text) { log << text; });
    EXPECT_EQ(ids, c.ids);
    if (c.ids) {
      EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
      continue;
    }
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().startsWith(u"Can not list message ids: ")) << log.front().toStdString();
    EXPECT_TRUE(log.front().contains(QLatin1StringView(c.reason))) << log.front().toStdString();
  }
}

// A file name may hold ";", which the sender puts within the quotes of the attachment's name: the
// receiver reads the whole name, and escaped quotes and backslashes in it, so that such a file is
// collected instead of failing every receive of its name.
TEST(SwaporaMail, AnAttachmentNameIsReadWholeWithinItsQuotes) {
  struct Case {
    QString name;
    QByteArray header;
  };
  const Case cases[] = {
      {u"rst;a.txt"_s, "attachment; filename=\"rst;a.txt\""},
      {u"a \"b\".txt"_s, "attachment; filename=\"a \\\"b\\\".txt\"; size=3"},
      {u"c.txt"_s, "attachment;filename=c.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.toStdString());
    const QByteArray mail =
        "Subject: ##@@&&" + c.name.toUtf8() +
        "\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Disposition: " + c.header +
        "\r\nContent-Transfer-Encoding: base64\r\n\r\nZmlyc3Q7\r\n--b--\r\n";
    EXPECT_TRUE(swapora::MailCarries(mail, c.name));
    EXPECT_EQ(swapora::MailAttachments(mail, c.name), QList<QByteArray>{"first;"});
  }
}

}  // namespace
}  // namespace tillon
