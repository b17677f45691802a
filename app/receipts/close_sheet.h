#pragma once

#include "receipts/receipt_document.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A day's close (arrêté de caisse) as it is handed to the office: what its page and its CSV file show,
// every figure already made.
struct CloseSheet {
    struct Row {
        QString label;
        // -1: no count on this row.
        int count = -1;
        double amount = 0;
        // A coin of the count (else a note).
        bool coin = false;
    };

    QString companyName;
    QString workstation;
    QString manager;
    QDate day;
    // The close's number in the workstation's series; 0 for a close not made yet (a draft).
    qint64 number = 0;
    QDateTime closedAt;
    QString checkValue;
    // The workstation's last receipt when it was closed, and how many receipts it covers.
    QString lastReceipt;
    int receipts = 0;

    double openingCash = 0;
    // The day's four headings, each with its count and its sum (signed as it moves the cash).
    QList<Row> movements;
    // Corrections of days closed before, each a line of its own, signed.
    QList<Row> corrections;
    double expected = 0;
    // The entries still to be checked, out of the totals, and their sum.
    QList<Row> waiting;
    double waitingSum = 0;
    // The count of notes and coins: each denomination, how many, what they make.
    QList<Row> count;
    double counted = 0;
    double gap = 0;
    QString reason;
};

namespace close_sheet {

inline const QString title = QStringLiteral("Arrêté de caisse");

// "Clôture n° 41", "Projet (journée non close)".
QString numberText(const CloseSheet& sheet);
// "Arrete_2027-01-03_n41.pdf" (or .csv), "Arrete_2027-01-03_projet.pdf".
QString fileName(const CloseSheet& sheet, const QString& extension);

// The paper it is laid out for: A4 sheets, as many as it needs, or a receipt printer's 80 mm roll,
// as long as it needs.
enum class Paper { A4, Roll80 };
ReceiptDocument document(const CloseSheet& sheet, Paper paper = Paper::A4);
// Its text, as a screen reader says it and as a test finds it.
QStringList lines(const CloseSheet& sheet);

// The CSV file as a French spreadsheet opens it: UTF-8 with a byte-order mark, semicolons, decimal
// commas; a text that a spreadsheet would take for a formula (= + - @ first) is written as text.
QByteArray csv(const CloseSheet& sheet);
// One field of such a file.
QByteArray csvText(const QString& text);
QByteArray csvNumber(double value);

}
