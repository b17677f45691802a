#include "outcome.h"
#include "tontine_api/answer_reader.h"
#include "tontine_api/failures.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <semaphore>

// The reader of answers: small texts read at once on the caller's thread, large ones on a worker
// and handed back there; failures reach the caller; closing ends the reads under way.
class AnswerReaderTest : public QObject {
    Q_OBJECT
private slots:
    void readsWhereTheSizeSays_data();
    void readsWhereTheSizeSays();
    void failureOfAReadAwayReachesTheCaller();
    void readsAwaySideBySide();
    void closingEndsTheReadsUnderWay();
};

namespace {

QByteArray groupsText(int count)
{
    QByteArray text = R"({"groups":[)";
    for (int id = 1; id <= count; ++id)
        text += (id > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"nom":"Marché"})";
    return text + "]}";
}

}

void AnswerReaderTest::readsWhereTheSizeSays_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("away");
    QTest::newRow("under the limit, at once") << 10 << false;
    QTest::newRow("over the limit, on a worker") << 200 << true;
}

void AnswerReaderTest::readsWhereTheSizeSays()
{
    QFETCH(int, groups);
    QFETCH(bool, away);
    std::atomic<QThread*> readOn = nullptr;
    AnswerReader reader(
        [&readOn](const QByteArray& text) {
            readOn = QThread::currentThread();
            return AnswerReader::parseText(text);
        },
        2000);
    const QByteArray text = groupsText(groups);
    const Json value = finish(reader.read(text));
    QCOMPARE(readOn.load() != QThread::currentThread(), away);
    QCOMPARE(value["groups"].size(), size_t(groups));
    QCOMPARE(value["groups"].elements().back()["id"].get<int>(), groups);
    QCOMPARE(value.dump(), Json::parse(std::string_view(text.constData(), size_t(text.size()))).dump());
}

void AnswerReaderTest::failureOfAReadAwayReachesTheCaller()
{
    AnswerReader reader(AnswerReader::parseText, 10);
    QCOMPARE(outcomeOf(reader.read(R"({"groups":[1,2,)")), QStringLiteral("format"));
    QCOMPARE(outcomeOf(reader.read(QByteArray(R"({"id":1})") + '\0')), QStringLiteral("format"));
    // The reader goes on after a failure.
    QCOMPARE(finish(reader.read(R"({"id":1})"))["id"].get<int>(), 1);
}

// A screen's four lists are read together: each arrives whole, to its own caller.
void AnswerReaderTest::readsAwaySideBySide()
{
    AnswerReader reader(AnswerReader::parseText, 100);
    std::vector<size_t> sizes(4);
    int ended = 0;
    QEventLoop loop;
    for (int at = 0; at < 4; ++at)
        [](AnswerReader& reader, QByteArray text, size_t& size, int& ended, QEventLoop& loop) -> QCoro::Task<> {
            size = (co_await reader.read(std::move(text)))["groups"].size();
            if (++ended == 4)
                loop.quit();
        }(reader, groupsText(50 * (at + 1)), sizes[size_t(at)], ended, loop);
    if (ended < 4)
        loop.exec();
    QCOMPARE(sizes, (std::vector<size_t>{50, 100, 150, 200}));
}

// A reader that goes away waits for the worker, and whoever waits for the read resumes at once with
// a connection failure, before any event is delivered.
void AnswerReaderTest::closingEndsTheReadsUnderWay()
{
    std::binary_semaphore entered(0), release(0);
    QString outcome;
    bool afterSending = false;
    {
        AnswerReader reader(
            [&](const QByteArray& text) {
                entered.release();
                release.acquire();
                return AnswerReader::parseText(text);
            },
            10);
        recordOutcome(reader.read(groupsText(3)), outcome, afterSending);
        entered.acquire();
        QVERIFY(outcome.isEmpty());
        release.release();
    }
    QCOMPARE(outcome, QStringLiteral("connection"));
    // Nothing is left to arrive later.
    QCoreApplication::processEvents();
    QCOMPARE(outcome, QStringLiteral("connection"));
}

QTEST_GUILESS_MAIN(AnswerReaderTest)
#include "answer_reader_test.moc"
