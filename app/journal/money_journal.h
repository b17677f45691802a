#pragma once

#include "journal/day_figures.h"
#include "journal/journal_entry.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;

// A receipt as the journal numbered it.
struct IssuedReceipt {
    QString subject;
    std::optional<qint64> entry;
    QString series;
    qint64 sequence = 0;
    QDateTime issuedAt;
    // The facts as they were printed the first time, in the receipts' own form.
    QByteArray facts;
    QString checkValue;
    // How many times it went out.
    int prints = 0;
    // "SV-POSTE-2027-000123".
    QString number() const { return numberOf(series, sequence); }
    static QString numberOf(const QString& series, qint64 sequence)
    {
        return series + QStringLiteral("-%1").arg(sequence, 6, 10, QLatin1Char('0'));
    }
};
// A day's close (arrêté de caisse) as the journal keeps it: numbered in the workstation's one series
// of closes, its facts fixed, its check value chained to the previous close.
struct RecordedClose {
    qint64 sequence = 0;
    QString workstation;
    QString manager;
    QDate day;
    QDateTime closedAt;
    // The close's facts as written: its figures, its count, the receipts it covers.
    QByteArray facts;
    QString checkValue;
};
class QSqlQuery;

// The journal of money writes: one SQLite file of its own, readable by the user alone, holding one
// entry per attempt in one continuous series. An entry is on disk (full sync) before its request
// leaves; its facts are never rewritten nor deleted, and its state only moves forward (the file's
// own triggers refuse anything else, whoever writes). One program at a time writes it: a second copy
// finds it locked and sends no money. Failures to write are JournalUnavailable; reads of a journal
// that cannot be used give nothing.
class MoneyJournal : public QObject {
    Q_OBJECT
public:
    // Opens (and creates) the file; entries left "En cours" by a program that ended while a write was
    // out become "À vérifier". A file that cannot be used leaves the journal unavailable, and each
    // `begin` tries again.
    explicit MoneyJournal(QString filePath, QObject* parent = nullptr);
    ~MoneyJournal() override;

    // savo_vodariz_journal.sqlite beside the offline copy, in the per-user application-data folder.
    static QString defaultFilePath();
    // Puts the default file in `folder` instead (tests run beside each other, each with its own).
    static void setDefaultFolder(const QString& folder);

    bool isAvailable() const { return opened; }
    // Why the journal cannot be written, as a French phrase; empty while it can.
    QString problem() const { return unavailable; }
    const QString filePath;

    // Writes `facts` as a new entry "En cours" and returns its number. Nothing of the state is taken
    // from `facts`. Throws JournalUnavailable.
    qint64 begin(const JournalEntry& facts);
    // Moves the entry's state forward to `to`, with what was learnt: a refusal's message, the server's
    // time, whether the connection has ended, who settled it. False when the entry is not in a state
    // that moves to `to` (it was settled meanwhile). Throws JournalUnavailable.
    bool settle(qint64 number, JournalEntry::State to, const QString& refusal = {}, const QDateTime& serverDate = {},
                bool connectionClosed = true, JournalEntry::SettledBy by = JournalEntry::SettledBy::None,
                const QString& serverStatus = {});

    // Notes, before it leaves, that the entry "À vérifier" is sent again under its key: the time of
    // its last sending moves on, and a read-back counts from it. False when the entry no longer waits
    // or has no key. Throws JournalUnavailable.
    bool noteKeyedResend(qint64 number);

