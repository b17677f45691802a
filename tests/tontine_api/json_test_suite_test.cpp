#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"
#include "tontine_api/failures.h"
#include "tontine_api/json_read.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

// A public suite of JSON texts, each named for what a reader must do with it: y_ read, n_ refused,
// i_ either way. Every one goes through the reader of server answers, alone and as the body of a
// 200 answer through the request core.
class JsonTestSuiteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachText_data();
    void eachText();
    void everyTextInOneLargeAnswer();

private:
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<TontineApi> api;
    QByteArray body;
};

void JsonTestSuiteTest::initTestCase()
{
    QVERIFY2(QDir(QStringLiteral(JSON_TEST_SUITE_DIR)).exists(), JSON_TEST_SUITE_DIR);
    peer = std::make_unique<ScriptedPeer>();
    peer->setFallback([this](const RecordedRequest&) { return ScriptedPeer::json(200, body); });
    api = apiFor(*peer);
}

void JsonTestSuiteTest::eachText_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(JSON_TEST_SUITE_DIR));
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    QVERIFY(names.size() > 300);
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void JsonTestSuiteTest::eachText()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    body = file.readAll();
    const QChar verdict = QFileInfo(path).fileName().at(0);

    // The reader alone: a value, or a format failure; nothing else.
    QString read;
    std::optional<Json> value;
    try {
        value = json_read::parse(std::string_view(body.constData(), size_t(body.size())));
        read = QStringLiteral("ok");
    } catch (const FormatFailure&) {
        read = QStringLiteral("format");
    } catch (const std::exception& other) {
        QFAIL(other.what());
    }
    if (verdict == u'y')
        QCOMPARE(read, QStringLiteral("ok"));
    if (verdict == u'n')
        QCOMPARE(read, QStringLiteral("format"));
    if (value) {
        // What was read writes out and reads back as the same value.
        const std::string written = value->dump();
        QVERIFY(json_read::parse(written) == *value);
    }

    // As a server's answer: an object is taken, any other value is of the wrong kind, and what the
    // reader refuses is a format failure.
    const QString expected = !value               ? QStringLiteral("format")
                             : value->is_object() ? QStringLiteral("ok")
                                                  : QStringLiteral("type");
    QCOMPARE(outcomeOf(api->dashboard()), expected);

    // A list read in pieces, with the text as one of its elements, or beside it: taken exactly when
    // the whole reading takes it.
    for (const QByteArray& answer : {"{\"cards\":[1," + body + ",{}]}", "{\"a\":" + body + ",\"cards\":[1,2]}"}) {
        const std::string_view text(answer.constData(), size_t(answer.size()));
        bool taken = false;
        try {
            json_read::requireList(json_read::parse(text), "cards");
            taken = true;
        } catch (const Failure&) {
        }
        QCOMPARE(bool(json_read::checkedListText(text, "cards", 1)), taken);
    }
}

// A large answer's parsed form is moved into buffers of the size it fills: every value of the suite,
// side by side in one list, reads as it reads alone.
void JsonTestSuiteTest::everyTextInOneLargeAnswer()
{
    const QDir folder(QStringLiteral(JSON_TEST_SUITE_DIR));
    std::vector<std::pair<QByteArray, Json>> readable;
    for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        try {
            readable.emplace_back(text, json_read::parse(std::string_view(text.constData(), size_t(text.size()))));
        } catch (const FormatFailure&) {
        }
    }
    QByteArray list = "[";
    std::vector<Json> alone;
    while (list.size() < 1024 * 1024)
        for (const auto& [text, value] : readable) {
            list += (list.size() > 1 ? "," : "") + text;
            alone.push_back(value);
        }
    list += "]";
    const Json together = json_read::parse(std::string_view(list.constData(), size_t(list.size())));
    QCOMPARE(together.size(), alone.size());
    size_t at = 0;
    for (const Json& value : together) {
        QVERIFY2(value == alone[at], qPrintable(QString::number(at)));
        QCOMPARE(value.dump(), alone[at].dump());
        ++at;
    }
}

QTEST_GUILESS_MAIN(JsonTestSuiteTest)
#include "json_test_suite_test.moc"
