#include "platform/io/process.h"

#include <algorithm>

namespace tillon {
namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

qsizetype CountLeadingBackslashes(QStringView text) {
  return std::ranges::find_if(text, [](QChar c) { return c != u'\\'; }) - text.begin();
}

// Takes one word off the front of `rest`.
QString TakeWord(QStringView& rest) {
  QString word;
  bool quoted = false;
  while (!rest.isEmpty() && (quoted || !IsBlank(rest.front()))) {
    qsizetype taken = 1;
    if (const qsizetype backslashes = CountLeadingBackslashes(rest)) {
      const bool before_quote = rest.sliced(backslashes).startsWith(u'"');
      const bool escapes_quote = before_quote && backslashes % 2 == 1;
      word += rest.first(before_quote ? backslashes / 2 : backslashes);
      if (escapes_quote) word += u'"';
      taken = backslashes + (escapes_quote ? 1 : 0);
    } else if (quoted && rest.startsWith(u"\"\"")) {
      word += u'"';
      taken = 2;
    } else if (rest.front() == u'"') {
      quoted = !quoted;
    } else {
      word += rest.front();
    }
    rest = rest.sliced(taken);
  }
  return word;
}

}  // namespace

ProcessResult RunProcess(const QString& program, const QStringList& args, QByteArrayView input,
                         ProcessOptions options) {
  options.input = options.output = options.error_output = ChildStream::kPiped;
  ChildProcess child(program, args, options);
  child.Write(input);  // a program is free to leave its input unread
  child.CloseInput();
  ProcessResult result;
  result.output = child.ReadAll();
  result.error_output = child.ReadAllErrors();
  result.exit_code = child.Wait().value();
  return result;
}

QStringList SplitCommandLine(QStringView line) {
  QStringList words;
  while (!line.isEmpty()) {
    if (IsBlank(line.front())) {
      line = line.sliced(1);
    } else {
      words.append(TakeWord(line));
    }
  }
  return words;
}

}  // namespace tillon
