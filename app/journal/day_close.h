#pragma once

#include "journal/cash_count.h"
#include "journal/journal_entry.h"
#include "journal/money_journal.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The close of a manager's day on this workstation (arrêté de caisse), from the journal alone: the
// day's recorded writes under four headings with their counts and sums, the entries still to be
// checked apart (out of the totals), the corrections of days closed before, the cash at the start of
// the day, the cash expected, the count of notes and coins and the gap. Closed, it is numbered and
// chained in the journal's file and never changes again.
class DayClose {
public:
    enum class Heading { Deposits, Withdrawals, LoansPaidOut, Repayments };
    struct Line {
        Heading heading = Heading::Deposits;
        int count = 0;
        double sum = 0;
    };
    // An entry listed on its own: one still to be checked, or a correction.
    struct Item {
        qint64 entry = 0;
        JournalEntry::Kind kind = JournalEntry::Kind::Deposit;
        QDate day;
        double amount = 0;
        QString client;
        QString reference;
        // What it does to the cash: the amount, signed.
        double effect() const { return DayClose::signOf(kind) * amount; }
    };

    // The close of `manager`'s `day` as the journal holds it now (not closed yet), with no cash at the
    // start of the day and nothing counted.
    static DayClose of(const MoneyJournal& journal, const QString& manager, const QDate& day,
                       std::vector<Denomination> denominations = cash_denominations::francCfa());
    // A close as it was recorded; none when its facts cannot be read.
    static std::optional<DayClose> fromRecorded(const RecordedClose& recorded);

    // +1 for a write that brings cash in (a deposit, a round's line, a repayment), -1 for one that
    // pays cash out (a withdrawal, a loan on a card, a direct loan), 0 for a decision.
    static int signOf(JournalEntry::Kind kind);
    static std::optional<Heading> headingOf(JournalEntry::Kind kind);
    // "Dépôts", "Retraits", "Prêts versés", "Remboursements".
    static QString headingLabel(Heading heading);

    QString manager;
    QDate day;
    std::array<Line, 4> lines{};
    // Entries still "À vérifier" (or "En cours"): their outcome is not known, so they stay out.
    std::vector<Item> waiting;
    // Recorded entries of days closed before that no close counted (settled after their day's close,
    // or sent after it): counted here, each as a line of its own.
    std::vector<Item> corrections;
    // The entries this close counts: the day's recorded ones and the corrections.
    std::vector<qint64> covered;
    double openingCash = 0;
    CashCount count;
    // Why the counted cash differs from the expected; required when it does.
    QString reason;

    // Set once closed.
    qint64 number = 0;
    QString workstation;
    QDateTime closedAt;
    QString checkValue;
    // The receipts of the entries it counts, and the workstation's last receipt when it was closed:
    // their numbers and check values.
    std::vector<std::pair<QString, QString>> receipts;
    std::optional<std::pair<QString, QString>> lastReceipt;

    bool isClosed() const { return number > 0; }
    double waitingSum() const;
    double correctionsEffect() const;
    double cashIn() const;
    double cashOut() const;
    double expected() const;
    double gap() const { return count.total() - expected(); }
    // What stops it from being closed, as a French sentence; empty when it may be.
    QString whyNot() const;

    // Closes it: numbered after the workstation's last close, chained to it and to the receipts it
    // covers, written in one transaction. Refused (the outcome says why) when `whyNot` says something
    // or the day is closed already. Throws JournalUnavailable.
    MoneyJournal::CloseOutcome close(MoneyJournal& journal, const QString& workstationName);

    // The facts as the journal keeps them.
    QByteArray factsText() const;
};
