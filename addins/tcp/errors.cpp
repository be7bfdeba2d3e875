#include "addins/tcp/errors.h"

namespace tillon::tcplet {

std::string Report(const char* class_name, const std::string& description, const std::string& condition,
                   const std::source_location& where) {
  std::string report = std::string("Throw at ") + where.file_name() + ":" + std::to_string(where.line()) +
                       " inside " + where.function_name() + "\nException: " + class_name;
  if (!condition.empty()) report += "\nCondition: " + condition;
  if (!description.empty()) report += "\nDescription: " + description;
  return report;
}

}  // namespace tillon::tcplet
