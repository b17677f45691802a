#include "french_words.h"

#include "values/text_format.h"

#include <QStringList>

#include <cmath>

namespace french_words {

namespace {

const char* const units[] = {"zéro",     "un",     "deux",  "trois",    "quatre",   "cinq",    "six",
                             "sept",     "huit",   "neuf",  "dix",      "onze",     "douze",   "treize",
                             "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
const char* const tens[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};

QString word(const char* text)
{
    return QString::fromUtf8(text);
}

// 1 to 99. `last`: nothing but a noun ("millions") follows, so "quatre-vingts" takes its s.
QString belowHundred(int n, bool last)
{
    if (n < 20)
        return word(units[n]);
    const int ten = n / 10;
    const int unit = n % 10;
    if (ten == 7 || ten == 9) {
        // soixante-dix…soixante-dix-neuf, quatre-vingt-dix…: the tens of 60 and 80 with 10 to 19.
        const QString base = ten == 7 ? QStringLiteral("soixante") : QStringLiteral("quatre-vingt");
        if (ten == 7 && unit == 1)
            return QStringLiteral("soixante et onze");
        return base + u'-' + word(units[10 + unit]);
    }
    if (ten == 8)
        return unit == 0 ? (last ? QStringLiteral("quatre-vingts") : QStringLiteral("quatre-vingt"))
                         : QStringLiteral("quatre-vingt-") + word(units[unit]);
    const QString base = word(tens[ten]);
    if (unit == 0)
        return base;
    if (unit == 1)
        return base + QStringLiteral(" et un");
    return base + u'-' + word(units[unit]);
}

// 1 to 999. `last` as above: "deux cents" at the end or before a noun, "deux cent mille".
QString belowThousand(int n, bool last)
{
    const int hundreds = n / 100;
    const int rest = n % 100;
    QString result;
    if (hundreds > 0) {
        result = hundreds == 1 ? QStringLiteral("cent") : word(units[hundreds]) + QStringLiteral(" cent");
        if (rest == 0) {
            if (hundreds > 1 && last)
                result += u's';
            return result;
        }
        result += u' ';
    }
    return result + belowHundred(rest, last);
}

}

QString number(qint64 value)
{
    if (value < 0)
        return value < -largest ? QString() : QStringLiteral("moins ") + number(-value);
    if (value > largest)
        return QString();
    if (value == 0)
        return word(units[0]);
    // Groups of three digits from the highest; the nouns agree, "mille" does not.
    struct Scale {
        qint64 size;
        const char* one;
        const char* many;
    };
    const Scale scales[] = {{1'000'000'000'000, "billion", "billions"},
                            {1'000'000'000, "milliard", "milliards"},
                            {1'000'000, "million", "millions"}};
    QStringList parts;
    qint64 rest = value;
    for (const Scale& scale : scales) {
        const int count = int(rest / scale.size);
        rest %= scale.size;
        if (count > 0)
            parts << belowThousand(count, true) + u' ' + word(count == 1 ? scale.one : scale.many);
    }
    const int thousands = int(rest / 1000);
    rest %= 1000;
    if (thousands == 1)
        parts << QStringLiteral("mille");
    else if (thousands > 1)
        parts << belowThousand(thousands, false) + QStringLiteral(" mille");
    if (rest > 0)
        parts << belowThousand(int(rest), true);
    return parts.join(u' ');
}

QString amount(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > double(largest))
        return QString();
    // The digits the amount is sent with: 5000.5 stays "5000.5", 1e3 is "1000.0".
    QString digits = text_format::realText(value);
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    const qsizetype point = digits.indexOf(u'.');
    const QString whole = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    bool read = false;
    const qint64 francs = whole.toLongLong(&read);
    if (!read || francs > largest || fraction.size() > 15)
        return QString();
    // -0.0 is zero.
    QString result =
        (negative && (francs != 0 || !fraction.isEmpty()) ? QStringLiteral("moins ") : QString()) + number(francs);
    if (!fraction.isEmpty()) {
        // Read as written: each leading zero, then the rest as one number ("zéro cinq", "vingt-cinq").
        result += QStringLiteral(" virgule");
        qsizetype zeros = 0;
        while (zeros < fraction.size() && fraction[zeros] == u'0') {
            result += QStringLiteral(" zéro");
            ++zeros;
        }
        result += u' ' + number(fraction.mid(zeros).toLongLong());
    }
    // "de" after a round million or more ("un million de francs"); singular below two.
    const bool noun = fraction.isEmpty() && francs >= 1'000'000 && francs % 1'000'000 == 0;
    result += noun ? QStringLiteral(" de") : QString();
    result += francs < 2 ? QStringLiteral(" franc CFA") : QStringLiteral(" francs CFA");
    return result;
}

}
