/*
 * Binds three C functions of a client library and runs the client's members through them, with the
 * argument record sent as JSON text and replaced by the JSON that comes back. Failures in loading,
 * creating or invoking surface as ClientException.
 */
#include "payments/modules/bridges/client_library.h"

#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/storage/files.h"

namespace tillon::bridges {

ClientLibrary::ClientLibrary(const QString& path) {
  // Tested first, so a missing file is reported differently from one that is no client.
  if (!FileExists(path))
    throw ClientException(
        u"System.IO.FileNotFoundException: Could not load file or assembly '%1'. The system "
        u"cannot find the file specified."_s.arg(path));
  try {
    const SharedLibrary library(path);
    create_ = library.Require<CreateFunction>("ProcessingClientCreate");
    invoke_ = library.Require<InvokeFunction>("ProcessingClientInvoke");
    free_ = library.Require<FreeFunction>("ProcessingClientFree");
  } catch (const std::exception& error) {
    throw ClientException(u"System.BadImageFormatException: Could not load file or assembly '%1': %2"_s.arg(
        path, ErrorText(error)));
  }
}

void* ClientLibrary::Create() const {
  void* client = create_();
  if (!client) throw ClientException(u"System.TypeLoadException: The client class could not be created."_s);
  return client;
}

int32_t ClientLibrary::Invoke(void* client, const char* member, Json& argument) const {
  int32_t result = 0;
  char* answer = nullptr;
  const std::string request = argument.dump();
  const int32_t raised = invoke_(client, member, request.c_str(), &result, &answer);
  // Copied before the buffer goes back to the library, which allocated it and must free it.
  const std::string text = answer ? answer : "";
  if (answer) free_(answer);
  // The text is now an exception's, not JSON, so `argument` stays as it was.
  if (raised != 0) throw ClientException(QString::fromStdString(text));
  try {
    argument = Json::parse(text);
  } catch (const std::exception&) {
    throw ClientException(
        u"System.Runtime.Serialization.SerializationException: the answer of %1 is no record"_s.arg(
            QLatin1StringView(member)));
  }
  return result;
}

}  // namespace tillon::bridges
