/*
 * Runs the built tillhost as a child process and checks what it prints, answer by answer. The
 * HostTest cases talk to one running host, a request at a time, with a HostProbe object named "x"
 * as the target. The HostProgram cases hand over a whole input and check the exit code, the output
 * and the error output. The later ones make the output fail, by an injected error, a closed pipe
 * or a full disk, and check which answers still arrived whole.
 */
#include "host/testing/till_host.h"
#include "platform/automation/variant.h"
#include "platform/io/process.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"
#include "platform/testing/folders.h"
#include "platform/testing/kills.h"
#include "platform/testing/testing.h"

namespace tillon {
namespace {

using Json = TillHost::Json;

// For the tests that need the exit code and both outputs of a finished run, which TillHost does
// not give. The input ends after `input`, and with it the host.
ProcessResult RunHost(const QStringList& args, QByteArrayView input = {}) {
  return RunProcess(BuildPath("bin/tillhost"), args, input);
}

// Every test gets a host of its own, so names, values and the probe's count of live objects do not
// carry over from one test to the next.
class HostTest : public testing::Test {
 protected:
  HostTest() { host_.New("Tillon.HostProbe", "x"); }

  TillHost host_;
};

TEST_F(HostTest, EveryKindOfValueGoesThereAndBack) {
  // The numbers sit at the edges of their kinds: -2147483648 is the least 32-bit integer,
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, and 18446744073709551615 is 2^64 -
  // 1, too large for a signed 64-bit integer. 2.0 has to stay a double although it is whole.
  const std::pair<const char*, VarType> cases[] = {
      {"null", VarType::kEmpty},
      {"true", VarType::kBool},
      {"-2147483648", VarType::kInt32},
      {"9007199254740993", VarType::kInt64},
      {"18446744073709551615", VarType::kUInt64},
      {"2.0", VarType::kDouble},
      {R"("Чек\u0000\n😀")", VarType::kText},
      {R"([1,[],["a",{"null":true}]])", VarType::kArray},
      {R"({"currency":"10.50"})", VarType::kCurrency},
      {R"({"currency":"-922337203685477.5807"})", VarType::kCurrency},
      {R"({"date":"2024-02-29T13:05:00"})", VarType::kDate},
      {R"({"date":"0001-01-01T00:00:00.250"})", VarType::kDate},
      {R"({"object":"x"})", VarType::kObject},
      {R"({"null":true})", VarType::kNull},
      {R"({"omitted":true})", VarType::kOmitted},
  };
  for (const auto& [text, type] : cases) {
    const Json value = Json::parse(text);
    // TypeOfLast looks at the last argument only. The 0 before it keeps the braces an array for
    // the JSON library, which would otherwise read a list of pairs that begin with text as an
    // object.
    const Json answer = host_.Send({{"on", "x"}, {"call", "TypeOfLast"}, {"args", {0, value}}});
    // Compared as text because the JSON library holds 2 and 2.0 equal; the dump tells them apart
    // and also fixes the order of the keys. The type is written as the number of its VarType.
    EXPECT_EQ(answer.dump(), Json({{"ok", true}, {"value", type}, {"args", {0, value}}}).dump());
  }
}

TEST_F(HostTest, PropertiesAndArgumentsByReference) {
  host_.Set("x", "Value", "old");
  // The probe swaps its Value with the argument, so "old" comes back in "args" and "new" stays in
  // the object. The method is called by its second name, and the property is read below as
  // "value", in another case than it was declared.
  EXPECT_EQ(host_.SendLine(R"({"on":"x","call":"Обменять","args":["new"]})").dump(),
            R"({"ok":true,"value":null,"args":["old"]})");
  EXPECT_EQ(host_.Get("x", "value"), "new");
  EXPECT_EQ(host_.Get("x", "Bytes"), Json({0, 255}));
}

TEST_F(HostTest, ObjectResultsAreNamedAndFreed) {
  EXPECT_EQ(host_.SendLine(R"({"on":"x","call":"Child","as":"y"})")["value"]["object"], "y");
  // Without "as" the host makes up a name, which the answer tells and later requests can use like
  // a chosen one.
  const std::string generated = host_.Call("y", "Child")["object"];
  host_.Set("x", "Value", {{"object", generated}});
  EXPECT_EQ(host_.Get("x", "Value")["object"], generated);
  // Drops the reference that x's Value holds. Otherwise the child would outlive the Free below and
  // Alive would stay at 3: x, y and the generated one.
  host_.Set("x", "Value", nullptr);
  EXPECT_EQ(host_.Get("x", "Alive"), 3);

  host_.Free(generated);
  EXPECT_EQ(host_.Get("x", "Alive"), 2);
  // Value is null now, and naming that result "y" takes the name from the object that bore it.
  // Nothing else holds that object, so it goes and only x is left.
  host_.SendLine(R"({"on":"x","get":"Value","as":"y"})");
  EXPECT_EQ(host_.Get("x", "Alive"), 1);
}

TEST_F(HostTest, ABadRequestIsAnsweredAndChangesNothing) {
  // Requests that are malformed, or that name an object the host does not know, share one code. A
  // wrong count of arguments, an unknown member, an unknown class and an object unfit for "attach"
  // or "advise" each have their own. The misspelt key "arg" is refused, not passed over, and
  // 100000 nested arrays must bring an answer and not end the host by exhausting its stack.
  const std::pair<std::string, const char*> cases[] = {
      {"{\"on\":\xFF", "0x80070057"},
      {"[1]", "0x80070057"},
      {R"({"new":5})", "0x80070057"},
      {R"({"free":"nobody"})", "0x80070057"},
      {R"({"on":"nobody","get":"Value"})", "0x80070057"},
      {R"({"on":"x","set":"Value"})", "0x80070057"},
      {R"({"on":"x","set":"Value","value":{"currency":"ten"}})", "0x80070057"},
      {R"({"on":"x","set":"Value","value":{"date":"2023-02-29T00:00:00"}})", "0x80070057"},
      {R"({"on":"x","set":"Value","value":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "0x80070057"},
      {R"({"on":"x","call":"Exchange","arg":[1]})", "0x80070057"},
      {R"({"on":"x","call":"Exchange","args":1})", "0x80070057"},
      {R"({"on":"x","call":"Exchange","args":[1],"as":2})", "0x80070057"},
      {R"({"on":"x","call":"Exchange","args":[1,2]})", "0x8002000E"},
      {R"({"on":"x","get":"Missing"})", "0x80020006"},
      {R"({"new":"No.Such","as":"y"})", "0x800401F3"},
      {R"({"attach":"Tillon.HostProbe","as":"y"})", "0x80004002"},
      {R"({"advise":"x"})", "0x80040200"},
      {R"({"advise":"nobody"})", "0x80070057"},
      {R"({"advise":"x","replies":[true]})", "0x80070057"},
  };
  for (const auto& [line, hresult] : cases) {
    // The nested arrays make a line of over 200000 characters, so the trace shows only its start.
    SCOPED_TRACE(line.substr(0, 80));
    const Json answer = host_.SendLine(line);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer.value("hresult", ""), hresult);
    EXPECT_NE(answer.value("error", ""), "");
  }
  // Value is as empty as at the start: a "set" or an "Exchange" carried out in spite of its
  // refusal would have left something here. The host also still answers after all the refusals,
  // and an error raised by the object itself keeps its code and text.
  EXPECT_EQ(host_.Get("x", "Value"), nullptr);
  EXPECT_EQ(host_.SendLine(R"({"on":"x","call":"Fail"})").dump(),
            R"({"ok":false,"hresult":"0x80070005","error":"Нет доступа"})");
}

TEST_F(HostTest, AnAttachedAddInIsDrivenAs1CDoes) {
  host_.Attach("AddIn.TestAddIn", "a");
  EXPECT_EQ(host_.Get("a", "Подключен"), true);
  // The omitted argument comes back in "args" as 10, so the add-in's side has filled it in, and
  // the result is reckoned with it.
  EXPECT_EQ(host_.SendLine(R"({"on":"a","call":"Сложить","args":[1,{"omitted":true}]})").dump(),
            R"({"ok":true,"value":111,"args":[1,10]})");
  EXPECT_EQ(host_.SendLine(R"({"on":"a","call":"Increment","args":[1]})")["args"][0], 2);
  EXPECT_EQ(host_.SendLine(R"({"on":"a","call":"Missing"})")["hresult"], "0x80020006");
  EXPECT_EQ(host_.SendLine(R"({"on":"a","call":"Raise","args":["Нет бумаги"]})")["error"], "Нет бумаги");

  host_.Free("a");
  host_.Attach("AddIn.TestAddIn", "a");
  // The second add-in reads 1 after one Free: the count outlives the object that was freed.
  EXPECT_EQ(host_.Get("a", "DoneCount"), 1);
}

TEST(HostProgram, OnlyAnswersReachStandardOutputAndTheEndReleasesAll) {
  // The first request ends in CR LF and the last has no line end at all; both must be answered.
  const ProcessResult run = RunHost({}, R"({"new":"Tillon.HostProbe","as":"x"})"
                                        "\r\n"
                                        R"({"on":"x","set":"Farewell","value":"released"})");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.toStdString(), R"({"ok":true,"value":{"object":"x"},"args":[]}
{"ok":true,"value":null,"args":[]}
)");
  // The probe writes its farewell to stdout when it is destroyed. That it arrives here shows both
  // that the end of the input released the object and that a module's prints are kept away from
  // the answers.
  EXPECT_EQ(run.error_output.toStdString(), "released");
}

// A client finds its mistake in its own input from the answer alone: the line of a malformed
// request, the property that the object lacks (read or written), the form that a value should have.
// A blank line asks nothing and is not answered.
TEST(HostProgram, AnAnswerTellsWhereAndWhatTheMistakeIs) {
  const ProcessResult run = RunHost({}, R"({"new":"Tillon.HostProbe","as":"x"}
)"
                                        "\n \t\r\n"
                                        R"({"on":"x",
{"on":"x","get":"Missing"}
{"on":"x","set":"Missing","value":1}
{"on":"x","set":"Value","value":{"currency":"1,5"}}
{"on":"x","set":"Value","value":{"date":"29.02.2024"}}
{"on":"x","set":"Value","value":{"currency":1.5,"date":"x"}}
{"on":"x","call":"Exchange","args":[[{"date":1}]]}
{"on":"x","set":"Value"}
{"on":"x","call":"Exchange","args":1}
)");
  const QList<QByteArray> answers = run.output.trimmed().split('\n');
  ASSERT_EQ(answers.size(), 10) << run.output.toStdString();
  const std::string expected[] = {
      "Malformed request: line 4, column 11: syntax error while parsing object key",
      "Property 'Missing' not supported by automation object",
      "Property 'Missing' not supported by automation object",
      R"(Malformed request: line 7: Not a value: {"currency":"1,5"}; a sum is written with a point, as {"currency":"10.50"})",
      R"(Malformed request: line 8: Not a value: {"date":"29.02.2024"}; a date is {"date":"2024-02-29T13:05:00"})",
      R"(Malformed request: line 9: Not a value: {"currency":1.5,"date":"x"}; an object value is one of {"currency":"10.50"}, {"date":"2024-02-29T13:05:00"})",
      R"(Malformed request: line 10: Not a value: {"date":1})",
      R"(Malformed request: line 11: "value" is missing)",
      R"(Malformed request: line 12: "args" must be an array)",
  };
  for (size_t index = 0; index < std::size(expected); ++index) {
    // The answer at index 0 is that of the "new", which succeeds, so expected[0] belongs to
    // answers[1].
    const Json answer = Json::parse(answers[qsizetype(index) + 1].toStdString());
    EXPECT_THAT(answer.value("error", ""), testing::HasSubstr(expected[index])) << answer.dump();
  }
}

