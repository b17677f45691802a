/*
 * Feeds raw HTTP/1.x answers to HttpAnswerReader and checks the state it reaches, the status,
 * headers and body it kept, and whether the connection may carry another request. The table of
 * complete and broken answers goes through the helper read, which builds a fresh reader for each
 * pass. Separate tests cover what the peer's close means in each state, the order of repeated
 * headers, and the limits on line length, header count and body size. No socket is involved: bytes
 * go in through feed, and the end of the connection is told by peerClosed.
 */
#include "tontine_api/http_answer_reader.h"

#include <QTest>

// Each answer is read twice, whole and one byte at a time: both readings must agree, since the
// network cuts an answer wherever it likes.
class HttpAnswerReaderTest : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void closeEndsOnlyABodyThatRunsUntilIt_data();
    void closeEndsOnlyABodyThatRunsUntilIt();
    void repeatedHeadersKeepTheirOrder();
    void limits();
};

namespace {

// What one pass leaves behind, copied out of the reader so that two passes can be compared with
// the same row.
struct Reading {
    QString state;
    int status = 0;
    QByteArray body;
    bool reusable = false;
    // How many bytes the reader accepted; the input size minus this is what remains for the
    // caller.
    qsizetype taken = 0;
};

// Turns the state into text so that a mismatch prints a word, and so that the tables can name
// states as strings.
QString stateName(HttpAnswerReader::State state)
{
    switch (state) {
    case HttpAnswerReader::State::Head: return QStringLiteral("head");
    case HttpAnswerReader::State::Body: return QStringLiteral("body");
    case HttpAnswerReader::State::Done: return QStringLiteral("done");
    case HttpAnswerReader::State::Failed: return QStringLiteral("failed");
    }
    return {};
}

// The bodiless flag tells the reader that the answer has no body whatever its headers say, as for
// a HEAD request.
Reading read(const QByteArray& bytes, bool bodiless, bool byteByByte)
{
    HttpAnswerReader reader(bodiless);
    qsizetype taken = 0;
    if (byteByByte) {
        // Stops at the first byte the reader does not take, either because the answer is complete
        // or because it failed. That byte is not counted, so the total compares with that of the
        // whole reading.
        while (taken < bytes.size() && reader.feed(bytes.constData() + taken, 1) == 1)
            ++taken;
    } else {
        taken = reader.feed(bytes.constData(), bytes.size());
    }
    return {stateName(reader.state()), reader.status, reader.body, reader.connectionReusable(), taken};
}

// The status line alone: rows add their headers and the blank line that ends the head.
const QByteArray head = "HTTP/1.1 200 OK\r\n";

}

