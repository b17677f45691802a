#include "text_format.h"

#include "tontine_api/failures.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace text_format {

namespace {

QString realText(double value)
{
    char buffer[512];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of("e") != std::string::npos) {
        // Written out in full rather than with an exponent.
        auto [fixedEnd, fixedError] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        text.assign(buffer, fixedError == std::errc() ? fixedEnd : buffer);
    }
    if (text.find_first_of(".ni") == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

}

QString wholeNumber(double value)
{
    if (!std::isfinite(value))
        throw TypeFailure("an amount is not a finite number");
    double rounded = std::round(value); // halves away from zero
    if (rounded == 0)
        rounded = 0; // no "-0"
    char buffer[512];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    return QString::fromLatin1(buffer, error == std::errc() ? int(end - buffer) : 0);
}

QString amountText(double value)
{
    return wholeNumber(value) + QStringLiteral(" FCFA");
}

QString amountText(const Json& value)
{
    if (value.is_number_integer())
        return plainText(value) + QStringLiteral(" FCFA");
    if (!value.is_number())
        throw TypeFailure("an amount is not a number");
    return amountText(value.get<double>());
}

QString plainText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return realText(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
    case Json::value_t::discarded:
        return QString();
    default:
        return QString::fromStdString(value.dump());
    }
}

}
