#include "typed_number.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace typed_number {

namespace {

enum class Reading { Number, NotANumber, OutOfRange };

// Only plain decimal notation: the standard readers also take "inf", "nan" and hexadecimal.
Reading parse(const QString& text, double& value)
{
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    value = 0;
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return Reading::NotANumber;
    const QByteArray latin = trimmed.toLatin1();
    const char* first = latin.constData();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    const auto [end, error] = std::from_chars(first, latin.constData() + latin.size(), value);
    if (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(value))) {
        value = 0;
        return Reading::OutOfRange;
    }
    if (error != std::errc() || end != latin.constData() + latin.size()) {
        value = 0;
        return Reading::NotANumber;
    }
    return Reading::Number;
}

}

double read(const QString& text)
{
    double value = 0;
    parse(text, value);
    return value;
}

QString whyNotAnAmount(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Montant manquant.");
    double value = 0;
    switch (parse(text, value)) {
    case Reading::NotANumber:
        return QStringLiteral("Montant illisible : des chiffres, et un point pour les décimales.");
    case Reading::OutOfRange: return QStringLiteral("Montant hors limites.");
    case Reading::Number: break;
    }
    if (value <= 0)
        return QStringLiteral("Le montant doit être supérieur à zéro.");
    return QString();
}

}
