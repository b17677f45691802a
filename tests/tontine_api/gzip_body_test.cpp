/*
 * Compresses sample texts with zlib, damages or extends some of them, and checks that gunzipBody
 * gives back either the whole text or a failure with no bytes.
 */
#include "tontine_api/gzip_body.h"

#include <QTest>

#include <zlib.h>

namespace {

QByteArray gzip(const QByteArray& text)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after the stream is set up, so it covers the chosen settings and a
    // single deflate call with Z_FINISH has room to end.
    QByteArray out(int(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

const QByteArray answer = R"({"clients":[{"id":1,"name":"Afi Mensah"},{"id":2,"name":"Kossi Agbeko"}]})";

}

class GzipBodyTest : public QObject {
    Q_OBJECT
private slots:
    void decoding_data();
    void decoding();
};

void GzipBodyTest::decoding_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<qint64>("limit");
    // The decoded text, or empty when decoding must fail.
    QTest::addColumn<QByteArray>("expected");

    const QByteArray whole = gzip(answer);
    QByteArray corrupted = whole;
    // The XOR flips four bits, so the byte is sure to differ from the original.
    corrupted[whole.size() / 2] = char(corrupted[whole.size() / 2] ^ 0x55);
    const QByteArray large(100000, 'a');

    QTest::newRow("whole") << whole << qint64(1 << 20) << answer;
    // The limit is inclusive: 100000 bytes pass with a limit of 100000 and fail with 99999.
    QTest::newRow("exactly at the limit") << gzip(large) << qint64(large.size()) << large;
    QTest::newRow("one byte over the limit") << gzip(large) << qint64(large.size() - 1) << QByteArray();
    // A gzip trailer takes eight bytes, so dropping five leaves the compressed data complete and
    // only the checksum and length cut.
    QTest::newRow("cut short") << whole.left(whole.size() - 5) << qint64(1 << 20) << QByteArray();
    QTest::newRow("only the header") << whole.left(10) << qint64(1 << 20) << QByteArray();
    QTest::newRow("corrupted") << corrupted << qint64(1 << 20) << QByteArray();
    QTest::newRow("bytes after the stream") << whole + "x" << qint64(1 << 20) << QByteArray();
    // The gzip format allows streams to follow one another, but this decoder accepts exactly one.
    QTest::newRow("two streams") << whole + whole << qint64(1 << 20) << QByteArray();
    QTest::newRow("plain text") << answer << qint64(1 << 20) << QByteArray();
}

void GzipBodyTest::decoding()
{
    QFETCH(QByteArray, compressed);
    QFETCH(qint64, limit);
    QFETCH(QByteArray, expected);

    const GunzippedBody decoded = gunzipBody(compressed, limit);
    if (expected.isEmpty()) {
        QVERIFY(!decoded.failure.isEmpty());
        // A failure must not hand over the part decoded so far.
        QVERIFY(decoded.bytes.isEmpty());
    } else {
        QCOMPARE(decoded.failure, QString());
        QCOMPARE(decoded.bytes, expected);
    }
}

QTEST_APPLESS_MAIN(GzipBodyTest)
#include "gzip_body_test.moc"
