#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.1 answer from its bytes as they arrive, in pieces of any size. It knows nothing of
// sockets: the HTTP client feeds it and asks what it has read. Anything malformed, or larger than the
// limits below, ends the reading as a failure, with a developer's text saying why.
class HttpAnswerReader {
public:
    enum class State { Head, Body, Done, Failed };

    // A line of the head, or of a chunk's size, longer than this fails the answer.
    static constexpr qsizetype maxLine = 64 * 1024;
    static constexpr int maxHeaders = 256;
    // The longest body kept in memory; a longer one fails rather than exhausting it.
    static constexpr qint64 maxBody = qint64(1) << 30;

    // `bodiless`: the answer to a HEAD request, which never has a body whatever its head says.
    explicit HttpAnswerReader(bool bodiless = false) : bodiless(bodiless) {}

    // Reads from `data` up to the end of the answer and returns how many bytes it took; bytes after
    // the end are left to the caller. Once done or failed it takes nothing more.
    qsizetype feed(const char* data, qsizetype size);
    // The peer closed the connection: completes a body that runs until the close, fails anything
    // else that is not done.
    void peerClosed();

    State state() const { return current; }
    // The final status line and all its headers were read (interim 1xx answers are skipped).
    bool headRead() const { return headComplete; }
    // The connection may carry the next request once this answer is done.
    bool connectionReusable() const;
    // The values of every header of this name, in any case, joined by commas; empty when absent.
    QByteArray headerValue(const QByteArray& name) const;

    int status = 0;
    QByteArray reason;
    // Header names as sent, values without surrounding blanks, in the order received.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString failure;

private:
    enum class BodyKind { None, Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    // Takes one line (without its ending) out of the pending bytes; false while it is incomplete.
    bool takeLine(const char*& data, const char* end, QByteArray& line);
    bool readStatusLine(const QByteArray& line);
    bool readHeaderLine(const QByteArray& line);
    bool startBody();
    qsizetype feedChunked(const char* data, const char* end);
    // Takes body bytes, as many as `remaining` allows; true once none remain.
    bool takeCounted(const char*& p, const char* end);
    void fail(QString why);

    bool bodiless;
    State current = State::Head;
    bool headComplete = false;
    bool statusSeen = false;
    int minorVersion = 1;
    bool closeAsked = false;
    BodyKind bodyKind = BodyKind::None;
    qint64 remaining = 0;
    ChunkStep chunkStep = ChunkStep::Size;
    QByteArray partialLine;
};
