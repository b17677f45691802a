#include "money_journal.h"

#include "code_table.h"
#include "journal/journal_unavailable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>

namespace {

using Kind = JournalEntry::Kind;
using State = JournalEntry::State;
using SettledBy = JournalEntry::SettledBy;

// The codes the file holds: never the French texts, which may be reworded.
constexpr std::array<std::pair<Kind, const char*>, 8> kindCodes{{{Kind::Deposit, "DEPOT"},
                                                                 {Kind::Withdrawal, "RETRAIT"},
                                                                 {Kind::Loan, "PRET"},
                                                                 {Kind::RoundLine, "COLLECTE"},
                                                                 {Kind::DirectLoan, "PRET_DIRECT"},
                                                                 {Kind::Repayment, "REMBOURSEMENT"},
                                                                 {Kind::Approval, "VALIDATION"},
                                                                 {Kind::Rejection, "REJET"}}};
constexpr std::array<std::pair<State, const char*>, 7> stateCodes{{{State::Pending, "EN_COURS"},
                                                                   {State::Recorded, "ENREGISTREE"},
                                                                   {State::Refused, "REFUSEE"},
                                                                   {State::ToCheck, "A_VERIFIER"},
                                                                   {State::NotSent, "NON_ENVOYEE"},
                                                                   {State::Verified, "VERIFIEE"},
                                                                   {State::NotRecorded, "NON_ENREGISTREE"}}};

using code_table::codeOf;
using code_table::valueOf;

// Times are kept in UTC to the millisecond, as ISO 8601 texts, which sort as the times do.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// Read back in UTC ("2027-01-03T08:02:13.123Z", the form timeText writes), digit by digit: a day of
// 10,000 entries holds 30,000 of them, and the general reader takes several microseconds each.
QDateTime timeOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    if (text.size() != 24 || text[10] != u'T' || text[23] != u'Z')
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    const auto number = [&text](int from, int length) {
        int result = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t digit = text[i].unicode();
            if (digit < u'0' || digit > u'9')
                return -1;
            result = result * 10 + (digit - u'0');
        }
        return result;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!day.isValid() || !time.isValid())
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    return QDateTime(day, time, QTimeZone::utc());
}

QVariant optionalId(const std::optional<qint64>& id)
{
    return id ? QVariant(*id) : QVariant(QMetaType::fromType<qlonglong>());
}

std::optional<qint64> idOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

// The start of a local day, as the file's time text.
QString dayStart(const QDate& day)
{
    return timeText(day.startOfDay());
}

// What the manager is told when the file cannot be written.
QString reasonOf(const QSqlError& error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    switch (code) {
    case 13: return QStringLiteral("le disque est plein.");
    case 5:
    case 6: return QStringLiteral("le fichier est verrouillé.");
    case 8: return QStringLiteral("le fichier est en lecture seule.");
    default: return QStringLiteral("le fichier ne peut pas être écrit.");
    }
}

[[noreturn]] void fail(const QSqlError& error)
{
    throw JournalUnavailable(reasonOf(error));
}

