#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The JSON object of a request body, read field by field. Every problem (not JSON, not an
// object, a missing key, a value of the wrong kind) throws a ServiceError 400 in French.
class JsonBody {
public:
    explicit JsonBody(const std::string& text);

    std::string text(const char* key) const;
    // Absent and null both give nothing.
    std::optional<std::string> optionalText(const char* key) const;
    // An integer; a real is taken only when it has no fractional part (5.0 is 5).
    std::int64_t integer(const char* key) const;
    // Any finite JSON number (JSON itself has no NaN or infinity).
    double number(const char* key) const;
    bool has(const char* key) const;

private:
    const nlohmann::json& field(const char* key) const;

    nlohmann::json value;
};
