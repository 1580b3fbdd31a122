#pragma once

#include <nlohmann/json.hpp>

namespace orvi {
// Ordered, so records keep the server's key order, and 5.0 stays a real number.
using Json = nlohmann::ordered_json;
} // namespace orvi