const char* const schema[] = {
    // AUTOINCREMENT: a number is never given twice, and one whose entry was not written (its
    // transaction undone) is given again, so the series has no gap.
    "CREATE TABLE IF NOT EXISTS entries ("
    " number INTEGER PRIMARY KEY AUTOINCREMENT, manager TEXT NOT NULL, service TEXT NOT NULL,"
    " sent_at TEXT NOT NULL, kind TEXT NOT NULL, card_id INTEGER, client_id INTEGER, loan_id INTEGER,"
    " operation_id INTEGER, card_code TEXT, client_code TEXT, loan_code TEXT, client_name TEXT,"
    " amount REAL NOT NULL, interest REAL NOT NULL, opening_fee REAL NOT NULL, interest_mode TEXT,"
    " contract_date TEXT, due_date TEXT, operation_type TEXT, resend_of INTEGER REFERENCES entries(number),"
    " state TEXT NOT NULL, refusal TEXT, server_date TEXT, connection_closed INTEGER NOT NULL DEFAULT 0,"
    " settled_by TEXT, settled_at TEXT, idempotency_key TEXT, key_resends INTEGER NOT NULL DEFAULT 0,"
    " key_resent_at TEXT, server_status TEXT)",
    // A day's bounds and counts, and its figures, are read from these alone.
    "CREATE INDEX IF NOT EXISTS entries_by_time ON entries(sent_at, state, number)",
    // A day's figures: each kind and state's entries of the day, counted and summed on this index alone.
    "DROP INDEX IF EXISTS entries_by_day_figures",
    "CREATE INDEX IF NOT EXISTS entries_by_kind_state_time ON entries(kind, state, sent_at, amount)",
    "CREATE INDEX IF NOT EXISTS entries_by_state ON entries(state)",
    "CREATE TRIGGER IF NOT EXISTS entries_are_kept BEFORE DELETE ON entries"
    " BEGIN SELECT RAISE(ABORT, 'journal entries are kept'); END",
    "CREATE TRIGGER IF NOT EXISTS facts_are_fixed BEFORE UPDATE OF number, manager, service, sent_at, kind,"
    " card_id, client_id, loan_id, operation_id, card_code, client_code, loan_code, client_name, amount, interest,"
    " opening_fee, interest_mode, contract_date, due_date, operation_type, resend_of ON entries"
    " BEGIN SELECT RAISE(ABORT, 'journal facts are fixed'); END",
    "CREATE TRIGGER IF NOT EXISTS key_is_fixed BEFORE UPDATE OF idempotency_key ON entries"
    " WHEN NEW.idempotency_key IS NOT OLD.idempotency_key"
    " BEGIN SELECT RAISE(ABORT, 'journal facts are fixed'); END",
    "CREATE TRIGGER IF NOT EXISTS key_resends_only_grow BEFORE UPDATE OF key_resends ON entries"
    " WHEN NEW.key_resends < OLD.key_resends"
    " BEGIN SELECT RAISE(ABORT, 'journal states only move forward'); END",
    "CREATE TRIGGER IF NOT EXISTS state_moves_forward BEFORE UPDATE OF state ON entries WHEN NOT ("
    " (OLD.state = 'EN_COURS' AND NEW.state IN ('ENREGISTREE', 'REFUSEE', 'A_VERIFIER', 'NON_ENVOYEE'))"
    " OR (OLD.state = 'A_VERIFIER' AND NEW.state IN ('VERIFIEE', 'NON_ENREGISTREE')))"
    " BEGIN SELECT RAISE(ABORT, 'journal states only move forward'); END",
    "CREATE TRIGGER IF NOT EXISTS outcome_is_learnt_once BEFORE UPDATE OF refusal, server_date ON entries"
    " WHEN (OLD.refusal IS NOT NULL AND NEW.refusal IS NOT OLD.refusal)"
    " OR (OLD.server_date IS NOT NULL AND NEW.server_date IS NOT OLD.server_date)"
    " BEGIN SELECT RAISE(ABORT, 'a learnt outcome is kept'); END",
    "CREATE TRIGGER IF NOT EXISTS status_is_learnt_once BEFORE UPDATE OF server_status ON entries"
    " WHEN OLD.server_status IS NOT NULL AND NEW.server_status IS NOT OLD.server_status"
    " BEGIN SELECT RAISE(ABORT, 'a learnt outcome is kept'); END",
    // The receipts made of the entries: one number per subject in each series (workstation and
    // year), given once, in the workstation's one chain (`chain`); their facts as printed, fixed.
    "CREATE TABLE IF NOT EXISTS receipts ("
    " chain INTEGER PRIMARY KEY AUTOINCREMENT, subject TEXT NOT NULL UNIQUE, entry INTEGER REFERENCES entries(number),"
    " series TEXT NOT NULL, sequence INTEGER NOT NULL, issued_at TEXT NOT NULL, facts TEXT NOT NULL,"
    " check_value TEXT NOT NULL, prints INTEGER NOT NULL DEFAULT 0, UNIQUE (series, sequence))",
    "CREATE TRIGGER IF NOT EXISTS receipts_are_kept BEFORE DELETE ON receipts"
    " BEGIN SELECT RAISE(ABORT, 'receipts are kept'); END",
    "CREATE TRIGGER IF NOT EXISTS receipt_facts_are_fixed BEFORE UPDATE OF chain, subject, entry, series, sequence,"
    " issued_at, facts, check_value ON receipts BEGIN SELECT RAISE(ABORT, 'receipt facts are fixed'); END",
    "CREATE TRIGGER IF NOT EXISTS prints_only_grow BEFORE UPDATE OF prints ON receipts WHEN NEW.prints < OLD.prints"
    " BEGIN SELECT RAISE(ABORT, 'receipt prints only grow'); END",
    // The days' closes: one per manager and day, numbered once in the workstation's one series, their
    // facts fixed, chained by their check values. Nothing of a close is ever changed or removed.
    "CREATE TABLE IF NOT EXISTS closes ("
    " chain INTEGER PRIMARY KEY AUTOINCREMENT, sequence INTEGER NOT NULL UNIQUE, workstation TEXT NOT NULL,"
    " manager TEXT NOT NULL, day TEXT NOT NULL, closed_at TEXT NOT NULL, facts TEXT NOT NULL,"
    " check_value TEXT NOT NULL, UNIQUE (manager, day))",
    "CREATE TRIGGER IF NOT EXISTS closes_are_kept BEFORE DELETE ON closes"
    " BEGIN SELECT RAISE(ABORT, 'closes are kept'); END",
    "CREATE TRIGGER IF NOT EXISTS closes_are_fixed BEFORE UPDATE ON closes"
    " BEGIN SELECT RAISE(ABORT, 'closes are fixed'); END",
    // The workstation's own settings: its short name, once chosen, and the receipts' layout.
    "CREATE TABLE IF NOT EXISTS workstation (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
};

