#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "host/session.h"
#include "platform/io/system.h"

namespace tillon::host {
namespace {

void Serve(std::istream& requests, const Options& options) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> answers(DivertStandardOutput(), std::fclose);
  Session session(MakeSurroundings(options));
  for (std::string line; std::getline(requests, line);) {
    std::fprintf(answers.get(), "%s\n", session.Answer(line).c_str());
    std::fflush(answers.get());
  }
  if (requests.bad() || std::ferror(stdin)) throw SystemError(u"cannot read the requests", errno);
}

void Run(const Options& options) {
  if (options.help) {
    std::cout << HelpText();
  } else if (options.input_file) {
    std::ifstream file(QFileInfo(*options.input_file).filesystemFilePath());
    if (const int code = errno; !file) throw SystemError(u"cannot open " + *options.input_file, code);
    Serve(file, options);
  } else {
    Serve(std::cin, options);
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
