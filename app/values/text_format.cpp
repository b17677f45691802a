/*
 * Writes numbers and JSON values as plain text along two paths. Amounts for display go through
 * wholeNumber, which rounds to whole digits. Values that keep their decimals go through realText,
 * whose digits exactAmountSum adds in decimal columns. The functions taking Json look at the
 * value's type first and hand real numbers on to these. Nothing is kept between calls.
 */
#include "text_format.h"

#include "tontine_api/failures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace text_format {

// The shortest decimal digits that read back to the same number, written out in full (no exponent)
// with a decimal point.
QString realText(double value)
{
    // Ample room: a double's shortest form takes at most 24 characters, as in
    // -1.7976931348623157e+308.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view shortest(buffer, error == std::errc() ? end : buffer);
    const std::size_t exponentAt = shortest.find('e');
    if (exponentAt == std::string_view::npos) // not finite: "inf", "nan"
        return QString::fromLatin1(shortest.data(), qsizetype(shortest.size()));
    const bool negative = shortest.front() == '-';
    std::string digits;
    // Drops the point, whose place the exponent still tells: 1234.5 arrives as 1.2345e+03 and
    // leaves the digits 12345 with exponent 3.
    for (char c : shortest.substr(negative ? 1 : 0, exponentAt - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    int exponent = 0;
    const std::string_view power = shortest.substr(exponentAt + 1);
    // std::from_chars takes a minus but no plus, so a leading plus is stepped over; otherwise the
    // exponent would stay 0.
    std::from_chars(power.data() + (power.front() == '+' ? 1 : 0), power.data() + power.size(), exponent);

    // The digits are d.ddd × 10^exponent: the decimal point goes after the first exponent + 1 digits.
    const int whole = exponent + 1;
    // By example: 5e-03 has whole -2 and becomes 0.005, 1e+03 has whole 4 and becomes 1000.0,
    // 1.2345e+03 has whole 4 and becomes 1234.5.
    std::string text = negative ? "-" : "";
    if (whole <= 0)
        text += "0." + std::string(std::size_t(-whole), '0') + digits;
    else if (std::size_t(whole) >= digits.size())
        text += digits + std::string(std::size_t(whole) - digits.size(), '0') + ".0";
    else
        text += digits.substr(0, std::size_t(whole)) + "." + digits.substr(std::size_t(whole));
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString wholeNumber(double value)
{
    if (!std::isfinite(value))
        throw TypeFailure("an amount is not a finite number");
    // Rounded before printing, because std::to_chars with precision 0 would write an exact 2.5 as
    // 2, not 3.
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

// Adds digit by digit as on paper, because adding 0.1 and 0.2 as doubles gives
// 0.30000000000000004.
QString exactAmountSum(const std::vector<double>& amounts)
{
    double rounded = 0;
    // Whole digits and decimals, as realText writes each amount; a column per decimal place.
    std::vector<std::pair<std::string, std::string>> parts;
    size_t wholeWidth = 1;
    size_t decimalWidth = 0;
    for (const double amount : amounts) {
        rounded += amount;
        if (!std::isfinite(amount) || amount < 0)
            return amountText(rounded);
        const std::string text = realText(amount).toStdString();
        const size_t point = text.find('.');
        std::string decimals = text.substr(point + 1);
        // 2500.0 is left with no decimals here, so whole amounts ask for no decimal column.
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        parts.emplace_back(text.substr(0, point), std::move(decimals));
        wholeWidth = std::max(wholeWidth, parts.back().first.size());
        decimalWidth = std::max(decimalWidth, parts.back().second.size());
    }
    // Column by column from the last decimal, with room for the carries of up to 10^9 amounts.
    const size_t width = wholeWidth + 10 + decimalWidth;
    std::vector<quint64> columns(width, 0);
    for (const auto& [whole, decimals] : parts) {
        // Whole parts line up on their last digit, decimals on their first. For 2500 and 5000.5
        // the whole digits start at column 10 and the decimal goes in column 14.
        const size_t wholeStart = wholeWidth + 10 - whole.size();
        for (size_t i = 0; i < whole.size(); ++i)
            columns[wholeStart + i] += quint64(whole[i] - '0');
        for (size_t i = 0; i < decimals.size(); ++i)
            columns[wholeWidth + 10 + i] += quint64(decimals[i] - '0');
    }
    // Right to left, so that a column has received its carry before its own tens move on.
    for (size_t i = width - 1; i > 0; --i) {
        columns[i - 1] += columns[i] / 10;
        columns[i] %= 10;
    }
    std::string digits;
    for (const quint64 digit : columns)
        digits += char('0' + digit);
    std::string whole = digits.substr(0, wholeWidth + 10);
    std::string decimals = digits.substr(wholeWidth + 10);
    // When the whole part is all zeros the search finds nothing, and the minimum then keeps one 0.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    while (!decimals.empty() && decimals.back() == '0')
        decimals.pop_back();
    const std::string text = decimals.empty() ? whole : whole + '.' + decimals;
    return QString::fromLatin1(text.data(), qsizetype(text.size())) + QStringLiteral(" FCFA");
}

QString amountText(const Json& value)
{
    // Integers skip the double, which would turn 9007199254740993 into 9007199254740992.
    if (value.is_number_integer())
        return plainText(value) + QStringLiteral(" FCFA");
    if (!value.is_number())
        throw TypeFailure("an amount is not a number");
    return amountText(value.get<double>());
}

QString plainText(const Json& value)
{
    if (value.is_string()) {
        const std::string_view text = value.get<std::string_view>();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float())
        return realText(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_null())
        return QString();
    // What is left, such as a list or an object, is shown as its JSON text.
    return QString::fromStdString(value.dump());
}

}
