/*
 * Builds the scripted answers that the fake replies play back, either a plain 200 or one parsed
 * from raw HTTP-like text. Parsing does not reject anything: malformed text still yields some
 * answer, so any input bytes can drive an exchange.
 */
#include "fake_answer.h"

#include <QList>

FakeAnswer FakeAnswer::ok(std::string_view body)
{
    FakeAnswer answer;
    answer.body = QByteArray(body.data(), qsizetype(body.size()));
    return answer;
}

FakeAnswer FakeAnswer::fromHttpText(std::string_view text)
{
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    FakeAnswer answer;
    qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    // Without a blank line the whole text counts as head, and the body is empty.
    const qsizetype bodyStart = headEnd < 0 ? bytes.size() : headEnd + 4;
    if (headEnd < 0)
        headEnd = bytes.size();
    const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
    const QByteArray first = lines.value(0).trimmed();
    if (!first.startsWith("HTTP/")) {
        // The byte value modulo 5 picks the failure: 'd' (100) gives 0, refused. An empty line
        // becomes 'r' (114), which gives 4, a protocol failure.
        const char kind = first.isEmpty() ? 'r' : first.at(0);
        answer.headArrived = false;
        switch (kind % 5) {
        case 0:
            answer.error = QNetworkReply::ConnectionRefusedError;
            answer.requestSent = false;
            break;
        case 1: answer.error = QNetworkReply::RemoteHostClosedError; break;
        case 2:
            answer.error = QNetworkReply::RemoteHostClosedError;
            answer.headArrived = true;
            break;
        case 3: answer.error = QNetworkReply::ContentReSendError; break;
        default:
            answer.error = QNetworkReply::ProtocolFailure;
            answer.headArrived = true;
            break;
        }
    } else {
        // "HTTP/1.1 404 Not Found" has its first space at 8, so the three characters from 9 give
        // 404. Text that is not a number gives 0, which FakeReply treats as no head.
        answer.status = first.mid(first.indexOf(' ') + 1, 3).toInt();
    }
    QList<QByteArray> cookies;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "set-cookie")
            cookies.append(line.mid(colon + 1).trimmed());
    }
    answer.setCookie = cookies.join('\n');
    answer.body = bytes.mid(bodyStart);
    return answer;
}