const QString columns = QStringLiteral(
    "number, manager, service, sent_at, kind, card_id, client_id, loan_id, operation_id, card_code, client_code,"
    " loan_code, client_name, amount, interest, opening_fee, interest_mode, contract_date, due_date,"
    " operation_type, resend_of, state, refusal, server_date, connection_closed, settled_by, settled_at,"
    " idempotency_key, key_resends, key_resent_at, server_status");

// The columns later versions added, for a file an earlier one made.
const char* const addedColumns[][2] = {
    {"idempotency_key", "TEXT"},
    {"key_resends", "INTEGER NOT NULL DEFAULT 0"},
    {"key_resent_at", "TEXT"},
    {"server_status", "TEXT"},
};

constexpr std::array<std::pair<SettledBy, const char*>, 3> settledByCodes{
    {{SettledBy::ReadBack, "RELECTURE"}, {SettledBy::Manager, "RESPONSABLE"}, {SettledBy::KeyedResend, "RENVOI_CLE"}}};

}

MoneyJournal::MoneyJournal(QString filePath, QObject* parent)
    : QObject(parent), filePath(std::move(filePath)),
      connectionName(QStringLiteral("journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    open();
}

MoneyJournal::~MoneyJournal()
{
    close();
}

namespace {

QString& defaultFolder()
{
    static QString folder;
    return folder;
}

}

void MoneyJournal::setDefaultFolder(const QString& folder)
{
    defaultFolder() = folder;
}

QString MoneyJournal::defaultFilePath()
{
    const QString folder = defaultFolder().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                               : defaultFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/savo_vodariz_journal.sqlite");
}

void MoneyJournal::open()
{
    if (opened)
        return;
    unavailable.clear();
    try {
        if (filePath.isEmpty())
            throw JournalUnavailable(QStringLiteral("aucun dossier de données pour cet utilisateur."));
        const QFileInfo file(filePath);
        if (!QDir().mkpath(file.absolutePath()))
            throw JournalUnavailable(QStringLiteral("son dossier ne peut pas être créé."));
        // The entries name clients and their money: the folder and the file are the user's alone.
        QFile::setPermissions(file.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // One program writes the journal at a time, so that its series is one and an entry "En cours"
        // is known to be this program's own; a lock left by a program that ended is taken over.
        lock = std::make_unique<QLockFile>(filePath + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        bool locked = lock->tryLock(0);
        // The lock's own check of its holder goes by process number, which the system gives again
        // (Windows after a restart; under Wine a fresh session gives the same numbers in the same
        // order): a lock left by a program that ended could pass for a live one's. Removing it
        // succeeds only when no program holds it open any more (Windows refuses to delete a file
        // another process has open; elsewhere the holder's file lock must be gone).
        if (!locked && lock->error() == QLockFile::LockFailedError && lock->removeStaleLockFile())
            locked = lock->tryLock(0);
        if (!locked) {
            const bool held = lock->error() == QLockFile::LockFailedError;
            lock.reset();
            throw JournalUnavailable(held ? QStringLiteral("il est ouvert par une autre fenêtre du programme.")
                                          : QStringLiteral("son fichier de verrou ne peut pas être créé."));
        }
        QFile::setPermissions(filePath + QStringLiteral(".lock"), QFile::ReadOwner | QFile::WriteOwner);
        if (!file.exists()) {
            QFile create(filePath);
            if (!create.open(QIODevice::WriteOnly))
                throw JournalUnavailable(QStringLiteral("le fichier ne peut pas être créé."));
        }
        QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(filePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open())
            fail(db.lastError());
        QSqlQuery query(db);
        // A rollback journal with full syncs: an entry is on disk when its insert returns, and one cut
        // off by a crash is undone whole. The rollback file takes the file's own permissions.
        for (const char* statement : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"})
            if (!query.exec(QString::fromLatin1(statement)))
                fail(query.lastError());
        // The table first (a file an earlier version made lacks the later columns), then the rest.
        if (!query.exec(QString::fromLatin1(schema[0])))
            fail(query.lastError());
        addMissingColumns(query);
        for (const char* statement : schema)
            if (!query.exec(QString::fromLatin1(statement)))
                fail(query.lastError());
        // A write that was out when the program ended has an unknown outcome; its connection ended with
        // the program.
        if (!query.exec(QStringLiteral(
                "UPDATE entries SET state = 'A_VERIFIER', connection_closed = 1 WHERE state = 'EN_COURS'")))
            fail(query.lastError());
        opened = true;
    } catch (const JournalUnavailable& failure) {
        unavailable = failure.reason;
        close();
    }
}

void MoneyJournal::close()
{
    opened = false;
    if (QSqlDatabase::contains(connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }
    lock.reset();
}

void MoneyJournal::addMissingColumns(QSqlQuery& query)
{
    QStringList present;
    if (!query.exec(QStringLiteral("PRAGMA table_info(entries)")))
        fail(query.lastError());
    while (query.next())
        present << query.value(1).toString();
    for (const auto& [name, type] : addedColumns)
        if (!present.contains(QLatin1String(name))
            && !query.exec(
                QStringLiteral("ALTER TABLE entries ADD COLUMN %1 %2").arg(QLatin1String(name), QLatin1String(type))))
            fail(query.lastError());
}

qint64 MoneyJournal::begin(const JournalEntry& facts)
{
    open();
    if (!opened)
        throw JournalUnavailable(unavailable);
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!query.prepare(QStringLiteral(
            "INSERT INTO entries (manager, service, sent_at, kind, card_id, client_id,"
            " loan_id, operation_id, card_code, client_code, loan_code, client_name, amount,"
            " interest, opening_fee, interest_mode, contract_date, due_date, operation_type,"
            " resend_of, idempotency_key, state) VALUES (COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?, ?, ?, ?, ?, ?, ?,"
            " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'EN_COURS')")))
        fail(query.lastError());
    const QDateTime sentAt = facts.sentAt.isValid() ? facts.sentAt : QDateTime::currentDateTime();
    for (const QVariant& value :
         {QVariant(facts.manager),
          QVariant(facts.service),
          QVariant(timeText(sentAt)),
          QVariant(codeOf(kindCodes, facts.kind)),
          optionalId(facts.cardId),
          optionalId(facts.clientId),
          optionalId(facts.loanId),
          optionalId(facts.operationId),
          QVariant(facts.cardCode),
          QVariant(facts.clientCode),
          QVariant(facts.loanCode),
          QVariant(facts.clientName),
          QVariant(facts.amount),
          QVariant(facts.interest),
          QVariant(facts.openingFee),
          QVariant(facts.interestMode),
          QVariant(facts.contractDate),
          QVariant(facts.dueDate),
          QVariant(facts.operationType),
          optionalId(facts.resendOf),
          facts.idempotencyKey.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(facts.idempotencyKey)})
        query.addBindValue(value);
    if (!query.exec())
        fail(query.lastError());
    const qint64 number = query.lastInsertId().toLongLong();
    emit changed();
    return number;
}

bool MoneyJournal::settle(qint64 number, JournalEntry::State to, const QString& refusal, const QDateTime& serverDate,
                          bool connectionClosed, JournalEntry::SettledBy by, const QString& serverStatus)
{
    open();
    if (!opened)
        throw JournalUnavailable(unavailable);
    QStringList from;
    for (const auto& [state, code] : stateCodes)
        if (JournalEntry::movesForward(state, to))
            from.append(u'\'' + QLatin1String(code) + u'\'');
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!query.prepare(
            QStringLiteral(
                "UPDATE entries SET state = ?, refusal = COALESCE(refusal, ?),"
                " server_date = COALESCE(server_date, ?), server_status = COALESCE(server_status, ?), connection_closed = ?,"
                " settled_by = ?, settled_at = ? WHERE number = ? AND state IN (")
            + from.join(u',') + u')'))
        fail(query.lastError());
    query.addBindValue(codeOf(stateCodes, to));
    query.addBindValue(refusal.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(refusal));
    query.addBindValue(serverDate.isValid() ? QVariant(timeText(serverDate)) : QVariant(QMetaType::fromType<QString>()));
    query.addBindValue(serverStatus.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(serverStatus));
    query.addBindValue(connectionClosed ? 1 : 0);
    query.addBindValue(by == SettledBy::None ? QVariant(QMetaType::fromType<QString>())
                                             : QVariant(codeOf(settledByCodes, by)));
    query.addBindValue(timeText(QDateTime::currentDateTime()));
    query.addBindValue(number);
    if (!query.exec())
        fail(query.lastError());
    const bool moved = query.numRowsAffected() == 1;
    if (moved)
        emit changed();
    return moved;
}

bool MoneyJournal::noteKeyedResend(qint64 number)
{
    open();
    if (!opened)
        throw JournalUnavailable(unavailable);
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!query.prepare(QStringLiteral("UPDATE entries SET key_resends = key_resends + 1, key_resent_at = ?"
                                      " WHERE number = ? AND state = 'A_VERIFIER' AND idempotency_key <> ''")))
        fail(query.lastError());
    query.addBindValue(timeText(QDateTime::currentDateTime()));
    query.addBindValue(number);
    if (!query.exec())
        fail(query.lastError());
    const bool noted = query.numRowsAffected() == 1;
    if (noted)
        emit changed();
    return noted;
}

std::vector<JournalEntry> MoneyJournal::select(const QString& where, const QVariantList& values, const QString& order) const
{
    std::vector<JournalEntry> found;
    if (!opened)
        return found;
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM entries WHERE ") + where
                       + QStringLiteral(" ORDER BY ") + order))
        return found;
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return found;
    while (query.next()) {
        JournalEntry entry;
        int column = 0;
        const auto next = [&query, &column] { return query.value(column++); };
        entry.number = next().toLongLong();
        entry.manager = next().toString();
        entry.service = next().toString();
        entry.sentAt = timeOf(next());
        entry.kind = valueOf(kindCodes, next().toString()).value_or(Kind::Deposit);
        entry.cardId = idOf(next());
        entry.clientId = idOf(next());
        entry.loanId = idOf(next());
        entry.operationId = idOf(next());
        entry.cardCode = next().toString();
        entry.clientCode = next().toString();
        entry.loanCode = next().toString();
        entry.clientName = next().toString();
        entry.amount = next().toDouble();
        entry.interest = next().toDouble();
        entry.openingFee = next().toDouble();
        entry.interestMode = next().toString();
        entry.contractDate = next().toString();
        entry.dueDate = next().toString();
        entry.operationType = next().toString();
        entry.resendOf = idOf(next());
        // An unknown code (a later version's) is shown as still to be checked, never as recorded.
        entry.state = valueOf(stateCodes, next().toString()).value_or(State::ToCheck);
        entry.refusal = next().toString();
        entry.serverDate = timeOf(next());
        entry.connectionClosed = next().toInt() != 0;
        entry.settledBy = valueOf(settledByCodes, next().toString()).value_or(SettledBy::None);
        entry.settledAt = timeOf(next());
        entry.idempotencyKey = next().toString();
        entry.keyResends = next().toInt();
        entry.keyResentAt = timeOf(next());
        entry.serverStatus = next().toString();
        found.push_back(std::move(entry));
    }
    return found;
}

