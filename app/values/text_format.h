#pragma once

#include "tontine_api/json.h"

#include <QString>

#include <vector>

// How every screen writes values from the server.
namespace text_format {

// A sum of money: rounded to a whole number, halves away from zero, no decimal part, no digit
// grouping, a leading minus when negative, then " FCFA". Only numbers are amounts; anything else is a
// TypeFailure.
QString amountText(const Json& value);
QString amountText(double value);

// The sum of amounts as they go to the server, each in realText's digits, added exactly in decimal and
// written with the decimals it has, then " FCFA": 2500, 1e3 and 5000.5 make "8500.5 FCFA" (amountText
// rounds that to 8501), 0.1 and 0.2 make "0.3 FCFA". Amounts are finite and not negative; a sum of
// anything else is written as amountText writes it.
QString exactAmountSum(const std::vector<double>& amounts);

// The number alone, as amountText writes it, without " FCFA".
QString wholeNumber(double value);

// A text unchanged; an integer as its digits; a real in the shortest decimal digits that read back to
// the same number, written out without an exponent and always with a decimal point (3.0 stays "3.0",
// 1e30 is "1000000000000000000000000000000.0"); true/false; null as the empty text.
QString plainText(const Json& value);
// A real as plainText writes it.
QString realText(double value);

}
