#pragma once

#include <QDateTime>
#include <QString>

// The facts a receipt of one recorded operation states, as the manager's program knows them. An empty
// text is a fact the page did not know: its line is left out.
struct Receipt {
    // Which print of the receipt this is: the first, or any later one.
    enum class Copy { Original, Duplicate };

    QString companyName;
    // "SV-POSTE-2027-000123", given by the journal; empty for a receipt not numbered.
    QString number;
    Copy copy = Copy::Original;
    QString operation; // "Dépôt", "Remboursement de prêt direct"...
    double amount = 0;
    QString referenceLabel; // "Carte" or "Prêt"
    QString reference;      // the card's or the loan's code
    QString clientName;
    QString clientCode;
    QDateTime recordedAt;
    // Whether `recordedAt` is the server's time (its answer's), or this workstation's.
    bool serverTime = false;
    QString managerName;
    // The status the server gave the operation or the loan ("EN_ATTENTE"…); empty when it gave none.
    QString status;
    // The check value chained to the workstation's previous receipt (the journal's).
    QString checkValue;
};