// What the host prints is its answers alone, a window shown or not: Qt's own messages are no part
// of it. Started outside a desktop session, the process gets a private runtime folder of its own.
TEST(HostProgram, PrintsNothingOfQtsOwnAroundAWindow) {
  const ProcessResult run = RunProcess(
      BuildPath(u"bin/tillhost"_s), {u"--window"_s}, R"({"window":"text"})",
      {.environment = {{u"XDG_RUNTIME_DIR"_s, QString()}, {u"QT_QPA_PLATFORM"_s, u"offscreen"_s}}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.toStdString(), "{\"ok\":true,\"value\":\"\"}\n");
  EXPECT_EQ(run.error_output.toStdString(), "");
  // Qt tells the rights of the owner and those of the current user apart. Here they are the same
  // person, so both sets appear, and with no group or other rights the folder is closed to
  // everyone else.
  EXPECT_EQ(QFile::permissions(TestPath(u"runtime"_s)), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                            QFileDevice::WriteUser | QFileDevice::ExeUser);
}

TEST(HostProgram, FailsOnlyWhenTheInputCannotBeRead) {
  const QString script = TestPath("сценарий.jsonl");
  const std::pair<QString, QString> unread[] = {
      {script, u"tillhost: cannot open " + script + u": Нет такого файла или каталога\n"},
      {TestPath(), u"tillhost: cannot read the requests from " + TestPath() + u": it is a folder\n"},
  };
  for (const auto& [file, told] : unread) {
    const ProcessResult run = RunHost({file});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(QString::fromUtf8(run.error_output), told);
  }

  // A request that makes no sense is answered with a failure and the host still ends with 0; the
  // exit code speaks of the input as a whole, not of single requests.
  ReplaceFile(script, "nonsense\n");
  const ProcessResult run = RunHost({script});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.output.startsWith(R"({"ok":false,)"));
  EXPECT_TRUE(RunHost({"--help"}).output.startsWith("Usage: tillhost"));
}

