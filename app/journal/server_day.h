#pragma once

#include "journal/day_close.h"
#include "tontine_api/json.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

// A manager's day as the server's operation list holds it, beside the journal's: the list carries
// each card operation's operator (the manager's name) and date, not the direct loans nor their
// repayments, so the deposits (a round's lines among them), withdrawals and loans on a card are
// compared, and what one side holds that the other does not is listed.
struct ServerDay {
    // One of the server's operations.
    struct Operation {
        qint64 id = 0;
        DayClose::Heading heading = DayClose::Heading::Deposits;
        double amount = 0;
        std::optional<qint64> cardId;
        QString cardCode;
        QString client;
        // "2027-01-03T10:02:13", as the server wrote it.
        QString date;
    };
    // The headings the list carries: deposits, withdrawals, loans paid out.
    static constexpr std::array<DayClose::Heading, 3> headings{DayClose::Heading::Deposits,
                                                               DayClose::Heading::Withdrawals,
                                                               DayClose::Heading::LoansPaidOut};
    struct Side {
        std::array<int, 3> counts{};
        std::array<double, 3> sums{};
    };

    Side journal;
    Side server;
    // On the server, unknown to the journal (recorded by another program, or on another workstation
    // under the same name).
    std::vector<Operation> unknownToJournal;
    // On the server, and what an entry still "À vérifier" could be: not a difference yet.
    std::vector<std::pair<Operation, qint64>> maybeWaiting;
    // Recorded in the journal, which the server no longer lists.
    std::vector<DayClose::Item> notOnServer;

    bool agrees() const { return unknownToJournal.empty() && notOnServer.empty(); }

    // `answer`: the server's operation list, or its answer that holds it ({"operations": [...]}); a
    // record that is not an object is left out. `operatorName`: the
    // name the server writes as the operator of the manager's operations. An operation is the
    // journal's entry when their card, heading and amount are the same; each is matched once.
    static ServerDay compare(const Json& answer, const QString& operatorName, const QDate& day,
                             const MoneyJournal& journal, const QString& manager);
};
