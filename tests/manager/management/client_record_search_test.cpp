/*
 * Checks which positions of a record list a search text matches. Each row of finds_data() pairs a
 * text with positions in the list made by records(), and finds() puts it to one search object
 * twice. Several rows try texts that would match only if neighbouring fields or records ran
 * together.
 */
#include "manager/management/client_record_search.h"

#include <QTest>

#include <nlohmann/json.hpp>

// The search goes through the lowered texts of all records at once; what it finds must be what
// looking at each field by itself finds.
class ClientRecordSearchTest : public QObject {
    Q_OBJECT

private slots:
    void finds_data();
    void finds();
    void somethingOtherThanAList();
};

namespace {

// The expected rows are positions in this array. The plain string at position 2 keeps its place,
// so the records after it stay 3 and 4.
std::shared_ptr<const std::vector<Json>> records()
{
    return std::make_shared<const std::vector<Json>>(Json::parse(R"([
  {"code":"CL-001","alias":"Mama","first_name":"Marie","last_name":"Kouassi","phone":"+22890000001"},
  {"code":"CL-002","alias":null,"first_name":"Désiré","last_name":"Agbeko","phone":90123456},
  "not a record",
  {"code":1003,"first_name":"Ève","last_name":"Ékué"},
  {"code":"CL-004","alias":"marie kouassi","first_name":"Afi","last_name":"Mensah","phone":"90 11 22 33"}
])")
                                                         .elements());
}

}

void ClientRecordSearchTest::finds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("rows");
    // clang-format off
    QTest::newRow("empty: every position, the odd one too") << "" << QList<int>{0, 1, 2, 3, 4};
    // Position 3 is left out because its code is the number 1003.
    QTest::newRow("one record, many fields match") << "cl-00" << QList<int>{0, 1, 4};
    // Record 0 has the alias "Mama" and the first name "Marie", but no field holds both.
    QTest::newRow("end of one field and start of the next") << "mamamarie" << QList<int>{};
    QTest::newRow("last field of one record and first of the next") << "0001cl" << QList<int>{};
    QTest::newRow("a name followed by a zero character") << QStringLiteral("kouassi") + QChar(0) << QList<int>{};
    QTest::newRow("a whole field as a whole query") << "+22890000001" << QList<int>{0};
    QTest::newRow("accented capital, lowered") << "ÉKUÉ" << QList<int>{3};
    QTest::newRow("accent is kept") << "eve" << QList<int>{};
    QTest::newRow("the last character of the last record") << "33" << QList<int>{4};
    // The phone 90123456 is a JSON number and is searched as its digits.
    QTest::newRow("a number's decimal text") << "123" << QList<int>{1};
    QTest::newRow("null is no text") << "null" << QList<int>{};
    // clang-format on
}

void ClientRecordSearchTest::finds()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, rows);
    ClientRecordSearch search(records());
    QCOMPARE(search.matching(text), rows);
    // Asked again, now that the texts are prepared, the answer is the same.
    QCOMPARE(search.matching(text), rows);
}

void ClientRecordSearchTest::somethingOtherThanAList()
{
    // An object has no elements, so the search is built over an empty list and even the empty text
    // finds nothing.
    ClientRecordSearch search(std::make_shared<const std::vector<Json>>(Json::parse(R"({"clients":[]})").elements()));
    QCOMPARE(search.size(), 0);
    QCOMPARE(search.matching(QString()), QList<int>{});
    QCOMPARE(search.matching(QStringLiteral("a")), QList<int>{});
}

QTEST_GUILESS_MAIN(ClientRecordSearchTest)
#include "client_record_search_test.moc"
