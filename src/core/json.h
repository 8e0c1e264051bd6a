// The core keeps its data as untyped JSON from end to end. nlohmann::json's
// default object type is a std::map, so members stay in ascending key order;
// dump() gives the compact form the native files use.
#pragma once

#include <nlohmann/json.hpp>

namespace fw {
using json = nlohmann::json;
}
