#pragma once

#include <nlohmann/json_fwd.hpp>

// What the program writes to the server: JSON objects that keep their key order and write reals as
// reals (5000.0 goes out as 5000.0, the integer 5000 as 5000).
using JsonBody = nlohmann::ordered_json;
