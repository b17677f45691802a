/*
 * Pins the French spelling of whole numbers and of CFA franc amounts to exact strings. Each slot
 * ending in _data fills a table of inputs and expected words, and Qt Test then runs the slot of
 * the same name without that ending once per row. The number table settles the spelling rules,
 * while the amount table adds the currency noun, its plural and the decimals. Input that cannot be
 * spelled must give an empty string.
 */
#include "values/french_words.h"

#include <QTest>

class FrenchWordsTest : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void amounts_data();
    void amounts();
};

// clang-format off
void FrenchWordsTest::numbers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("words");
    QTest::newRow("0") << qint64(0) << "zéro";
    QTest::newRow("1") << qint64(1) << "un";
    QTest::newRow("16") << qint64(16) << "seize";
    QTest::newRow("17") << qint64(17) << "dix-sept";
    QTest::newRow("20") << qint64(20) << "vingt";
    // "et" joins the one in 21 and 61, and the eleven in 71, but 81 and 91 take a hyphen instead.
    QTest::newRow("21") << qint64(21) << "vingt et un";
    QTest::newRow("22") << qint64(22) << "vingt-deux";
    QTest::newRow("61") << qint64(61) << "soixante et un";
    QTest::newRow("70") << qint64(70) << "soixante-dix";
    QTest::newRow("71") << qint64(71) << "soixante et onze";
    QTest::newRow("72") << qint64(72) << "soixante-douze";
    // The seventies count on from sixty, so 79 is 60 + 19; the nineties do the same from eighty,
    // so 99 is 80 + 19.
    QTest::newRow("79") << qint64(79) << "soixante-dix-neuf";
    QTest::newRow("80") << qint64(80) << "quatre-vingts";
    QTest::newRow("81") << qint64(81) << "quatre-vingt-un";
    QTest::newRow("90") << qint64(90) << "quatre-vingt-dix";
    QTest::newRow("91") << qint64(91) << "quatre-vingt-onze";
    QTest::newRow("99") << qint64(99) << "quatre-vingt-dix-neuf";
    QTest::newRow("100") << qint64(100) << "cent";
    QTest::newRow("101") << qint64(101) << "cent un";
    // "vingts" and "cents" keep their s only at the end of the number: 180 and 200 have it, 81 and
    // 201 do not.
    QTest::newRow("180") << qint64(180) << "cent quatre-vingts";
    QTest::newRow("200") << qint64(200) << "deux cents";
    QTest::newRow("201") << qint64(201) << "deux cent un";
    QTest::newRow("1 000") << qint64(1000) << "mille";
    QTest::newRow("1 001") << qint64(1001) << "mille un";
    QTest::newRow("2 000") << qint64(2000) << "deux mille";
    QTest::newRow("5 000") << qint64(5000) << "cinq mille";
    QTest::newRow("21 000") << qint64(21000) << "vingt et un mille";
    // The s also drops before "mille", yet stays before "millions", as the rows for 80 000 000 and
    // 200 000 000 show.
    QTest::newRow("80 000") << qint64(80000) << "quatre-vingt mille";
    QTest::newRow("200 000") << qint64(200000) << "deux cent mille";
    QTest::newRow("1 000 000") << qint64(1000000) << "un million";
    QTest::newRow("2 000 000") << qint64(2000000) << "deux millions";
    QTest::newRow("80 000 000") << qint64(80000000) << "quatre-vingts millions";
    QTest::newRow("200 000 000") << qint64(200000000) << "deux cents millions";
    QTest::newRow("1 200 080") << qint64(1200080) << "un million deux cent mille quatre-vingts";
    QTest::newRow("1 000 000 000") << qint64(1000000000) << "un milliard";
    // Groups of three digits that are zero are not spoken: here both the millions and the
    // thousands vanish.
    QTest::newRow("3 000 000 001") << qint64(3000000001) << "trois milliards un";
    QTest::newRow("largest") << french_words::largest
        << "neuf cent quatre-vingt-dix-neuf billions neuf cent quatre-vingt-dix-neuf milliards neuf cent quatre-vingt-dix-neuf millions neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf";
    QTest::newRow("beyond") << french_words::largest + 1 << "";
    QTest::newRow("negative") << qint64(-71) << "moins soixante et onze";
}
// clang-format on

void FrenchWordsTest::numbers()
{
    QFETCH(qint64, value);
    QFETCH(QString, words);
    QCOMPARE(french_words::number(value), words);
}

// clang-format off
void FrenchWordsTest::amounts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("words");
    QTest::newRow("zero") << 0.0 << "zéro franc CFA";
    // Negative zero equals zero, so its sign bit must not produce "moins".
    QTest::newRow("negative zero") << -0.0 << "zéro franc CFA";
    QTest::newRow("one") << 1.0 << "un franc CFA";
    QTest::newRow("two") << 2.0 << "deux francs CFA";
    QTest::newRow("5 000") << 5000.0 << "cinq mille francs CFA";
    QTest::newRow("a decimal") << 5000.5 << "cinq mille virgule cinq francs CFA";
    // The zero after the point has to be spoken, or 1.05 would sound like 1.5. The noun stays
    // singular because the value is below two.
    QTest::newRow("leading zero in the decimals") << 1.05 << "un virgule zéro cinq franc CFA";
    QTest::newRow("two decimals") << 12.25 << "douze virgule vingt-cinq francs CFA";
    // "de" comes in only when the words end in a million or milliard; 2 000 500 ends in "cents"
    // and goes without.
    QTest::newRow("round million") << 1000000.0 << "un million de francs CFA";
    QTest::newRow("round millions") << 2000000.0 << "deux millions de francs CFA";
    QTest::newRow("round milliard") << 3e9 << "trois milliards de francs CFA";
    QTest::newRow("millions and more") << 2000500.0 << "deux millions cinq cents francs CFA";
    QTest::newRow("negative") << -200.0 << "moins deux cents francs CFA";
    // 1e15 is one more than the largest spelled number, 999 999 999 999 999.
    QTest::newRow("too large") << 1e15 << "";
    QTest::newRow("not finite") << qInf() << "";
}
// clang-format on

void FrenchWordsTest::amounts()
{
    QFETCH(double, value);
    QFETCH(QString, words);
    QCOMPARE(french_words::amount(value), words);
}

QTEST_APPLESS_MAIN(FrenchWordsTest)
#include "french_words_test.moc"
