#pragma once

#include <nlohmann/json_fwd.hpp>

// Server data travel as JSON values that keep their key order and tell integers from reals.
using Json = nlohmann::ordered_json;
