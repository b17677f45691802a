#pragma once

#include <QDateTime>
#include <QString>

// The facts a receipt of one recorded operation states, as the manager's program knows them. An empty
// text is a fact the page did not know: its line is left out.
struct Receipt {
    QString operation; // "Dépôt", "Remboursement de prêt direct"...
    double amount = 0;
    QString referenceLabel; // "Carte" or "Prêt"
    QString reference;      // the card's or the loan's code
    QString clientName;
    QString clientCode;
    QDateTime recordedAt; // on this machine
    QString managerName;
};
