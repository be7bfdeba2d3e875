// Automation values as JSON. A kind that JSON lacks is an object of one key, as {"currency":"10.50"}.
#pragma once

#include <nlohmann/json.hpp>

#include "host/named_objects.h"

namespace tillon::host {

using Json = nlohmann::ordered_json;

// A request, or a value in one, that does not have the form that it should. The session tells it
// with the request's line of the client's input, and the column where the parser knows it.
class MalformedRequest : public std::runtime_error {
 public:
  explicit MalformedRequest(const std::string& reason, std::optional<size_t> column = std::nullopt)
      : std::runtime_error(reason), column(column) {}

  std::optional<size_t> column;
};

// Raises MalformedRequest for a form that stands for no value, and AutomationError for one that
// names an unknown object.
Variant FromJson(const Json& json, const NamedObjects& objects);

// Gives a name to every object in the value that has none. A byte array becomes an array of integers.
Json ToJson(const Variant& value, NamedObjects& objects);

}  // namespace tillon::host