// clang-format off
void HttpAnswerReaderTest::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bodiless");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("reusable");
    // Bytes left after the answer, for the caller.
    QTest::addColumn<int>("left");

    QTest::newRow("length") << head + "Content-Length: 5\r\n\r\nhello" << false << "done" << 200 << QByteArray("hello") << true << 0;
    // After the two announced bytes, the eight of "HTTP/1.1" are not taken. The answer still
    // counts as reusable; what the extra bytes mean is left to the caller.
    QTest::newRow("bytes after the answer are left") << head + "Content-Length: 2\r\n\r\nokHTTP/1.1" << false << "done" << 200 << QByteArray("ok") << true << 8;
    QTest::newRow("empty body") << head + "Content-Length: 0\r\n\r\n" << false << "done" << 200 << QByteArray() << true << 0;
    QTest::newRow("bare line ends") << QByteArray("HTTP/1.1 404 Not Found\nContent-Length: 2\n\n{}") << false << "done" << 404 << QByteArray("{}") << true << 0;
    QTest::newRow("no reason") << QByteArray("HTTP/1.1 500\r\nContent-Length: 0\r\n\r\n") << false << "done" << 500 << QByteArray() << true << 0;
    // The Connection header is a list whose words are compared without regard to case, and a close
    // in it outweighs the keep-alive before it.
    QTest::newRow("close asked") << head + "Connection: keep-alive, Close\r\nContent-Length: 1\r\n\r\nx" << false << "done" << 200 << QByteArray("x") << false << 0;
    QTest::newRow("HTTP/1.0 closes by default") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx") << false << "done" << 200 << QByteArray("x") << false << 0;
    QTest::newRow("HTTP/1.0 keep-alive") << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx") << false << "done" << 200 << QByteArray("x") << true << 0;
    // The extension after the chunk size is ignored, the chunks of 5 and 1 bytes join into
    // "hello!", and the trailer is consumed as part of the answer, so nothing is left.
    QTest::newRow("chunked") << head + "Transfer-Encoding: chunked\r\n\r\n5;name=v\r\nhello\r\n1\r\n!\r\n0\r\nTrailer: t\r\n\r\n" << false << "done" << 200 << QByteArray("hello!") << true << 0;
    // The chunks give the body "ok" despite the announced 3. With two framings that disagree, the
    // connection is not reused even though the answer ended properly.
    QTest::newRow("chunked wins over a length") << head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n" << false << "done" << 200 << QByteArray("ok") << false << 0;
    // Both 1xx answers are dropped with their headers, and the status reported is that of the
    // final one.
    QTest::newRow("interim answers skipped") << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n" + head + "Content-Length: 2\r\n\r\nok" << false << "done" << 200 << QByteArray("ok") << true << 0;
    // A 204 ends at its blank line; waiting for the nine announced bytes would hang the exchange.
    QTest::newRow("no body for 204") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n") << false << "done" << 204 << QByteArray() << true << 0;
    QTest::newRow("no body for HEAD") << head + "Content-Length: 9\r\n\r\n" << true << "done" << 200 << QByteArray() << true << 0;
    QTest::newRow("same length twice") << head + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nok" << false << "done" << 200 << QByteArray("ok") << true << 0;
    // Five of ten bytes have come: the body so far can be read, but the connection is not reusable
    // until the answer is done.
    QTest::newRow("body still coming") << head + "Content-Length: 10\r\n\r\nhello" << false << "body" << 200 << QByteArray("hello") << false << 0;
    QTest::newRow("head still coming") << head + "Content-Len" << false << "head" << 200 << QByteArray() << false << 0;

    // From here on the answers are refused. The status column shows how far the reading went: 0
    // when the status line itself was unreadable, the number when it was read before the failure.
    // The -1 means that the bytes left are not compared.
    QTest::newRow("garbage") << QByteArray("garbage\r\n\r\n") << false << "failed" << 0 << QByteArray() << false << -1;
    QTest::newRow("HTTP/2 status line") << QByteArray("HTTP/2 200 OK\r\n\r\n") << false << "failed" << 0 << QByteArray() << false << -1;
    QTest::newRow("two-digit status") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false << "failed" << 0 << QByteArray() << false << -1;
    // The three digits are read, so the status is 99, and only then refused as out of range.
    QTest::newRow("status below 100") << QByteArray("HTTP/1.1 099 Low\r\n\r\n") << false << "failed" << 99 << QByteArray() << false << -1;
    QTest::newRow("status glued to reason") << QByteArray("HTTP/1.1 200OK\r\n\r\n") << false << "failed" << 0 << QByteArray() << false << -1;
    // Unlike the other 1xx answers above, a 101 is not skipped: what follows it would no longer be
    // HTTP.
    QTest::newRow("switching protocols") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n") << false << "failed" << 101 << QByteArray() << false << -1;
    QTest::newRow("header without a name") << head + ": value\r\n\r\n" << false << "failed" << 200 << QByteArray() << false << -1;
    QTest::newRow("header without a colon") << head + "just text\r\n\r\n" << false << "failed" << 200 << QByteArray() << false << -1;
    QTest::newRow("space in a header name") << head + "Content Length: 2\r\n\r\nok" << false << "failed" << 200 << QByteArray() << false << -1;
    // A line starting with a space would continue the header above it; it is refused rather than
    // joined.
    QTest::newRow("folded header") << head + "X-A: 1\r\n  continued\r\n\r\n" << false << "failed" << 200 << QByteArray() << false << -1;
    // Repeating the same length is accepted above; two that differ leave the end of the body
    // undecided.
    QTest::newRow("two different lengths") << head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok" << false << "failed" << 200 << QByteArray() << false << -1;
    QTest::newRow("negative length") << head + "Content-Length: -1\r\n\r\n" << false << "failed" << 200 << QByteArray() << false << -1;
    // Only digits make a length, even though many number parsers would accept the plus sign.
    QTest::newRow("length with a sign") << head + "Content-Length: +2\r\n\r\nok" << false << "failed" << 200 << QByteArray() << false << -1;
    QTest::newRow("length that overflows") << head + "Content-Length: 99999999999999999999999\r\n\r\n" << false << "failed" << 200 << QByteArray() << false << -1;
    QTest::newRow("unreadable chunk size") << head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" << false << "failed" << 200 << QByteArray() << false << -1;
    // The chunk announces 2 bytes, so "ok" is kept; the reader then expects a line end, finds "ay"
    // and fails.
    QTest::newRow("chunk longer than its size") << head + "Transfer-Encoding: chunked\r\n\r\n2\r\nokay\r\n0\r\n\r\n" << false << "failed" << 200 << QByteArray("ok") << false << -1;
    QTest::newRow("chunk size that overflows") << head + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n" << false << "failed" << 200 << QByteArray() << false << -1;
}
// clang-format on