// A write of an answer that fails, at each write the host makes in turn or on a full output, ends the
// host with a message and a failing status, and no later answer takes the place of the lost one:
// what reached the output is the answers of the first requests, each in its request's line.
TEST(HostProgram, AnAnswerThatCannotBeWrittenEndsTheHostAndNoLaterOneTakesItsPlace) {
  QByteArray requests = R"({"new":"Tillon.HostProbe","as":"x"})"
                        "\n";
  for (int i = 0; i < 6; ++i)
    requests += R"({"on":"x","set":"Value","value":)" + QByteArray::number(i) + "}\n" +
                R"({"on":"x","get":"Value"})" + "\n";
  const ProcessResult clean = RunHost({}, requests);
  ASSERT_EQ(clean.exit_code, 0);
  const QByteArrayList answers = clean.output.split('\n');
  // One "new" and six pairs of "set" and "get" make 13 answers; the split adds an empty piece
  // after the last line end, which makes 14.
  ASSERT_EQ(answers.size(), 14);

  // Every write to /dev/full fails for want of room. The host's path is the shell's $0, and exec
  // puts the host in the shell's place, so the exit code is the host's own.
  const ProcessResult full =
      RunProcess(u"sh"_s, {u"-c"_s, u"exec \"$0\" >/dev/full"_s, BuildPath("bin/tillhost")}, requests);
  EXPECT_NE(full.exit_code, 0);
  EXPECT_TRUE(full.error_output.startsWith("tillhost: cannot write the answer to line 1"))
      << full.error_output.toStdString();

  ASSERT_EQ(RunProcess(u"strace"_s, {u"-V"_s}).exit_code, 0)
      << "strace, which packages.txt names, is missing";
  const QString calls = TestPath(u"calls.txt"_s);
  // Runs the host under strace with the extra options `inject`. The trace goes to a file, which
  // keeps it out of the error output checked below, and only calls of write are traced.
  const auto traced = [&](const QStringList& inject) {
    return RunProcess(u"strace"_s,
                      QStringList{u"-f"_s, u"-qq"_s, u"-o"_s, calls, u"-e"_s, u"trace=write"_s} + inject +
                          StraceChildOptions() + QStringList{BuildPath("bin/tillhost")},
                      requests);
  };
  ASSERT_EQ(traced({}).exit_code, 0);
  // The undisturbed run tells how many writes there are to fail. At least 13 are expected, one for
  // each answer, so answers must not be gathered into fewer writes.
  const int writes = static_cast<int>(ReadFile(calls).count("write("));
  ASSERT_GE(writes, 13);
  int lost = 0;
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes));
    const ProcessResult run = traced({u"-e"_s, u"inject=write:error=ENOSPC:when=%1"_s.arg(n)});
    const QByteArrayList written = run.output.split('\n');
    // The piece after the last line end is empty or torn and is left out. With the third answer
    // lost, two lines arrive, the split gives three pieces and the first two are compared.
    for (qsizetype line = 0; line + 1 < written.size(); ++line)
      EXPECT_EQ(written[line], answers[line]) << line;
    // A failed write need not have carried an answer, so the message and the failing status are
    // asked for only when answers are short.
    if (written.size() < answers.size()) {
      ++lost;
      EXPECT_NE(run.exit_code, 0) << "an answer was lost and the host ended well";
      EXPECT_TRUE(run.error_output.contains("tillhost: cannot write the answer"))
          << run.error_output.toStdString();
    }
  }
  RecordProperty("writes, answers lost", std::to_string(writes) + ", " + std::to_string(lost));
  // Each of the 13 answers must have been lost in some round, or the injected errors did not reach
  // the writes that matter.
  EXPECT_GE(lost, 13);
}