std::optional<JournalEntry> MoneyJournal::entry(qint64 number) const
{
    std::vector<JournalEntry> found = select(QStringLiteral("number = ?"), {number});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<JournalEntry> MoneyJournal::entriesOn(const QDate& day) const
{
    return select(QStringLiteral("sent_at >= ? AND sent_at < ?"), {dayStart(day), dayStart(day.addDays(1))});
}

std::vector<JournalEntry> MoneyJournal::entriesOn(const QDate& day, std::optional<JournalEntry::State> state,
                                                  int offset, int limit) const
{
    std::vector<JournalEntry> found;
    if (!opened || limit <= 0)
        return found;
    // The day's entries lie between its lowest and highest numbers: they are walked there, newest
    // first, in the numbers' own order, and only those of the block are read whole (sorting a day of
    // 10,000 entries by state and number took 16 ms read whole, 3 ms from an index).
    QSqlQuery bounds(QSqlDatabase::database(connectionName, false));
    bounds.setForwardOnly(true);
    if (!bounds.prepare(QStringLiteral("SELECT MIN(number), MAX(number) FROM entries WHERE sent_at >= ? AND sent_at < ?")))
        return found;
    bounds.addBindValue(dayStart(day));
    bounds.addBindValue(dayStart(day.addDays(1)));
    if (!bounds.exec() || !bounds.next() || bounds.value(0).isNull())
        return found;
    const qint64 lowest = bounds.value(0).toLongLong();
    const qint64 highest = bounds.value(1).toLongLong();
    // The unary plus keeps the time and state off the indexes, so that the walk goes by number; the
    // entries "À vérifier", few whatever the day's size, are walked on the state's index instead
    // (in the numbers' order there too).
    const auto part = [&](bool waiting, std::optional<JournalEntry::State> only, int from, int count) {
        QString where = QStringLiteral("+sent_at >= ? AND +sent_at < ? AND ");
        QVariantList values{dayStart(day), dayStart(day.addDays(1))};
        if (waiting) {
            where += QStringLiteral("state = 'A_VERIFIER' AND +number BETWEEN ? AND ?");
        } else if (only) {
            where += QStringLiteral("+state = ? AND number BETWEEN ? AND ?");
            values << codeOf(stateCodes, *only);
        } else {
            where += QStringLiteral("+state <> 'A_VERIFIER' AND number BETWEEN ? AND ?");
        }
        values << lowest << highest;
        values << count << from;
        std::vector<JournalEntry> rows = select(where, values, QStringLiteral("number DESC LIMIT ? OFFSET ?"));
        std::move(rows.begin(), rows.end(), std::back_inserter(found));
    };
    if (state) {
        part(*state == State::ToCheck, state, offset, limit);
        return found;
    }
    // Those "À vérifier" first, then the others.
    const int waiting = countOn(day, State::ToCheck);
    if (offset < waiting)
        part(true, std::nullopt, offset, std::min(limit, waiting - offset));
    const int rest = limit - int(found.size());
    if (rest > 0)
        part(false, std::nullopt, std::max(offset - waiting, 0), rest);
    return found;
}

int MoneyJournal::countOn(const QDate& day, std::optional<JournalEntry::State> state) const
{
    if (!opened)
        return 0;
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    // Those "À vérifier" are few, whatever the day's size: counted on the state's index.
    const bool waiting = state == State::ToCheck;
    if (!query.prepare((waiting ? QStringLiteral("SELECT COUNT(*) FROM entries WHERE +sent_at >= ? AND +sent_at < ?")
                                : QStringLiteral("SELECT COUNT(*) FROM entries WHERE sent_at >= ? AND sent_at < ?"))
                       + (state ? QStringLiteral(" AND state = ?") : QString())))
        return 0;
    query.addBindValue(dayStart(day));
    query.addBindValue(dayStart(day.addDays(1)));
    if (state)
        query.addBindValue(codeOf(stateCodes, *state));
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

int MoneyJournal::positionOn(const QDate& day, std::optional<JournalEntry::State> state, qint64 number) const
{
    const std::optional<JournalEntry> found = entry(number);
    if (!found || found->day() != day || (state && found->state != *state))
        return -1;
    // Those listed before it: waiting when it does not, or as it does and newer.
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("SELECT COUNT(*) FROM entries WHERE sent_at >= ? AND sent_at < ?")
            + (state ? QStringLiteral(" AND state = ?") : QString())
            + QStringLiteral(" AND ((state = 'A_VERIFIER') > ? OR ((state = 'A_VERIFIER') = ? AND number > ?))")))
        return -1;
    const int waits = found->state == State::ToCheck ? 1 : 0;
    query.addBindValue(dayStart(day));
    query.addBindValue(dayStart(day.addDays(1)));
    if (state)
        query.addBindValue(codeOf(stateCodes, *state));
    query.addBindValue(waits);
    query.addBindValue(waits);
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

DayFigures MoneyJournal::figuresOn(const QDate& day) const
{
    DayFigures figures;
    if (!opened)
        return figures;
    // Each kind and state's count and sum, read from its own stretch of the index: grouping a day of
    // 10,000 entries sorted them: 4.6 ms of the journal screen’s first paint, where this takes 2.4.
    QStringList pairs;
    for (const auto& [kind, kindCode] : kindCodes)
        for (const auto& [state, stateCode] : stateCodes)
            pairs << QStringLiteral("('%1', '%2')").arg(QLatin1String(kindCode), QLatin1String(stateCode));
    const QString ofPair = QStringLiteral(
        " FROM entries e WHERE e.kind = p.kind AND e.state = p.state AND e.sent_at >= ? AND e.sent_at < ?)");
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("WITH pairs(kind, state) AS (VALUES ") + pairs.join(u',')
                       + QStringLiteral(") SELECT p.kind, p.state, (SELECT COUNT(*)") + ofPair
                       + QStringLiteral(", (SELECT TOTAL(amount)") + ofPair + QStringLiteral(" FROM pairs p")))
        return figures;
    for (int bounds = 0; bounds < 2; ++bounds) {
        query.addBindValue(dayStart(day));
        query.addBindValue(dayStart(day.addDays(1)));
    }
    if (!query.exec())
        return figures;
    while (query.next()) {
        const int count = query.value(2).toInt();
        const std::optional<Kind> kind = valueOf(kindCodes, query.value(0).toString());
        if (kind && count > 0)
            figures.add(*kind, valueOf(stateCodes, query.value(1).toString()).value_or(State::ToCheck), count,
                        query.value(3).toDouble());
    }
    return figures;
}

