#pragma once

#include <QString>

// Numbers and sums of money written out in French words, as on a receipt or a cheque, in the
// traditional spelling: hyphens below a hundred only ("vingt et un", "quatre-vingt-un",
// "soixante et onze"), "quatre-vingts" and "cents" plural only at the end or before "millions"
// ("deux cents", "deux cent un", "deux cent mille", "deux cents millions"), "mille" invariable and
// never preceded by "un", "million", "milliard" and "billion" nouns that agree.
namespace french_words {

// The largest whole number written out: below a million billions.
inline constexpr qint64 largest = 999'999'999'999'999;

// `value` in words; "moins …" below zero. Empty beyond `largest`.
QString number(qint64 value);

// A sum of francs CFA in words: "cinq mille francs CFA", "un franc CFA", "un million de francs CFA",
// and a decimal part read after "virgule" as it is written ("cinq mille virgule cinq francs CFA",
// "un virgule zéro cinq franc CFA"). The digits are those the amount is sent with. Empty for a sum
// that is not finite or beyond `largest`.
QString amount(double value);

}