// Requests of distinct answers: an object made, then each value set and read back in turn, so that
// an answer in another's line shows.
QByteArray ReadBackRequests(int values) {
  QByteArray requests = R"({"new":"Tillon.HostProbe","as":"x"})"
                        "\n";
  for (int i = 0; i < values; ++i) {
    // The number makes each value unlike the others, and the tail of 0 to 46 letters varies the
    // length: 0 gives "0:", 48 gives "48:v".
    const QByteArray value = QByteArray::number(i) + ":" + QByteArray(i % 47, 'v');
    requests +=
        R"({"on":"x","set":"Value","value":")" + value + "\"}\n" + R"({"on":"x","get":"Value"})" + "\n";
  }
  return requests;
}

// A reader that has gone, before the first answer or after it, is an output that failed: the host
// ends with the message and status 1, not by the signal of a broken pipe. The requests wait for the
// reader to be gone, so that the answer that finds it gone is the one named.
TEST(HostProgram, AReaderThatHasGoneEndsTheHostWithAMessageAndNoSignal) {
  const QString folder = TestPath(u"pipe"_s);
  MakeFolders(folder);
  const struct {
    const char* reader;  // reads what it reads, then closes its end and leaves "gone"
    int named_line;
    const char* read;
  } readers[] = {
      {"exec 0<&-; : >gone", 1, ""},
      {"head -n 1 >read; : >gone", 2,
       R"({"ok":true,"value":{"object":"x"},"args":[]})"
       "\n"},
  };
  const QByteArray requests = ReadBackRequests(3);
  // Just past the first line end, so that "first" holds the whole "new" request and "rest" all the
  // others.
  const qsizetype first_end = requests.indexOf('\n') + 1;
  ReplaceFile(JoinPath(folder, u"first"_s), requests.first(first_end));
  ReplaceFile(JoinPath(folder, u"rest"_s), requests.sliced(first_end));
  for (const auto& [reader, named_line, read] : readers) {
    SCOPED_TRACE(reader);
    // A "gone" left by the reader before would let the requests through without waiting. "read" is
    // emptied because the first reader never writes it.
    RemoveFile(JoinPath(folder, u"gone"_s));
    ReplaceFile(JoinPath(folder, u"read"_s), "");
    // Three parts joined by pipes: the feeder, the host and the reader. For a reader that takes
    // nothing, even the first request is held back until "gone" exists; otherwise only "rest" is.
    // The host's status goes into a file, since the pipeline itself ends with the status of its
    // last part, the reader.
    const QString script =
        uR"({ %1 cat first; until [ -e gone ]; do sleep 0.01; done; cat rest; } |
{ "$0" 2>told; echo $? >status; } | { %2; })"_s.arg(
            named_line == 1 ? u"until [ -e gone ]; do sleep 0.01; done;"_s : QString(),
            QString::fromUtf8(reader));
    const ProcessResult run =
        RunProcess(u"sh"_s, {u"-c"_s, script, BuildPath("bin/tillhost")}, {}, {.working_folder = folder});
    ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
    // Had the signal of the broken pipe ended the host, the shell would have written a status
    // above 128 here, commonly 128 + 13 = 141.
    EXPECT_EQ(ReadFile(JoinPath(folder, u"status"_s)), "1\n");
    EXPECT_TRUE(
        ReadFile(JoinPath(folder, u"told"_s))
            .startsWith("tillhost: cannot write the answer to line " + QByteArray::number(named_line) + ": "))
        << ReadFile(JoinPath(folder, u"told"_s)).toStdString();
    EXPECT_EQ(ReadFile(JoinPath(folder, u"read"_s)), read);
  }
}

