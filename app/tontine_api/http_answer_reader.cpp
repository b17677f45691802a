#include "http_answer_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray withoutBlanks(const QByteArray& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isTokenCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f && !std::strchr("()<>@,;:\\\"/[]?={}", c);
}

// Whether the comma-separated list `values` holds `token`, in any case.
bool listHolds(const QByteArray& values, const char* token)
{
    for (const QByteArray& item : values.split(','))
        if (withoutBlanks(item).compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

qsizetype HttpAnswerReader::feed(const char* data, qsizetype size)
{
    const char* p = data;
    const char* const end = data + size;
    while (p < end && (current == State::Head || current == State::Body)) {
        if (current == State::Body) {
            switch (bodyKind) {
            case BodyKind::Length:
                if (takeCounted(p, end))
                    current = State::Done;
                break;
            case BodyKind::UntilClose:
                if (body.size() + (end - p) > maxBody) {
                    fail(QStringLiteral("the body is longer than %1 bytes").arg(maxBody));
                    break;
                }
                body.append(p, end - p);
                p = end;
                break;
            case BodyKind::Chunked: p += feedChunked(p, end); break;
            case BodyKind::None: current = State::Done; break;
            }
            continue;
        }

        QByteArray line;
        if (!takeLine(p, end, line))
            break;
        if (!statusSeen) {
            // An empty line before the status line is a leftover line end of the previous answer.
            if (!line.isEmpty())
                readStatusLine(line);
        } else if (!line.isEmpty()) {
            readHeaderLine(line);
        } else if (status < 200) {
            // An interim answer (100 Continue and the like): the real one follows.
            if (status == 101) {
                fail(QStringLiteral("the peer switched protocols"));
                break;
            }
            statusSeen = false;
            headers.clear();
        } else {
            headComplete = true;
            startBody();
        }
    }
    return p - data;
}

void HttpAnswerReader::peerClosed()
{
    if (current == State::Body && bodyKind == BodyKind::UntilClose)
        current = State::Done;
    else if (current == State::Head || current == State::Body)
        fail(QStringLiteral("the connection closed before the end of the answer"));
}

bool HttpAnswerReader::connectionReusable() const
{
    return current == State::Done && !closeAsked && bodyKind != BodyKind::UntilClose;
}

bool HttpAnswerReader::takeLine(const char*& p, const char* end, QByteArray& line)
{
    const auto* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = lineEnd ? lineEnd : end;
    if (partialLine.size() + (stop - p) > maxLine) {
        fail(QStringLiteral("a line is longer than %1 bytes").arg(maxLine));
        return false;
    }
    partialLine.append(p, stop - p);
    p = lineEnd ? lineEnd + 1 : end;
    if (!lineEnd)
        return false;
    if (partialLine.endsWith('\r'))
        partialLine.chop(1);
    line = std::exchange(partialLine, QByteArray());
    return true;
}

bool HttpAnswerReader::readStatusLine(const QByteArray& line)
{
    // HTTP/1.x SP three digits [SP reason]
    const bool shaped = line.size() >= 12 && line.startsWith("HTTP/1.") && (line[7] == '0' || line[7] == '1')
                        && line[8] == ' ' && std::isdigit(static_cast<unsigned char>(line[9]))
                        && std::isdigit(static_cast<unsigned char>(line[10]))
                        && std::isdigit(static_cast<unsigned char>(line[11])) && (line.size() == 12 || line[12] == ' ');
    if (!shaped) {
        fail(QStringLiteral("not an HTTP/1.x status line"));
        return false;
    }
    status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    if (status < 100) {
        fail(QStringLiteral("status %1 out of range").arg(status));
        return false;
    }
    minorVersion = line[7] - '0';
    reason = line.mid(13);
    statusSeen = true;
    return true;
}

bool HttpAnswerReader::readHeaderLine(const QByteArray& line)
{
    if (isBlank(line[0])) {
        fail(QStringLiteral("a folded header line"));
        return false;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        fail(QStringLiteral("a header line without a name"));
        return false;
    }
    const QByteArray name = line.left(colon);
    for (char c : name)
        if (!isTokenCharacter(c)) {
            fail(QStringLiteral("a header name with a character a name cannot hold"));
            return false;
        }
    if (headers.size() >= maxHeaders) {
        fail(QStringLiteral("more than %1 header lines").arg(maxHeaders));
        return false;
    }
    headers.append({name, withoutBlanks(line.mid(colon + 1))});
    return true;
}

QByteArray HttpAnswerReader::headerValue(const QByteArray& name) const
{
    QByteArray joined;
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            joined += (joined.isEmpty() ? "" : ",") + value;
    return joined;
}

bool HttpAnswerReader::startBody()
{
    const QByteArray connection = headerValue("connection");
    closeAsked = minorVersion == 0 ? !listHolds(connection, "keep-alive") : listHolds(connection, "close");
    current = State::Body;

    if (bodiless || status == 204 || status == 304) {
        bodyKind = BodyKind::None;
        current = State::Done;
        return true;
    }
    const QByteArray transfer = headerValue("transfer-encoding");
    if (!transfer.isEmpty()) {
        // Only the last coding delimits the body; a length beside it is ignored, and the connection
        // is not trusted with another request.
        const QList<QByteArray> codings = transfer.split(',');
        bodyKind = withoutBlanks(codings.last()).compare("chunked", Qt::CaseInsensitive) == 0 ? BodyKind::Chunked
                                                                                              : BodyKind::UntilClose;
        if (!headerValue("content-length").isEmpty())
            closeAsked = true;
        return true;
    }
    const QByteArray lengths = headerValue("content-length");
    if (lengths.isEmpty()) {
        bodyKind = BodyKind::UntilClose;
        return true;
    }
    // Repeated lengths are accepted only when they all say the same number.
    qint64 length = -1;
    for (const QByteArray& item : lengths.split(',')) {
        const QByteArray digits = withoutBlanks(item);
        // Eighteen digits at most cannot overflow.
        bool readable = !digits.isEmpty() && digits.size() <= 18;
        qint64 value = 0;
        for (qsizetype i = 0; readable && i < digits.size(); ++i) {
            readable = std::isdigit(static_cast<unsigned char>(digits[i]));
            value = value * 10 + (digits[i] - '0');
        }
        if (!readable || (length >= 0 && value != length)) {
            fail(QStringLiteral("an unreadable content length"));
            return false;
        }
        length = value;
    }
    if (length > maxBody) {
        fail(QStringLiteral("the body is longer than %1 bytes").arg(maxBody));
        return false;
    }
    bodyKind = BodyKind::Length;
    remaining = length;
    body.reserve(std::min<qint64>(length, 16 * 1024 * 1024));
    if (remaining == 0)
        current = State::Done;
    return true;
}

qsizetype HttpAnswerReader::feedChunked(const char* data, const char* end)
{
    const char* p = data;
    while (p < end && current == State::Body) {
        if (chunkStep == ChunkStep::Data) {
            if (takeCounted(p, end))
                chunkStep = ChunkStep::DataEnd;
            continue;
        }
        QByteArray line;
        if (!takeLine(p, end, line))
            break;
        if (chunkStep == ChunkStep::DataEnd) {
            if (!line.isEmpty()) {
                fail(QStringLiteral("a chunk longer than its size"));
                break;
            }
            chunkStep = ChunkStep::Size;
        } else if (chunkStep == ChunkStep::Trailer) {
            // Trailer fields are read past; an empty line ends the answer.
            if (line.isEmpty())
                current = State::Done;
        } else {
            qint64 size = 0;
            qsizetype digits = 0;
            while (digits < line.size() && hexDigit(line[digits]) >= 0) {
                size = size * 16 + hexDigit(line[digits]);
                if (size > maxBody - body.size()) {
                    fail(QStringLiteral("the body is longer than %1 bytes").arg(maxBody));
                    return p - data;
                }
                ++digits;
            }
            const bool extensionOrEnd = digits == line.size() || line[digits] == ';' || isBlank(line[digits]);
            if (digits == 0 || !extensionOrEnd) {
                fail(QStringLiteral("an unreadable chunk size"));
                break;
            }
            remaining = size;
            chunkStep = size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
        }
    }
    return p - data;
}

bool HttpAnswerReader::takeCounted(const char*& p, const char* end)
{
    const qint64 taken = std::min<qint64>(remaining, end - p);
    body.append(p, taken);
    p += taken;
    remaining -= taken;
    return remaining == 0;
}

void HttpAnswerReader::fail(QString why)
{
    current = State::Failed;
    failure = std::move(why);
}
