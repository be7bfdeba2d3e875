// Automation values as JSON. A kind that JSON lacks is an object of one key, as {"currency":"10.50"}.
#pragma once

#include <nlohmann/json.hpp>

#include "host/named_objects.h"

namespace tillon::host {

using Json = nlohmann::ordered_json;

// Raises AutomationError for a form that stands for no value, or names an unknown object.
Variant FromJson(const Json& json, const NamedObjects& objects);

// Gives a name to every object in the value that has none. A byte array becomes an array of integers.
Json ToJson(const Variant& value, NamedObjects& objects);

}  // namespace tillon::host
