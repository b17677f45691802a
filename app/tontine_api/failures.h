#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// The one failure whose text a screen may show the user: a French sentence from the server or
// from the client itself.
class TontineApiException : public std::exception {
public:
    explicit TontineApiException(QString message, int status = 0)
        : message(std::move(message)), status(status), utf8(this->message.toStdString())
    {
    }
    const char* what() const noexcept override { return utf8.c_str(); }

    const QString message;
    // The answer's HTTP status, 0 when the client itself refuses. A server error (500 and up) on a
    // write says nothing of whether the write was carried out before it.
    const int status;

private:
    std::string utf8;
};

// Every other failure is its own type; screens show their own fixed text for these. The text
// inside is for developers only and never carries a password or a cookie.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // Set when the request had gone out before this failure: the server may have acted on it, so
    // the outcome of a write is unknown. Clear when nothing reached the server.
    bool afterSending = false;

    // What the exchange came to, as far as it is known: what a manager is told of an unknown outcome.
    enum class Exchange {
        Other,
        NoAnswerInTime, // nothing moved for the deadline's length: no answer
        ConnectionCut,  // the connection broke before an answer began
        AnswerCut,      // an answer began and was cut short, or broke the protocol
        Unreadable,     // a whole answer came that could not be read (not JSON, not the expected shape)
        ServerError,    // the server answered with an error of its own (500 and up)
    };
    Exchange exchange = Exchange::Other;

    // "Aucune réponse du serveur dans le délai", "Connexion coupée avant la réponse", ... for a
    // failure after sending; empty for Other.
    static QString exchangeText(Exchange exchange);
};

inline QString Failure::exchangeText(Exchange exchange)
{
    switch (exchange) {
    case Exchange::NoAnswerInTime: return QStringLiteral("Aucune réponse du serveur dans le délai");
    case Exchange::ConnectionCut: return QStringLiteral("Connexion coupée avant la réponse");
    case Exchange::AnswerCut: return QStringLiteral("Réponse du serveur coupée");
    case Exchange::Unreadable: return QStringLiteral("Réponse du serveur illisible");
    case Exchange::ServerError: return QStringLiteral("Erreur du serveur");
    case Exchange::Other: break;
    }
    return QString();
}

// The server could not be reached, or the connection broke before an answer began (after the
// request went out when `afterSending` is set).
class ConnectionFailure : public Failure {
public:
    using Failure::Failure;
};

// The answer began but was malformed or cut short.
class HttpProtocolFailure : public Failure {
public:
    using Failure::Failure;
};

// A body that is empty, not UTF-8 or not JSON; a stored text that cannot be parsed; an address
// that cannot be parsed.
class FormatFailure : public Failure {
public:
    using Failure::Failure;
};

// Well-formed JSON of the wrong kind, or a missing key.
class TypeFailure : public Failure {
public:
    using Failure::Failure;
};

// The key/value store could not be opened, read or written.
class StoreFailure : public Failure {
public:
    using Failure::Failure;
};
