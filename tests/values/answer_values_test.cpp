#include "tontine_api/failures.h"
#include "values/answer_values.h"

#include <QTest>

#include <functional>

// The one rule of reading answers, form by form: requireX fails on anything but an X, xOr falls back
// on absent or null and fails on another kind, tryX never fails.
class AnswerValuesTest : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
};

namespace {

using Read = std::function<QString(const Json& record)>;

QString orNone(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("none"));
}

QString idText(const std::optional<qint64>& id)
{
    return id ? QString::number(*id) : QStringLiteral("none");
}

std::map<QString, Read> reads()
{
    using namespace answer_values;
    return {
        {"plainOr", [](const Json& r) { return plainOr(r, "k", QStringLiteral("fb")); }},
        {"stringOr", [](const Json& r) { return stringOr(r, "k", QStringLiteral("fb")); }},
        {"requireAmount", [](const Json& r) { return requireAmount(r, "k"); }},
        {"amountOr", [](const Json& r) { return amountOr(r, "k", 7); }},
        {"tryAmount", [](const Json& r) { return orNone(tryAmount(r, "k")); }},
        {"amountOrZero", [](const Json& r) { return amountOrZero(r, "k"); }},
        {"tryNumber",
         [](const Json& r) {
             const std::optional<double> number = tryNumber(r, "k");
             return number ? QString::number(*number) : QStringLiteral("none");
         }},
        {"tryText", [](const Json& r) { return orNone(tryText(r, "k")); }},
        {"listOrEmpty", [](const Json& r) { return QStringLiteral("list of %1").arg(listOrEmpty(r, "k").size()); }},
        {"tryId", [](const Json& r) { return idText(tryId(r["k"])); }},
        {"requireId", [](const Json& r) { return QString::number(requireId(r["k"])); }},
    };
}

}

// clang-format off
void AnswerValuesTest::rule_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");
    // The value under "k" of each record: absent, null, a text, an integer, a real, true, a list,
    // an object; and a record that is not an object.
    const QList<QByteArray> records{R"({})", R"({"k":null})", R"({"k":"x"})", R"({"k":5})", R"({"k":2.5})",
                                    R"({"k":true})", R"({"k":[1]})", R"({"k":{"a":1}})", R"([{"k":5}])"};
    const std::map<QString, QStringList> expected{
        {"plainOr",       {"fb", "fb", "x", "5", "2.5", "true", "type", "type", "type"}},
        {"stringOr",      {"fb", "fb", "x", "type", "type", "type", "type", "type", "type"}},
        {"requireAmount", {"type", "type", "type", "5 FCFA", "3 FCFA", "type", "type", "type", "type"}},
        {"amountOr",      {"7 FCFA", "7 FCFA", "type", "5 FCFA", "3 FCFA", "type", "type", "type", "type"}},
        {"tryAmount",     {"none", "none", "none", "5 FCFA", "3 FCFA", "none", "none", "none", "none"}},
        {"amountOrZero",  {"0 FCFA", "0 FCFA", "0 FCFA", "5 FCFA", "3 FCFA", "0 FCFA", "0 FCFA", "0 FCFA", "0 FCFA"}},
        {"tryNumber",     {"none", "none", "none", "5", "2.5", "none", "none", "none", "none"}},
        {"tryText",       {"none", "none", "x", "5", "2.5", "true", "[1]", R"({"a":1})", "none"}},
        {"listOrEmpty",   {"list of 0", "list of 0", "type", "type", "type", "type", "list of 1", "type", "type"}},
        // An id is read from the record itself: here the value under "k" is the record.
        {"tryId",         {"none", "none", "none", "none", "none", "none", "none", "none", "none"}},
        {"requireId",     {"type", "type", "type", "type", "type", "type", "type", "type", "type"}},
    };
    for (const auto& [read, outcomes] : expected)
        for (qsizetype at = 0; at < records.size(); ++at)
            QTest::newRow(qPrintable(read + u' ' + QString::fromUtf8(records[at]))) << read << records[at] << outcomes[at];
    // Ids: an integer, or a real without a fraction; anything else is no id.
    for (const auto& [record, id] : std::vector<std::pair<QByteArray, QString>>{
             {R"({"k":{"id":7}})", "7"}, {R"({"k":{"id":7.0}})", "7"}, {R"({"k":{"id":7.5}})", "none"},
             {R"({"k":{"id":"7"}})", "none"}, {R"({"k":{"id":null}})", "none"}, {R"({"k":{}})", "none"}}) {
        QTest::newRow(qPrintable("tryId " + QString::fromUtf8(record))) << "tryId" << record << id;
        QTest::newRow(qPrintable("requireId " + QString::fromUtf8(record)))
            << "requireId" << record << (id == u"none" ? QStringLiteral("type") : id);
    }
}
// clang-format on

void AnswerValuesTest::rule()
{
    QFETCH(QString, read);
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);
    QString outcome;
    try {
        outcome = reads().at(read)(Json::parse(record.toStdString()));
    } catch (const TypeFailure&) {
        outcome = QStringLiteral("type");
    }
    QCOMPARE(outcome, expected);
}

QTEST_GUILESS_MAIN(AnswerValuesTest)
#include "answer_values_test.moc"
