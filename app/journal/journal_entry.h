#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// One attempt at a money write, as the journal keeps it. The facts are written once, before the
// request leaves, and never change; only the state moves forward, and with it what was learnt of the
// outcome (the server's time, a refusal's message, who settled it).
struct JournalEntry {
    enum class Kind {
        Deposit,    // a card deposit ("DEPOT")
        Withdrawal, // a card withdrawal ("RETRAIT")
        Loan,       // a loan on a card ("PRET")
        RoundLine,  // one line of a collector's round: a deposit on the line's card
        DirectLoan, // opening a direct loan
        Repayment,  // a repayment on a direct loan
        Approval,   // "Valider" on an operation
        Rejection,  // "Rejeter" on an operation
    };
    // En cours → Enregistrée | Refusée | À vérifier | Non envoyée; À vérifier → Enregistrée
    // (vérifiée) | Non enregistrée. "Non envoyée": nothing reached the server.
    enum class State { Pending, Recorded, Refused, ToCheck, NotSent, Verified, NotRecorded };
    // Who settled an entry "À vérifier": a read-back of the server, the manager, or the service's
    // answer to the same write sent again under its key.
    enum class SettledBy { None, ReadBack, Manager, KeyedResend };

    // The number in this workstation's one series; 0 until the journal wrote it.
    qint64 number = 0;
    // The signed-in manager's identifier and the service the write went to.
    QString manager;
    QString service;
    // Local time the write went out.
    QDateTime sentAt;
    Kind kind = Kind::Deposit;
    std::optional<qint64> cardId;
    std::optional<qint64> clientId;
    std::optional<qint64> loanId;
    std::optional<qint64> operationId;
    QString cardCode;
    QString clientCode;
    QString loanCode;
    // The client's name as the screen showed it.
    QString clientName;
    double amount = 0;
    double interest = 0;
    // A direct loan's terms.
    double openingFee = 0;
    QString interestMode;
    QString contractDate;
    QString dueDate;
    // A decision: the decided operation's type code, as the list showed it.
    QString operationType;
    // The entry this one sends again ("Renvoyer").
    std::optional<qint64> resendOf;
    // The key the write carries to a service that deduplicates on one (a random UUID), the same each
    // time the write is sent again; empty when the service takes none.
    QString idempotencyKey;

    State state = State::Pending;
    // The server's message of a refusal.
    QString refusal;
    // The server's time (its Date header) when an answer came.
    QDateTime serverDate;
    // The recorded operation's or loan's status as the server's answer gave it ("EN_ATTENTE"…).
    QString serverStatus;
    // Set when the connection that carried the write is known to have ended.
    bool connectionClosed = false;
    SettledBy settledBy = SettledBy::None;
    QDateTime settledAt;
    // How many times the entry was sent again under its key while it waited, and when last.
    int keyResends = 0;
    QDateTime keyResentAt;

    // "Dépôt", "Retrait", "Prêt", "Collecte", "Prêt direct", "Remboursement", "Validation", "Rejet".
    static QString kindLabel(Kind kind);
    // The type code a card operation or a round line sends ("DEPOT", "RETRAIT", "PRET"); empty for
    // the other kinds.
    static QString operationCode(Kind kind);
    // The kind of a card operation's type code; a code other than "DEPOT" or "RETRAIT" is a loan.
    static Kind cardKind(const QString& typeCode);
    // "En cours", "Enregistrée", "Refusée : <message>", "À vérifier", "Non envoyée",
    // "Enregistrée (vérifiée)", "Non enregistrée".
    QString stateText() const;
    // Whether the journal may move an entry from `from` to `to`.
    static bool movesForward(State from, State to);
    // Whether the server holds this write, as far as is known.
    bool isRecorded() const { return state == State::Recorded || state == State::Verified; }
    bool isCardWrite() const;
    // When the write last went out: when it was sent, or last sent again under its key.
    QDateTime lastSentAt() const { return keyResentAt.isValid() && keyResentAt > sentAt ? keyResentAt : sentAt; }
    // The local day the write went out.
    QDate day() const { return sentAt.toLocalTime().date(); }
};
