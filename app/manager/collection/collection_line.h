#pragma once

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// One card of a collection sheet: whose it is, what is expected, what the manager typed and ticked,
// and what became of its deposit.
struct CollectionLine {
    // What the last sending of the line's deposit came to.
    enum class Outcome {
        None,        // never sent
        Sending,     // its request is under way
        Recorded,    // "Enregistré": the server took it
        Refused,     // "Refusé : …": the server said no; nothing was recorded
        Unknown,     // the request went out and no readable answer came: it may have been recorded
        NotSent,     // nothing reached the server, or the journal could not record it first
        Verified,    // "Enregistré (vérifié)": an unknown one that the server, read back, holds
        NotRecorded, // "Non enregistré": an unknown one that the server, read back, does not hold
    };

    // One sending of the line's deposit that came to an end, in the order they went.
    struct Send {
        double amount = 0;
        Outcome outcome = Outcome::Recorded; // recorded, refused, unknown, then verified or not recorded
        QString refusal;
        qint64 entry = 0; // its number in the journal of money writes

        // The server holds this sending's deposit.
        bool isRecorded() const { return outcome == Outcome::Recorded || outcome == Outcome::Verified; }
    };

    std::optional<qint64> cardId;
    std::optional<qint64> clientId;
    QString holderName;
    QString holderCode;
    QString cardCode;
    QString cardName;
    double expected = 0; // the card's "mise"
    QString amountText;
    bool ticked = false;
    // The manager typed in the amount or tried to tick it: a bad amount then says why.
    bool touched = false;
    Outcome outcome = Outcome::None;
    QString refusal;         // the server's message for a refused line, or why a line was not sent
    double sentAmount = 0;   // the amount of the line's last request
    bool wasUnknown = false; // ticked again after an unknown outcome: the question names it
    // Every sending that reached the server or may have, the earlier unknown ones included: the
    // receipt lists them all, for the cash count.
    std::vector<Send> sends;

    // The server holds the line's deposit: it no longer changes.
    bool isRecorded() const { return outcome == Outcome::Recorded || outcome == Outcome::Verified; }
    // How many of its sendings the server holds: more than one once an unknown sending turned out
    // recorded after the line went again.
    int recordings() const
    {
        return int(std::count_if(sends.begin(), sends.end(), [](const Send& send) { return send.isRecorded(); }));
    }
};
