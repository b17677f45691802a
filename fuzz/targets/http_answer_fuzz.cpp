#include "tontine_api/gzip_body.h"
#include "tontine_api/http_answer_reader.h"

#include <cstdlib>

namespace {

struct Reading {
    HttpAnswerReader reader;
    qsizetype taken = 0;

    explicit Reading(bool bodiless) : reader(bodiless) {}
};

bool same(const HttpAnswerReader& a, const HttpAnswerReader& b)
{
    return a.state() == b.state() && a.headRead() == b.headRead() && a.status == b.status && a.reason == b.reason
           && a.headers == b.headers && a.body == b.body && a.connectionReusable() == b.connectionReusable();
}

}

// An answer's bytes as the network may cut them: read whole, then in pieces whose sizes the first
// byte chooses. Both readings must agree on everything, before and after the peer closes, and a
// failed reading always says why. A gzip body is then decoded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = qsizetype(size - 1);
    const bool bodiless = choice & 1;

    Reading whole(bodiless);
    whole.taken = whole.reader.feed(bytes, length);

    Reading pieces(bodiless);
    const qsizetype step = 1 + (choice >> 1) % 7;
    while (pieces.taken < length) {
        const qsizetype piece = std::min(step, length - pieces.taken);
        const qsizetype taken = pieces.reader.feed(bytes + pieces.taken, piece);
        pieces.taken += taken;
        if (taken < piece)
            break;
    }

    if (whole.taken != pieces.taken || !same(whole.reader, pieces.reader) || whole.reader.body.size() > length)
        std::abort();
    whole.reader.peerClosed();
    pieces.reader.peerClosed();
    if (!same(whole.reader, pieces.reader))
        std::abort();
    if (whole.reader.state() == HttpAnswerReader::State::Failed && whole.reader.failure.isEmpty())
        std::abort();
    // A compressed body is decoded as the program decodes it, within a small limit here.
    if (whole.reader.state() == HttpAnswerReader::State::Done
        && whole.reader.headerValue("content-encoding").compare("gzip", Qt::CaseInsensitive) == 0) {
        const GunzippedBody decoded = gunzipBody(whole.reader.body, 1 << 16);
        if (!decoded.failure.isEmpty() && !decoded.bytes.isEmpty())
            std::abort();
        if (decoded.bytes.size() > 1 << 16)
            std::abort();
    }
    return 0;
}
