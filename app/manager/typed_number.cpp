#include "typed_number.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace typed_number {

double read(const QString& text)
{
    // Only plain decimal notation: the standard readers also take "inf", "nan" and hexadecimal.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return 0;
    const QByteArray latin = trimmed.toLatin1();
    const char* first = latin.constData();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(first, latin.constData() + latin.size(), value);
    if (error != std::errc() || end != latin.constData() + latin.size() || !std::isfinite(value))
        return 0;
    return value;
}

}
