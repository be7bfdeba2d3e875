#include <cerrno>
#include <cstdio>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/application_window.h"
#include "host/installed_stands.h"
#include "host/session.h"
#include "platform/io/record_output.h"
#include "platform/storage/files.h"

namespace tillon::host {
namespace {

// {"window":"text"} reads the window's text field; nothing else is the window's.
std::optional<std::string> WindowAnswer(const std::string& line, const ApplicationWindow* window) {
  if (!window) return std::nullopt;
  const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
  if (!request.is_object() || request.size() != 1 || request.value("window", "") != "text")
    return std::nullopt;
  return nlohmann::json{{"ok", true}, {"value", window->Text().toStdString()}}.dump();
}

// `source` names the requests' file, or standard input, in what goes wrong with reading them.
void Serve(std::istream& requests, const QString& source, const Options& options) {
  RecordOutput answers = RecordOutput::DivertStandardOutput();
  std::unique_ptr<ApplicationWindow> window;
  if (options.window) window = std::make_unique<ApplicationWindow>();
  const InstalledStands stands(options.stands);
  Session session(MakeSurroundings(options));
  int64_t line_number = 0;
  const auto read = [&requests, &line_number]() -> std::optional<std::string> {
    std::string line;
    if (!std::getline(requests, line)) return std::nullopt;
    ++line_number;
    return line;
  };
  for (std::optional<std::string> line; (line = window ? window->NextLine(read) : read());) {
    // A blank line, as an editor leaves at the end of a file, asks nothing and gets no answer.
    if (line->find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::optional<std::string> own = WindowAnswer(*line, window.get());
    const std::string answer = (own ? *own : session.Answer(*line, line_number)) + '\n';
    // An answer that does not reach the output whole ends the host, a reader gone as a disk full: a
    // later one in its place would be taken by a caller that pairs answers with requests by their
    // lines for this request's. What was written of it is taken back from a file.
    try {
      answers.Write(answer);
    } catch (const SystemError& error) {
      throw SystemError(u"cannot write the answer to line %1"_s.arg(line_number), error.Code());
    }
  }
  if (requests.bad() || std::ferror(stdin))
    throw SystemError(u"cannot read the requests from " + source, errno);
  try {
    answers.Close();
  } catch (const SystemError& error) {
    throw SystemError(u"cannot write the answers"_s, error.Code());
  }
}

void Run(const Options& options) {
  if (options.help) {
    std::cout << HelpText();
  } else if (options.input_file) {
    const QString& name = *options.input_file;
    if (FolderExists(name)) throw Error(u"cannot read the requests from " + name + u": it is a folder");
    // Read through the platform's door: a regular file only, never a pipe waited on, and through no
    // link that another account put on the way.
    std::optional<QByteArray> requests;
    try {
      requests = TryReadFile(name);
    } catch (const SystemError& error) {
      throw SystemError(u"cannot open " + name, error.Code());
    }
    if (!requests) throw SystemError(u"cannot open " + name, ENOENT);
    std::istringstream file(requests->toStdString());
    Serve(file, name, options);
  } else {
    Serve(std::cin, u"standard input"_s, options);
  }
}

}  // namespace
}  // namespace tillon::host

int main(int argc, char** argv) {
  try {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromUtf8(argv[i]));
    tillon::host::Run(tillon::host::ParseOptions(args));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tillhost: " << error.what() << '\n';
    return 1;
  }
}
