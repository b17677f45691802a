#pragma once

#include "journal/journal_entry.h"
#include "journal/write_outcome.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class MoneyJournal;
class TontineApi;

// Where every money write of the manager's space goes: it records the attempt in the journal, then
// sends it, then records how it ended. Nothing leaves that the journal could not record first. An
// unknown outcome is settled by reading the server back, never by sending again: a few reads on its
// own (about 2, 6 and 18 s after, with jitter, spaced further when a read takes long), then when the
// manager asks and at each sign-in. Only one read-back runs at a time, and one read settles every
// entry that waits.
//
// One desk per server client for the whole run: `JournalDesk::of(api)`.
class JournalDesk : public QObject {
    Q_OBJECT
public:
    JournalDesk(TontineApi& api, std::unique_ptr<MoneyJournal> journal, QObject* parent = nullptr);
    ~JournalDesk() override;

    // The desk of `api`, made at its first use over the journal's file in the user's data folder.
    static JournalDesk& of(TontineApi& api);
    // Puts `desk` in place as the desk of `api` (tests); none removes the one in place.
    static void install(TontineApi& api, std::unique_ptr<JournalDesk> desk);

    MoneyJournal& journal() const { return *entries; }
    TontineApi& server() const { return api; }

    // The manager signed in, written in every entry; a sign-in also reads back what waits.
    void signIn(const QString& manager);
    QString manager() const { return signedIn; }

    // Records `facts` ("En cours"), sends the write they describe, and records how it ended. The
    // manager, the service and the time are the desk's own. The request is exactly the one
    // `TontineApi` sends for that write:
    //   Deposit, Withdrawal, Loan, RoundLine  createAdminOperation(cardId, clientId, type, amount, interest)
    //   DirectLoan    createDirectLoan(clientId, contractDate, dueDate, interestMode, interest, openingFee, amount)
    //   Repayment     repayDirectLoan(loanId, amount)
    //   Approval, Rejection   decideOperation(operationId, approve)
    // A missing id fails before anything is recorded or sent (NotSent).
    QCoro::Task<WriteOutcome> recordAndSend(JournalEntry facts);
    // "Renvoyer": only for an entry "Non enregistrée" not sent again already; a new entry linked to it.
    QCoro::Task<WriteOutcome> resend(qint64 number);
    // "Renvoyer (sans risque de doublon)": an entry "À vérifier" that carried a key goes out again
    // with the same key and the same body, which the service carries out once however often it comes.
    // Only a success settles it ("Enregistrée (vérifiée)"); any other answer leaves it to the
    // read-backs, which count from this last sending.
    QCoro::Task<WriteOutcome> resendWithKey(qint64 number);
    // Whether "Renvoyer (sans risque de doublon)" may be offered for `entry`: it waits, it carried a
    // key to this service, the manager who sent it is the one signed in (the service ties a key to
    // who sent it), it is not out again already, and the service still keeps its key.
    bool canResendWithKey(const JournalEntry& entry) const;
    // How long after its last sending a service is taken to keep a write's key.
    static constexpr qint64 keyKeptForSecs = 24 * 3600;

    // "C’est celle-ci" (`isThere`) or "Elle n’y est pas": the manager settles an entry "À vérifier".
    // Throws JournalUnavailable.
    bool decide(qint64 number, bool isThere);

    // One read-back now ("Vérifier maintenant"); while one runs, another follows it.
    QCoro::Task<> checkNow();
    bool isChecking() const { return checking; }
    // How many of the server's records could be an entry that waits, as of the last read-back; -1
    // when no read has told.
    int candidatesOf(qint64 number) const;

    // The automatic read-backs' delays in milliseconds, before jitter (tests shorten them). None turns
    // the automatic ones off, the one at sign-in included.
    void setReadBackDelays(std::vector<int> delays) { readBackDelays = std::move(delays); }
    // The delays of the desks `of` makes from now on (tests that script every request turn them off).
    static void setDefaultReadBackDelays(std::vector<int> delays);

    // "Vérification faite : …" for an entry settled by a read-back.
    static QString verdictText(JournalEntry::State state);

signals:
    void checkingChanged(bool checking);
    // An entry "À vérifier" was settled (by a read-back or by the manager).
    void settled(qint64 number, JournalEntry::State state);
    // The count of entries "À vérifier" may have changed.
    void waitingChanged(int count);

private:
    void followServer();
    QCoro::Task<> readBackOnce();
    void scheduleReadBacks();
    void nextReadBack();
    void apply(const std::map<qint64, JournalEntry::State>& verdicts, const std::map<qint64, int>& candidates);

    TontineApi& api;
    std::unique_ptr<MoneyJournal> entries;
    QString signedIn;
    bool checking = false;
    bool again = false;
    std::map<qint64, int> candidates;
    // The entries out again under their key right now (a read-back meanwhile counts a minute from
    // that sending, which the journal noted first).
    std::set<qint64> resending;
    std::vector<int> readBackDelays;
    // The automatic read-backs: the next one's index, and how long the last read took.
    std::size_t nextDelay = 0;
    bool readBacksPlanned = false;
    qint64 lastReadMs = 0;
};