// An output file on a disk that fills, with no room, a page or a few: the file holds the first
// answers whole, each its own request's, and no part of the one that did not fit, which the message
// names by its request's line.
TEST(HostProgram, AnAnswerThatDoesNotFitOnTheDiskIsTakenBackWhole) {
  const QByteArray requests = ReadBackRequests(400);
  const ProcessResult clean = RunHost({}, requests);
  ASSERT_EQ(clean.exit_code, 0);
  const QByteArrayList answers = clean.output.split('\n');
  SmallDisk disk(256 << 10);
  if (!OnTheSmallDisk(disk)) return;
  // The disk's limit must bind another process too. Where it is only emulated inside the test, the
  // host would write without end of room and the checks below would mean nothing.
  if (RoomOnTheDisk(disk.Path()) != INT64_MAX)
    FAIL()
        << "the small disk is emulated in this process alone, and tillhost is another: run as root, or where the test may mount a disk of its own";
  for (const int64_t room : {int64_t{0}, int64_t{4096}, int64_t{3 * 4096}}) {
    SCOPED_TRACE("room " + std::to_string(room));
    // Both files of the round before take up room on the disk, so they go before the filler is
    // made anew for this round's `room`.
    RemoveFile(disk.Path(u"answers.jsonl"_s));
    RemoveFile(disk.Path(u"filler"_s));
    disk.Fill(room);
    const ProcessResult run = RunProcess(
        u"sh"_s,
        {u"-c"_s, u"exec \"$0\" >\"$1\""_s, BuildPath("bin/tillhost"), disk.Path(u"answers.jsonl"_s)},
        requests, {.error_output = ChildStream::kPiped});
    const QByteArray written = ReadFile(disk.Path(u"answers.jsonl"_s));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(written.isEmpty() || written.endsWith('\n'))
        << "a torn answer: " << written.right(60).toStdString();
    const QByteArrayList lines = written.split('\n');
    const qsizetype whole = lines.size() - 1;
    ASSERT_LT(whole, answers.size() - 1) << "every answer fitted";
    for (qsizetype line = 0; line < whole; ++line) ASSERT_EQ(lines[line], answers[line]) << line;
    EXPECT_TRUE(run.error_output.startsWith("tillhost: cannot write the answer to line " +
                                            QByteArray::number(whole + 1) + ": "))
        << run.error_output.toStdString();
    RecordProperty("answers whole with " + std::to_string(room) + " bytes of room", static_cast<int>(whole));
  }
}

}  // namespace
}  // namespace tillon
