#pragma once

#include "receipts/receipt.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

// The facts of a collector's round, as the manager's program knows them once it was sent: the sheet,
// when, by whom, and every deposit sent with its amount and what became of it.
struct CollectionReceipt {
    struct Line {
        // NotRecorded: an unknown one that the server, read back, does not hold.
        enum class Outcome { Recorded, Refused, Unknown, NotRecorded };
        QString holderName;
        QString holderCode;
        QString cardCode;
        double amount = 0;
        Outcome outcome = Outcome::Recorded;
        QString refusal; // the server's message for a refused deposit
        // A recorded deposit that went after an unknown sending of the same card in this round: the
        // card may have it twice.
        bool afterUnknown = false;
        // A recorded one that was unknown until the server was read back.
        bool verified = false;
    };

    QString companyName;
    // Given by the journal, as an operation's receipt's; empty for a round not numbered.
    QString number;
    Receipt::Copy copy = Receipt::Copy::Original;
    QString checkValue;
    QString sheetName;    // "Groupe : …" or "Périodicité : …"
    QDateTime recordedAt; // the end of the last sending, on this machine
    QString managerName;
    QList<Line> lines;

    std::vector<double> amountsOf(Line::Outcome outcome) const
    {
        std::vector<double> amounts;
        for (const Line& line : lines)
            if (line.outcome == outcome)
                amounts.push_back(line.amount);
        return amounts;
    }
    double totalOf(Line::Outcome outcome) const
    {
        double sum = 0;
        for (const Line& line : lines)
            if (line.outcome == outcome)
                sum += line.amount;
        return sum;
    }
    int countOf(Line::Outcome outcome) const
    {
        int count = 0;
        for (const Line& line : lines)
            count += line.outcome == outcome;
        return count;
    }
    int recordedAfterUnknown() const
    {
        int count = 0;
        for (const Line& line : lines)
            count += line.afterUnknown;
        return count;
    }
};