std::vector<JournalEntry> MoneyJournal::entriesFrom(const QDate& first) const
{
    return select(QStringLiteral("sent_at >= ?"), {dayStart(first)});
}

std::vector<JournalEntry> MoneyJournal::waiting() const
{
    return select(QStringLiteral("state = 'A_VERIFIER'"), {});
}

int MoneyJournal::waitingCount() const
{
    if (!opened)
        return 0;
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM entries WHERE state = 'A_VERIFIER'")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

QString MoneyJournal::checkValueOf(const QString& previous, const QString& number, const QByteArray& facts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous.toUtf8() + '\n' + number.toUtf8() + '\n');
    hash.addData(facts);
    return QString::fromLatin1(hash.result().toHex().left(16).toUpper());
}

std::vector<IssuedReceipt> MoneyJournal::selectReceipts(const QString& where, const QVariantList& values) const
{
    std::vector<IssuedReceipt> found;
    if (!opened)
        return found;
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT subject, entry, series, sequence, issued_at, facts, check_value, prints"
                                      " FROM receipts WHERE ")
                       + where + QStringLiteral(" ORDER BY chain")))
        return found;
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return found;
    while (query.next()) {
        IssuedReceipt receipt;
        receipt.subject = query.value(0).toString();
        receipt.entry = idOf(query.value(1));
        receipt.series = query.value(2).toString();
        receipt.sequence = query.value(3).toLongLong();
        receipt.issuedAt = timeOf(query.value(4));
        receipt.facts = query.value(5).toString().toUtf8();
        receipt.checkValue = query.value(6).toString();
        receipt.prints = query.value(7).toInt();
        found.push_back(std::move(receipt));
    }
    return found;
}

