/*
 * Checks three ways of turning numbers into text: a JSON value shown as it stands, an amount
 * rounded to a whole number, and a sum of amounts that keeps its decimals unless one is negative.
 * The first two take JSON source and parse it inside the test, so the parser decides whether a row
 * is a signed integer, an unsigned one or a real. The sums start from doubles instead, because
 * what they guard against is the error of binary addition.
 */
#include "tontine_api/failures.h"
#include "values/text_format.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

class TextFormatTest : public QObject {
    Q_OBJECT
private slots:
    void plainText_data();
    void plainText();
    void amountsKeepTheirRounding_data();
    void amountsKeepTheirRounding();
    void exactSums_data();
    void exactSums();
};

// clang-format off
void TextFormatTest::plainText_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    const QString e308 = QStringLiteral("1") + QString(308, u'0') + QStringLiteral(".0");
    QTest::newRow("text") << QByteArray(R"("Épargne · 2")") << "Épargne · 2";
    QTest::newRow("integer") << QByteArray("-42") << "-42";
    // This is 2^64 - 1, which fits only the unsigned kind; read as a signed 64-bit integer it
    // would show as -1.
    QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "18446744073709551615";
    // The parser turns an integer that overflows 64 bits into a real, hence the ".0" that the
    // source lacks.
    QTest::newRow("integer too large for 64 bits") << QByteArray("1000000000000000000000000000000")
                                                   << "1000000000000000000000000000000.0";
    QTest::newRow("whole real") << QByteArray("3.0") << "3.0";
    QTest::newRow("zero") << QByteArray("0.0") << "0.0";
    QTest::newRow("negative zero") << QByteArray("-0.0") << "-0.0";
    QTest::newRow("fraction") << QByteArray("-2.5") << "-2.5";
    QTest::newRow("digits on both sides") << QByteArray("123.456") << "123.456";
    // All 17 digits are needed: the shorter 0.3 reads back as a different double.
    QTest::newRow("0.1 + 0.2") << QByteArray("0.30000000000000004") << "0.30000000000000004";
    QTest::newRow("1e30") << QByteArray("1e30") << "1000000000000000000000000000000.0";
    QTest::newRow("1e21") << QByteArray("1e21") << "1000000000000000000000.0";
    QTest::newRow("digits then zeros") << QByteArray("1.25e20") << "125000000000000000000.0";
    QTest::newRow("1e-7") << QByteArray("1e-7") << "0.0000001";
    // The exponent is written out as zeros: digits 15 with the last in the sixth decimal place
    // give 0.000015.
    QTest::newRow("small with digits") << QByteArray("-1.5e-5") << "-0.000015";
    QTest::newRow("1e308") << QByteArray("1e308") << e308;
    QTest::newRow("-1e308") << QByteArray("-1e308") << QStringLiteral("-") + e308;
    // The 5 stands in the 324th decimal place, after 323 zeros. It is the shortest text that reads
    // back to this double, not its exact value.
    QTest::newRow("smallest subnormal") << QByteArray("5e-324")
                                        << QStringLiteral("0.") + QString(323, u'0') + QStringLiteral("5");
    QTest::newRow("true") << QByteArray("true") << "true";
    QTest::newRow("null") << QByteArray("null") << "";
}
// clang-format on

void TextFormatTest::plainText()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    const Json value = Json::parse(answer.toStdString());
    QCOMPARE(text_format::plainText(value), shown);
    // A real's text reads back to the same number.
    if (value.is_number_float())
        QCOMPARE(std::strtod(shown.toStdString().c_str(), nullptr), value.get<double>());
}

void TextFormatTest::amountsKeepTheirRounding_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("integer") << QByteArray("5000") << "5000 FCFA";
    // Rounding half to even would give 2 here and -2 in the next row.
    QTest::newRow("half away from zero") << QByteArray("2.5") << "3 FCFA";
    QTest::newRow("negative half") << QByteArray("-2.5") << "-3 FCFA";
    // Rounding gives a negative zero, whose sign must not show.
    QTest::newRow("small negative") << QByteArray("-0.4") << "0 FCFA";
    // The double nearest to 1e30 is this whole number; plainText shows the same value by its
    // shortest digits, a one and thirty zeros.
    QTest::newRow("1e30 as its exact whole value") << QByteArray("1e30") << "1000000000000000019884624838656 FCFA";
}

void TextFormatTest::amountsKeepTheirRounding()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QCOMPARE(text_format::amountText(Json::parse(answer.toStdString())), shown);
}

// clang-format off
void TextFormatTest::exactSums_data()
{
    QTest::addColumn<std::vector<double>>("amounts");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << std::vector<double>{} << "0 FCFA";
    QTest::newRow("whole") << std::vector<double>{5000, 1000, 500} << "6500 FCFA";
    QTest::newRow("a half that amountText would round") << std::vector<double>{2500, 1e3, 5000.5} << "8500.5 FCFA";
    QTest::newRow("decimals that binary reals do not add") << std::vector<double>{0.1, 0.2} << "0.3 FCFA";
    // 0.75 + 0.25 + 99.5 + 0.5 carries into the hundreds and leaves no fraction, so the point goes
    // too.
    QTest::newRow("carries across the point") << std::vector<double>{0.75, 0.25, 99.5, 0.5} << "101 FCFA";
    // 2^53 + 1 has no double and rounds back to 2^53, so adding doubles one by one would lose both
    // ones.
    QTest::newRow("beyond 2^53") << std::vector<double>{9007199254740992.0, 1, 1} << "9007199254740994 FCFA";
    // 10 - 2.5 is 7.5, shown as 8: the exact form holds only for lists without a negative.
    QTest::newRow("a sum with a negative is rounded") << std::vector<double>{10, -2.5} << "8 FCFA";
}
// clang-format on

// The sum a manager confirms is the sum of the amounts as they go out, digit for digit.
void TextFormatTest::exactSums()
{
    QFETCH(std::vector<double>, amounts);
    QFETCH(QString, shown);
    QCOMPARE(text_format::exactAmountSum(amounts), shown);
}

QTEST_GUILESS_MAIN(TextFormatTest)
#include "text_format_test.moc"
