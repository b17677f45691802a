#include "journal_entry.h"

QString JournalEntry::kindLabel(Kind kind)
{
    switch (kind) {
    case Kind::Deposit: return QStringLiteral("Dépôt");
    case Kind::Withdrawal: return QStringLiteral("Retrait");
    case Kind::Loan: return QStringLiteral("Prêt");
    case Kind::RoundLine: return QStringLiteral("Collecte");
    case Kind::DirectLoan: return QStringLiteral("Prêt direct");
    case Kind::Repayment: return QStringLiteral("Remboursement");
    case Kind::Approval: return QStringLiteral("Validation");
    case Kind::Rejection: return QStringLiteral("Rejet");
    }
    return QString();
}

QString JournalEntry::operationCode(Kind kind)
{
    switch (kind) {
    case Kind::Deposit:
    case Kind::RoundLine: return QStringLiteral("DEPOT");
    case Kind::Withdrawal: return QStringLiteral("RETRAIT");
    case Kind::Loan: return QStringLiteral("PRET");
    default: return QString();
    }
}

JournalEntry::Kind JournalEntry::cardKind(const QString& typeCode)
{
    if (typeCode == u"DEPOT")
        return Kind::Deposit;
    if (typeCode == u"RETRAIT")
        return Kind::Withdrawal;
    return Kind::Loan;
}

bool JournalEntry::isCardWrite() const
{
    return !operationCode(kind).isEmpty();
}

QString JournalEntry::stateText() const
{
    switch (state) {
    case State::Pending: return QStringLiteral("En cours");
    case State::Recorded: return QStringLiteral("Enregistrée");
    case State::Refused: return QStringLiteral("Refusée : ") + refusal;
    case State::ToCheck: return QStringLiteral("À vérifier");
    case State::NotSent: return QStringLiteral("Non envoyée");
    case State::Verified: return QStringLiteral("Enregistrée (vérifiée)");
    case State::NotRecorded: return QStringLiteral("Non enregistrée");
    }
    return QString();
}

bool JournalEntry::movesForward(State from, State to)
{
    if (from == State::Pending)
        return to == State::Recorded || to == State::Refused || to == State::ToCheck || to == State::NotSent;
    if (from == State::ToCheck)
        return to == State::Verified || to == State::NotRecorded;
    return false;
}
