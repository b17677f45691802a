#pragma once

#include <QByteArray>
#include <QNetworkReply>

#include <string_view>

// What the server answers, as the HTTP client hands it over: a status, the raw "set-cookie" header
// (several cookies joined by line ends), the body bytes, or a failure of the exchange.
struct FakeAnswer {
    int status = 200;
    QByteArray setCookie;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Whether the request went out, and whether the answer's head (a status) arrived.
    bool requestSent = true;
    bool headArrived = true;

    // A 200 answer with this body.
    static FakeAnswer ok(std::string_view body);
    // Bytes in the form of an HTTP answer: "HTTP/1.1 <status> ...", header lines ("set-cookie" ones
    // are kept, in order), a blank line and the body. Any other first line names a failure of the
    // exchange by its first character: refused, closed before the head, cut short after it, a
    // resend refused, a protocol failure.
    static FakeAnswer fromHttpText(std::string_view text);
};
