#pragma once

#include "tontine_api/failures.h"
#include "tontine_api/json.h"

#include <QString>

#include <exception>

// How one money write ended, as the caller shows it.
struct WriteOutcome {
    enum class Kind {
        Recorded,           // the server answered that it recorded it
        Refused,            // the server refused it: `message` is its message
        Unknown,            // it went out and no readable answer came: the journal settles it
        NotSent,            // nothing reached the server
        JournalUnavailable, // the journal could not record it, so it was not sent: `message` says why
    };
    Kind kind = Kind::NotSent;
    QString message;
    // A refusal's HTTP status (401: the session is over, so is every write after it); 0 otherwise.
    int status = 0;
    // The journal's number of the attempt; 0 when the journal could not record it.
    qint64 entry = 0;
    // The server's answer where the write returns something (the loan of a direct loan).
    Json answer;
    // For an unknown outcome: what the exchange came to, as the manager is told it.
    Failure::Exchange exchange = Failure::Exchange::Other;
    // What failed, for a write not sent (or an unexpected failure): for the report of uncaught errors.
    std::exception_ptr failure;
};