    std::optional<JournalEntry> entry(qint64 number) const;
    // The entries sent on the local day `day`, in their series' order.
    std::vector<JournalEntry> entriesOn(const QDate& day) const;
    // The entries of the local day `day` as the journal's screen lists them: those "À vérifier" first,
    // then the newest first; only those in `state` when it is given; `limit` of them from `offset`.
    std::vector<JournalEntry> entriesOn(const QDate& day, std::optional<JournalEntry::State> state, int offset,
                                        int limit) const;
    // How many entries of that day (in `state`, when given) there are.
    int countOn(const QDate& day, std::optional<JournalEntry::State> state = std::nullopt) const;
    // Where the entry `number` is among those `entriesOn(day, state, …)` lists; -1 when not there.
    int positionOn(const QDate& day, std::optional<JournalEntry::State> state, qint64 number) const;
    // The day's figures, counted by the file itself.
    DayFigures figuresOn(const QDate& day) const;
    // The entries sent on the local days from `first` on, in order.
    std::vector<JournalEntry> entriesFrom(const QDate& first) const;
    // Every entry "À vérifier", whatever its day, in order.
    std::vector<JournalEntry> waiting() const;
    int waitingCount() const;

    // The receipts. Each subject (an entry's operation, a collector's round) gets one number, once, in
    // the series `series` ("SV-<poste>-<year>"): the next after the series' highest, in the same full-
    // synced transaction as its facts and its check value, so a number is never given twice nor
    // skipped, whatever ends the program between numbering and printing. A later call for the same
    // subject gives the receipt as it was made. Throws JournalUnavailable.
    IssuedReceipt issueReceipt(const QString& subject, std::optional<qint64> entry, const QString& series,
                               const QByteArray& facts);
    std::optional<IssuedReceipt> receipt(const QString& subject) const;
    // Every receipt, in the order they were numbered.
    std::vector<IssuedReceipt> receipts() const;
    // Notes that the receipt of `subject` goes out (to a file or a printer) and returns how many times it
    // had gone out before: 0 for the original, more for a duplicate. Noted before it goes out: a
    // program ended meanwhile makes the next one a duplicate, never a second original. Throws
    // JournalUnavailable.
    int notePrint(const QString& subject);
    // The receipts the file no longer vouches for, as French sentences naming each by its number: one
    // whose facts or check value were changed, one missing from its series. Empty when all hold.
    QStringList receiptProblems() const;
    // A check value: the first 16 hexadecimal digits of SHA-256 over the previous receipt's check
    // value, the number and the facts, each on its line.
    static QString checkValueOf(const QString& previous, const QString& number, const QByteArray& facts);

    // The closes. `recordClose` gives the close of `manager`'s `day` the next number of the series, in one
    // full-synced transaction with its facts and its check value (over the previous close's check
    // value, the number and the facts). A day is closed once: a second close of the same manager's day
    // is refused, and `refusal` says why in French. Throws JournalUnavailable.
    struct CloseOutcome {
        std::optional<RecordedClose> close;
        QString refusal;
    };
    CloseOutcome recordClose(const QString& workstation, const QString& manager, const QDate& day,
                             const QByteArray& facts);
    std::optional<RecordedClose> closeOf(const QString& manager, const QDate& day) const;
    // Every close, in the order they were numbered.
    std::vector<RecordedClose> closes() const;
    // The closes the file no longer vouches for, and the receipts a close covers that no longer hold
    // (changed, or removed, the last ones included), as French sentences naming each by its number.
    QStringList closeProblems() const;
    // What `receiptProblems` and `closeProblems` say, each sentence once.
    QStringList chainProblems() const;
    static QString closeCheckValueOf(const QString& previous, qint64 sequence, const QByteArray& facts);

    // A setting of this workstation kept in the file; empty when never set.
    QString setting(const QString& key) const;
    // Throws JournalUnavailable.
    void setSetting(const QString& key, const QString& value);

signals:
    // An entry was added or its state moved, or a receipt was numbered or went out.
    void changed();

private:
    void open();
    void close();
    void addMissingColumns(QSqlQuery& query);
    std::vector<IssuedReceipt> selectReceipts(const QString& where, const QVariantList& values) const;
    std::vector<JournalEntry> select(const QString& where, const QVariantList& values,
                                     const QString& order = QStringLiteral("number")) const;

    QString connectionName;
    std::unique_ptr<QLockFile> lock;
    bool opened = false;
    QString unavailable;
};
