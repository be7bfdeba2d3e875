#include "addins/tcp/errors.h"

namespace tillon::tcplet {

std::string Report(const char* class_name, const std::string& description, const std::string& condition,
                   const std::source_location& where) {
  // The source's path within the project, not the folder of the machine that built it.
  std::string_view file = where.file_name();
  if (const size_t project = file.rfind("addins/"); project != std::string_view::npos)
    file.remove_prefix(project);
  std::string report = "Throw at " + std::string(file) + ":" + std::to_string(where.line()) + " inside " +
                       where.function_name() + "\nException: " + class_name;
  if (!condition.empty()) report += "\nCondition: " + condition;
  if (!description.empty()) report += "\nDescription: " + description;
  return report;
}

}  // namespace tillon::tcplet
