#pragma once

#include "journal/journal_entry.h"
#include "journal/write_outcome.h"

#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

// The faults a money write meets between this program and the service, one row each, with what the
// program must make of it: how `JournalDesk::recordAndSend` ends, and the entry's state once the
// read-backs are done. Every row runs for every kind of money write, over the scripted peer and
// over real sockets through the link emulator.
namespace money_write_faults {

enum class Fault {
    ConnectionRefused,        // nothing listens: nothing reached the service
    StallBeforeStatusLine,    // the service acted, its answer never starts
    StallInBody,              // the head and part of the body, then silence
    ClosedAfterCommit,        // the service acted, then closed without a byte
    CutStatusLine,            // "HTTP/1.1 20", then the end
    CutBody,                  // a whole head, then the body ends before its length
    ServerErrorAfterCommit,   // the service acted, then answered 500
    Reset,                    // the connection reset as the request arrived, before the service acted
    TrickledPastSilence,      // a whole answer, each piece further apart than the silence deadline
    ProxyClosesTunnel,        // the request went out, then the tunnel closed before it reached the service
    NatDroppedKeptConnection, // the request went out on a kept connection that a NAT had forgotten
};

struct Row {
    const char* name;
    Fault fault;
    // Whether the service holds the write once the fault has struck.
    bool commits;
    WriteOutcome::Kind outcome;
    // The state after the automatic read-backs, all within a minute of the write: a write the service
    // does not hold stays "À vérifier", never "Non enregistrée" on a guess.
    JournalEntry::State finalState;
    // How long the write and its verdict may take, with a silence deadline of one second: the limit of
    // a wait, not a measure of speed.
    int budgetMs;
};

inline const std::vector<Row>& rows()
{
    using F = Fault;
    using O = WriteOutcome::Kind;
    using S = JournalEntry::State;
    static const std::vector<Row> table{
        {"connection refused", F::ConnectionRefused, false, O::NotSent, S::NotSent, 5000},
        {"stall before the status line", F::StallBeforeStatusLine, true, O::Unknown, S::Verified, 8000},
        {"stall in the body", F::StallInBody, true, O::Unknown, S::Verified, 8000},
        {"closed after commit", F::ClosedAfterCommit, true, O::Unknown, S::Verified, 5000},
        {"cut status line", F::CutStatusLine, true, O::Unknown, S::Verified, 5000},
        {"cut body", F::CutBody, true, O::Unknown, S::Verified, 5000},
        {"500 after commit", F::ServerErrorAfterCommit, true, O::Unknown, S::Verified, 5000},
        {"reset", F::Reset, false, O::Unknown, S::ToCheck, 5000},
        {"trickled past the silence deadline", F::TrickledPastSilence, true, O::Unknown, S::Verified, 8000},
        {"proxy closes its tunnel", F::ProxyClosesTunnel, false, O::Unknown, S::ToCheck, 5000},
        {"kept connection dropped by a NAT", F::NatDroppedKeptConnection, false, O::Unknown, S::ToCheck, 8000},
    };
    return table;
}

// A loopback port held by this process where nothing listens: a connection to it is refused, and no
// other test can take the port meanwhile (as it could one just closed).
class RefusingPort {
public:
    RefusingPort() : fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            number = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (fd >= 0)
            ::close(fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return number; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(number); }

private:
    int fd;
    int number = 0;
};

// Every kind of money write.
inline const std::vector<JournalEntry::Kind>& kinds()
{
    using K = JournalEntry::Kind;
    static const std::vector<K> all{K::Deposit,    K::Withdrawal, K::Loan,     K::RoundLine,
                                    K::DirectLoan, K::Repayment,  K::Approval, K::Rejection};
    return all;
}

inline QString outcomeName(WriteOutcome::Kind kind)
{
    switch (kind) {
    case WriteOutcome::Kind::Recorded: return QStringLiteral("Recorded");
    case WriteOutcome::Kind::Refused: return QStringLiteral("Refused");
    case WriteOutcome::Kind::Unknown: return QStringLiteral("Unknown");
    case WriteOutcome::Kind::NotSent: return QStringLiteral("NotSent");
    case WriteOutcome::Kind::JournalUnavailable: return QStringLiteral("JournalUnavailable");
    }
    return QString();
}

}
