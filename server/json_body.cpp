#include "json_body.h"

#include "service_error.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw ServiceError(400, std::string("Valeur invalide pour « ") + key + " » : " + expected + " attendu.");
}

} // namespace

JsonBody::JsonBody(const std::string& text)
{
    try {
        value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        // parse_error for bad syntax or bad UTF-8, out_of_range for numbers such as 1e400.
        throw ServiceError(400, "Requête invalide : le corps doit être un objet JSON.");
    }
    if (!value.is_object())
        throw ServiceError(400, "Requête invalide : le corps doit être un objet JSON.");
}

bool JsonBody::has(const char* key) const
{
    const auto found = value.find(key);
    return found != value.end() && !found->is_null();
}

const nlohmann::json& JsonBody::field(const char* key) const
{
    const auto found = value.find(key);
    if (found == value.end() || found->is_null())
        throw ServiceError(400, std::string("Champ obligatoire manquant : « ") + key + " ».");
    return *found;
}

std::string JsonBody::text(const char* key) const
{
    const nlohmann::json& item = field(key);
    if (!item.is_string())
        wrongType(key, "un texte");
    return item.get<std::string>();
}

std::optional<std::string> JsonBody::optionalText(const char* key) const
{
    if (!has(key))
        return std::nullopt;
    return text(key);
}

std::int64_t JsonBody::integer(const char* key) const
{
    const nlohmann::json& item = field(key);
    if (item.is_number_unsigned()) {
        const auto number = item.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            wrongType(key, "un entier");
        return static_cast<std::int64_t>(number);
    }
    if (item.is_number_integer())
        return item.get<std::int64_t>();
    if (item.is_number_float()) {
        const double number = item.get<double>();
        // 2^63 is exactly representable, so the bounds test is exact.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0
            && number < 9223372036854775808.0)
            return static_cast<std::int64_t>(number);
    }
    wrongType(key, "un entier");
}

double JsonBody::number(const char* key) const
{
    const nlohmann::json& item = field(key);
    if (!item.is_number())
        wrongType(key, "un nombre");
    const double number = item.get<double>();
    if (!std::isfinite(number))
        wrongType(key, "un nombre");
    return number;
}
