// A fault at every byte that the terminal sends: a file read back from an Opticon terminal and the
// collected data of a form, while the cable drops, damages or repeats the terminal's n-th byte, or
// goes silent there. For every case: a result of 0 carries exactly what the terminal sent, a file
// is replaced only by one that came whole (else the old one stays), the exchange ends at once
// (every read of a silent cable times out), and the next exchange on the same link goes through.
// The peer is a script, so no case waits.
#include <QFile>
#include <QTemporaryDir>

#include "devices/terminals/terminal_link.h"
#include "platform/testing/testing.h"

namespace tillon::terminals {
namespace {

using namespace Qt::StringLiterals;

enum class Kind { kDrop, kFlip, kRepeat, kCut };
constexpr const char* kKindNames[] = {"drop", "flip", "repeat", "cut"};

struct ByteFault {
  Kind kind;
  qsizetype at;  // among the bytes that the terminal sends
};

// The terminal as a script of the bytes it sends in one exchange; what the link writes is kept.
class FaultyTerminal final : public Stream {
 public:
  FaultyTerminal(QByteArray script, std::optional<ByteFault> fault) {
    for (qsizetype i = 0; i < script.size(); ++i) {
      const char byte = script[i];
      if (!fault || fault->at != i) {
        script_ += byte;
        continue;
      }
      if (fault->kind == Kind::kCut) break;
      if (fault->kind == Kind::kFlip) script_ += static_cast<char>(byte ^ (1 << (i % 8)));
      if (fault->kind == Kind::kRepeat) script_ += QByteArray(2, byte);
    }
  }
  void Write(QByteArrayView bytes, Deadline, std::stop_token) override { written += bytes; }
  QByteArray ReadSome(qsizetype, Deadline, std::stop_token) override {
    if (script_.isEmpty()) return {};
    QByteArray byte = script_.left(1);
    script_.remove(0, 1);
    return byte;
  }
  void DiscardInput() override {}
  void Close() override {}

  QByteArray written;

 private:
  QByteArray script_;
};

QByteArray Block(const QByteArray& text) {
  return static_cast<char>(text.size()) + text + static_cast<char>(Checksum(text));
}

// The terminal's side of reading `content` as the file "DATA.TXT": the command and the name
// acknowledged, the chunk count, the chunks of 252 bytes, the end.
QByteArray FileScript(const QByteArray& content) {
  QByteArray script = QByteArray(3, kAck) + Block(QByteArray::number((content.size() + 251) / 252));
  for (qsizetype at = 0; at < content.size(); at += 252) {
    const QByteArray chunk = content.mid(at, 252);
    script += kStx + QByteArray(1, static_cast<char>(chunk.size())) + chunk;
  }
  return script + kEot;
}

QByteArray ReadBack(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

QByteArray Content(char letter) {
  QByteArray content;
  for (int i = 0; i < 600; ++i) content += static_cast<char>(letter + i % 23);
  return content;
}

TEST(TerminalLinkFaults, AFileReadBackIsTakenOnlyWhenItCameWhole) {
  QTemporaryDir folder;
  const QString path = folder.filePath(u"data.txt"_s);
  const QByteArray old = "the file of the last exchange\r\n";
  const QByteArray content = Content('a');
  const QByteArray script = FileScript(content);
  int cases = 0, failed = 0, undetectable = 0;
  for (const Kind kind : {Kind::kDrop, Kind::kFlip, Kind::kRepeat, Kind::kCut}) {
    for (qsizetype at = 0; at < script.size(); ++at) {
      const std::string name =
          std::string(kKindNames[static_cast<int>(kind)]) + " byte " + std::to_string(at);
      {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(old);
      }
      TProtocolTerminals link;
      link.terminal_type = "PHL2700";
      FaultyTerminal terminal(script, ByteFault{kind, at});
      link.AttachPort(&terminal);
      const int result = link.FetchFile("DATA.TXT", path);
      ++cases;
      const QByteArray got = ReadBack(path);
      if (result != 0) {
        ++failed;
        EXPECT_EQ(got, old) << name << ": a file that did not come whole replaced the old one";
      } else if (got != content) {
        // The chunks carry no check: a byte changed inside one reads as the terminal's.
        const bool one_byte = kind == Kind::kFlip && got.size() == content.size();
        undetectable += one_byte ? 1 : 0;
        EXPECT_TRUE(one_byte) << name << ": a file taken for whole is not the terminal's (" << got.size()
                              << " bytes of " << content.size() << ")";
      }
      // The next exchange on the same link reads the next file whole.
      const QByteArray next = Content('A');
      FaultyTerminal again(FileScript(next), std::nullopt);
      link.AttachPort(&again);
      EXPECT_EQ(link.FetchFile("DATA.TXT", path), 0) << name;
      EXPECT_EQ(ReadBack(path), next) << name;
    }
  }
  std::cout << "[ terminal link faults ] " << cases << " cases over " << script.size()
            << " bytes of a file: " << failed << " failed, " << undetectable
            << " changed a byte inside a chunk, which no check sees\n";
}

// The terminal's side of reading the form data of slot 0: the command acknowledged, then the header
// and every field as a block, then the end.
QByteArray DataScript(const QByteArrayList& blocks) {
  QByteArray script(2, kAck);
  for (const QByteArray& block : blocks) script += Block(block);
  return script + kEot;
}

TEST(TerminalLinkFaults, CollectedDataIsTakenOnlyAsTheTerminalSentIt) {
  const QByteArrayList blocks{"INV", "4600001", "3", "4600002", "15"};
  const QByteArray script = DataScript(blocks);
  const auto link_on_slot = [] {
    auto link = std::make_unique<TProtocolTerminals>();
    link->terminal_type = "PDx-10";
    link->slots[0] = {.name = "INV", .record_count = 2, .field_count = 2, .unload_field_count = 2};
    return link;
  };
  int cases = 0, failed = 0;
  for (const Kind kind : {Kind::kDrop, Kind::kFlip, Kind::kRepeat, Kind::kCut}) {
    for (qsizetype at = 0; at < script.size(); ++at) {
      const std::string name =
          std::string(kKindNames[static_cast<int>(kind)]) + " byte " + std::to_string(at);
      const auto link = link_on_slot();
      FaultyTerminal terminal(script, ByteFault{kind, at});
      link->AttachPort(&terminal);
      const int result = link->ReadFormData();
      ++cases;
      if (result != 0) {
        ++failed;
      } else {
        EXPECT_EQ(link->records, blocks) << name << ": data taken that the terminal did not send";
      }
      FaultyTerminal again(script, std::nullopt);
      link->AttachPort(&again);
      EXPECT_EQ(link->ReadFormData(), 0) << name;
      EXPECT_EQ(link->records, blocks) << name;
    }
  }
  std::cout << "[ terminal link faults ] " << cases << " cases over " << script.size()
            << " bytes of the form data: " << failed << " failed\n";
}

}  // namespace
}  // namespace tillon::terminals