std::optional<IssuedReceipt> MoneyJournal::receipt(const QString& subject) const
{
    std::vector<IssuedReceipt> found = selectReceipts(QStringLiteral("subject = ?"), {subject});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<IssuedReceipt> MoneyJournal::receipts() const
{
    return selectReceipts(QStringLiteral("1"), {});
}

IssuedReceipt MoneyJournal::issueReceipt(const QString& subject, std::optional<qint64> entry, const QString& series,
                                         const QByteArray& facts)
{
    open();
    if (!opened)
        throw JournalUnavailable(unavailable);
    if (std::optional<IssuedReceipt> made = receipt(subject))
        return std::move(*made);
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(db);
    // One transaction: the number, the facts and the check value are on disk together or not at all.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(query.lastError());
    try {
        if (!query.prepare(QStringLiteral("SELECT COALESCE(MAX(sequence), 0) + 1 FROM receipts WHERE series = ?")))
            fail(query.lastError());
        query.addBindValue(series);
        if (!query.exec() || !query.next())
            fail(query.lastError());
        IssuedReceipt made;
        made.subject = subject;
        made.entry = entry;
        made.series = series;
        made.sequence = query.value(0).toLongLong();
        made.issuedAt = QDateTime::currentDateTime();
        made.facts = facts;
        if (!query.exec(QStringLiteral("SELECT check_value FROM receipts ORDER BY chain DESC LIMIT 1")))
            fail(query.lastError());
        const QString previous = query.next() ? query.value(0).toString() : QString();
        made.checkValue = checkValueOf(previous, made.number(), facts);
        if (!query.prepare(QStringLiteral("INSERT INTO receipts (subject, entry, series, sequence, issued_at, facts,"
                                          " check_value) VALUES (?, ?, ?, ?, ?, ?, ?)")))
            fail(query.lastError());
        for (const QVariant& value :
             {QVariant(subject), optionalId(entry), QVariant(series), QVariant(made.sequence),
              QVariant(timeText(made.issuedAt)), QVariant(QString::fromUtf8(facts)), QVariant(made.checkValue)})
            query.addBindValue(value);
        if (!query.exec())
            fail(query.lastError());
        if (!query.exec(QStringLiteral("COMMIT")))
            fail(query.lastError());
        emit changed();
        return made;
    } catch (const JournalUnavailable&) {
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

int MoneyJournal::notePrint(const QString& subject)
{
    open();
    if (!opened)
        throw JournalUnavailable(unavailable);
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!query.prepare(QStringLiteral("UPDATE receipts SET prints = prints + 1 WHERE subject = ? RETURNING prints")))
        fail(query.lastError());
    query.addBindValue(subject);
    if (!query.exec())
        fail(query.lastError());
    if (!query.next())
        throw JournalUnavailable(QStringLiteral("le reçu n’y est pas."));
    const int prints = query.value(0).toInt() - 1;
    query.finish();
    emit changed();
    return prints;
}

QStringList MoneyJournal::receiptProblems() const
{
    QStringList problems;
    QString previous;
    std::map<QString, qint64> lastOf;
    for (const IssuedReceipt& made : receipts()) {
        qint64& last = lastOf[made.series];
        for (qint64 missing = last + 1; missing < made.sequence; ++missing)
            problems << QStringLiteral("Le reçu n° %1 a été supprimé en dehors du programme.")
                            .arg(IssuedReceipt::numberOf(made.series, missing));
        // The one after a removed receipt was chained to it: the removal is what is said.
        const bool afterRemoved = made.sequence > last + 1;
        last = std::max(last, made.sequence);
        if (!afterRemoved && checkValueOf(previous, made.number(), made.facts) != made.checkValue)
            problems << QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(made.number());
        previous = made.checkValue;
    }
    return problems;
}

QString MoneyJournal::setting(const QString& key) const
{
    if (!opened)
        return QString();
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!query.prepare(QStringLiteral("SELECT value FROM workstation WHERE key = ?")))
        return QString();
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

void MoneyJournal::setSetting(const QString& key, const QString& value)
{
    open();
    if (!opened)
        throw JournalUnavailable(unavailable);
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO workstation (key, value) VALUES (?, ?)")))
        fail(query.lastError());
    query.addBindValue(key);
    query.addBindValue(value);
    if (!query.exec())
        fail(query.lastError());
}

QString MoneyJournal::closeCheckValueOf(const QString& previous, qint64 sequence, const QByteArray& facts)
{
    return checkValueOf(previous, QStringLiteral("CLOTURE-%1").arg(sequence), facts);
}

namespace {

QString closedDayText(const QDate& day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

}

MoneyJournal::CloseOutcome MoneyJournal::recordClose(const QString& workstation, const QString& manager,
                                                     const QDate& day, const QByteArray& facts)
{
    open();
    if (!opened)
        throw JournalUnavailable(unavailable);
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(db);
    // One transaction: the number, the facts and the check value are on disk together or not at all.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(query.lastError());
    try {
        CloseOutcome outcome;
        if (!query.prepare(QStringLiteral("SELECT sequence FROM closes WHERE manager = ? AND day = ?")))
            fail(query.lastError());
        query.addBindValue(manager);
        query.addBindValue(day.toString(Qt::ISODate));
        if (!query.exec())
            fail(query.lastError());
        if (query.next()) {
            outcome.refusal = QStringLiteral("La journée du %1 est déjà close (clôture n° %2) : une journée close ne se "
                                             "rouvre pas. Une correction ira dans l’arrêté du jour suivant.")
                                  .arg(closedDayText(day))
                                  .arg(query.value(0).toLongLong());
            query.finish();
            query.exec(QStringLiteral("ROLLBACK"));
            return outcome;
        }
        if (!query.exec(QStringLiteral("SELECT sequence, check_value FROM closes ORDER BY chain DESC LIMIT 1")))
            fail(query.lastError());
        RecordedClose made;
        QString previous;
        if (query.next()) {
            made.sequence = query.value(0).toLongLong();
            previous = query.value(1).toString();
        }
        query.finish();
        made.sequence += 1;
        made.workstation = workstation;
        made.manager = manager;
        made.day = day;
        made.closedAt = QDateTime::currentDateTime();
        made.facts = facts;
        made.checkValue = closeCheckValueOf(previous, made.sequence, facts);
        if (!query.prepare(QStringLiteral("INSERT INTO closes (sequence, workstation, manager, day, closed_at, facts,"
                                          " check_value) VALUES (?, ?, ?, ?, ?, ?, ?)")))
            fail(query.lastError());
        for (const QVariant& value :
             {QVariant(made.sequence), QVariant(workstation), QVariant(manager), QVariant(day.toString(Qt::ISODate)),
              QVariant(timeText(made.closedAt)), QVariant(QString::fromUtf8(facts)), QVariant(made.checkValue)})
            query.addBindValue(value);
        if (!query.exec())
            fail(query.lastError());
        if (!query.exec(QStringLiteral("COMMIT")))
            fail(query.lastError());
        outcome.close = std::move(made);
        emit changed();
        return outcome;
    } catch (const JournalUnavailable&) {
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

namespace {

std::vector<RecordedClose> selectCloses(const QString& connectionName, bool opened, const QString& where,
                                        const QVariantList& values)
{
    std::vector<RecordedClose> found;
    if (!opened)
        return found;
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT sequence, workstation, manager, day, closed_at, facts, check_value"
                                      " FROM closes WHERE ")
                       + where + QStringLiteral(" ORDER BY chain")))
        return found;
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return found;
    while (query.next()) {
        RecordedClose close;
        close.sequence = query.value(0).toLongLong();
        close.workstation = query.value(1).toString();
        close.manager = query.value(2).toString();
        close.day = QDate::fromString(query.value(3).toString(), Qt::ISODate);
        close.closedAt = timeOf(query.value(4));
        close.facts = query.value(5).toString().toUtf8();
        close.checkValue = query.value(6).toString();
        found.push_back(std::move(close));
    }
    return found;
}

}

std::optional<RecordedClose> MoneyJournal::closeOf(const QString& manager, const QDate& day) const
{
    std::vector<RecordedClose> found = selectCloses(connectionName, opened, QStringLiteral("manager = ? AND day = ?"),
                                                    {manager, day.toString(Qt::ISODate)});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<RecordedClose> MoneyJournal::closes() const
{
    return selectCloses(connectionName, opened, QStringLiteral("1"), {});
}

QStringList MoneyJournal::closeProblems() const
{
    QStringList problems;
    QString previous;
    qint64 last = 0;
    // The receipts' numbers and check values alone: their facts are the receipts' own chain's business
    // (reading them too doubled the time of a journal of 10,000 receipts).
    QHash<QString, QString> receiptChecks;
    if (opened) {
        QSqlQuery query(QSqlDatabase::database(connectionName, false));
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("SELECT series, sequence, check_value FROM receipts")))
            while (query.next())
                receiptChecks.insert(IssuedReceipt::numberOf(query.value(0).toString(), query.value(1).toLongLong()),
                                     query.value(2).toString());
    }
    const auto receiptHolds = [&](const QString& number, const QString& check) {
        const auto held = receiptChecks.constFind(number);
        if (held == receiptChecks.cend())
            problems << QStringLiteral("Le reçu n° %1 a été supprimé en dehors du programme.").arg(number);
        else if (*held != check)
            problems << QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(number);
    };
    for (const RecordedClose& close : closes()) {
        for (qint64 missing = last + 1; missing < close.sequence; ++missing)
            problems << QStringLiteral("La clôture n° %1 a été supprimée en dehors du programme.").arg(missing);
        // The one after a removed close was chained to it: the removal is what is said.
        const bool afterRemoved = close.sequence > last + 1;
        last = std::max(last, close.sequence);
        if (!afterRemoved && closeCheckValueOf(previous, close.sequence, close.facts) != close.checkValue)
            problems << QStringLiteral("La clôture n° %1 a été modifiée en dehors du programme.").arg(close.sequence);
        previous = close.checkValue;
        // The receipts it covers, and the workstation's last receipt when it was made: one removed from
        // the end of its series is told by the close that held it.
        const QJsonObject facts = QJsonDocument::fromJson(close.facts).object();
        for (const QJsonValue& covered : facts.value(QStringLiteral("recus")).toArray())
            receiptHolds(covered[QStringLiteral("numero")].toString(), covered[QStringLiteral("controle")].toString());
        const QJsonObject lastReceipt = facts.value(QStringLiteral("dernier_recu")).toObject();
        if (!lastReceipt.isEmpty())
            receiptHolds(lastReceipt[QStringLiteral("numero")].toString(),
                         lastReceipt[QStringLiteral("controle")].toString());
    }
    return problems;
}

QStringList MoneyJournal::chainProblems() const
{
    QStringList problems = receiptProblems();
    for (const QString& problem : closeProblems())
        if (!problems.contains(problem))
            problems << problem;
    return problems;
}