void HttpAnswerReaderTest::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bodiless);
    QFETCH(QString, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, reusable);
    QFETCH(int, left);

    for (const bool byteByByte : {false, true}) {
        const Reading reading = read(bytes, bodiless, byteByByte);
        QCOMPARE(reading.state, state);
        // An unfinished head has no settled status, so the value in that row is only a filler.
        if (state != QLatin1String("head"))
            QCOMPARE(reading.status, status);
        QCOMPARE(reading.body, body);
        QCOMPARE(reading.reusable, reusable);
        // Bytes left have a meaning only after a complete answer.
        if (left >= 0 && state == QLatin1String("done"))
            QCOMPARE(bytes.size() - reading.taken, qsizetype(left));
    }
}

void HttpAnswerReaderTest::closeEndsOnlyABodyThatRunsUntilIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("body");

    // With neither a length nor chunks, the close is the only mark of the end, so it completes the
    // body.
    QTest::newRow("body until the close") << head + "\r\nall of it"
                                          << "done" << QByteArray("all of it");
    // The coding does not say where the body ends, so the close does, and the bytes are kept as
    // they came, not decoded.
    QTest::newRow("unknown coding runs until the close") << head + "Transfer-Encoding: gzip\r\n\r\nxyz"
                                                         << "done" << QByteArray("xyz");
    // Four of nine bytes arrived: the close is a failure here, though the partial body remains
    // readable.
    QTest::newRow("body cut short") << head + "Content-Length: 9\r\n\r\nhalf"
                                    << "failed" << QByteArray("half");
    QTest::newRow("chunks cut short") << head + "Transfer-Encoding: chunked\r\n\r\n4\r\nha"
                                      << "failed" << QByteArray("ha");
    QTest::newRow("head cut short") << head + "Content-"
                                    << "failed" << QByteArray();
    QTest::newRow("nothing at all") << QByteArray() << "failed" << QByteArray();
}

void HttpAnswerReaderTest::closeEndsOnlyABodyThatRunsUntilIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, state);
    QFETCH(QByteArray, body);

    HttpAnswerReader reader;
    // The reader must take all the bytes before it is told of the close, or the close would be
    // judged on a shorter answer.
    QCOMPARE(reader.feed(bytes.constData(), bytes.size()), bytes.size());
    reader.peerClosed();
    QCOMPARE(stateName(reader.state()), state);
    QCOMPARE(reader.body, body);
    // A body that ended with the connection leaves nothing to reuse.
    QVERIFY(!reader.connectionReusable());
}

// Names keep the case they were sent in, values lose the spaces and tabs around them, and the two
// cookies stay separate entries with the other header still between them.
void HttpAnswerReaderTest::repeatedHeadersKeepTheirOrder()
{
    const QByteArray bytes = head + "Set-Cookie: a=1\r\nX-Other:  spaced value \t\r\nset-cookie: b=2\r\n\r\n";
    HttpAnswerReader reader;
    reader.feed(bytes.constData(), bytes.size());
    // The head is complete even though the body, which has no length, is still open.
    QVERIFY(reader.headRead());
    const QList<QPair<QByteArray, QByteArray>> expected = {{"Set-Cookie", "a=1"},
                                                           {"X-Other", "spaced value"},
                                                           {"set-cookie", "b=2"}};
    QCOMPARE(reader.headers, expected);
}

void HttpAnswerReaderTest::limits()
{
    // A long head line is read; one longer than the limit fails, even when it never ends.
    const QByteArray within = head + "X: " + QByteArray(HttpAnswerReader::maxLine / 2, 'a') + "\r\n";
    HttpAnswerReader accepting;
    accepting.feed(within.constData(), within.size());
    // Still in the head: the long line was accepted and the reader waits for more headers.
    QCOMPARE(accepting.state(), HttpAnswerReader::State::Head);

    const QByteArray endless = head + "X: " + QByteArray(HttpAnswerReader::maxLine, 'a');
    HttpAnswerReader refusing;
    refusing.feed(endless.constData(), endless.size());
    QCOMPARE(refusing.state(), HttpAnswerReader::State::Failed);

    QByteArray many = head;
    // The inclusive bound writes one header too many: with a limit of 3 it would give X-0 to X-3,
    // four in all.
    for (int i = 0; i <= HttpAnswerReader::maxHeaders; ++i)
        many += "X-" + QByteArray::number(i) + ": v\r\n";
    HttpAnswerReader counting;
    counting.feed(many.constData(), many.size());
    QCOMPARE(counting.state(), HttpAnswerReader::State::Failed);

    // A body announced longer than the limit fails at once, before any of it is kept.
    const QByteArray huge = head + "Content-Length: " + QByteArray::number(HttpAnswerReader::maxBody + 1) + "\r\n\r\n";
    HttpAnswerReader sizing;
    sizing.feed(huge.constData(), huge.size());
    QCOMPARE(sizing.state(), HttpAnswerReader::State::Failed);
}

QTEST_APPLESS_MAIN(HttpAnswerReaderTest)
#include "http_answer_reader_test.moc"
