#include "receipt_numbering.h"

#include "receipts/receipt_facts.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

namespace receipt_numbering {

namespace {

using Kind = JournalEntry::Kind;

QString operationOf(Kind kind)
{
    switch (kind) {
    case Kind::Deposit: return QStringLiteral("Dépôt");
    case Kind::Withdrawal: return QStringLiteral("Retrait");
    case Kind::Loan: return QStringLiteral("Prêt");
    case Kind::RoundLine: return QStringLiteral("Dépôt (collecte)");
    case Kind::DirectLoan: return QStringLiteral("Ouverture d’un prêt direct");
    case Kind::Repayment: return QStringLiteral("Remboursement de prêt direct");
    case Kind::Approval:
    case Kind::Rejection: break;
    }
    return QString();
}

QString shortName(const QString& name)
{
    static const QRegularExpression other(QStringLiteral("[^A-Z0-9]"));
    QString result = name.section(u'.', 0, 0).toUpper();
    result.remove(other);
    return result.left(12);
}

}

QString companyName()
{
    return QStringLiteral(SAVO_VODARIZ_COMPANY_NAME);
}

QString workstation(MoneyJournal& journal)
{
    const QString kept = journal.setting(QStringLiteral("workstation"));
    if (!kept.isEmpty())
        return kept;
    QString chosen = shortName(QStringLiteral(SAVO_VODARIZ_WORKSTATION));
    if (chosen.isEmpty())
        chosen = shortName(QSysInfo::machineHostName());
    if (chosen.isEmpty())
        chosen = QStringLiteral("POSTE");
    journal.setSetting(QStringLiteral("workstation"), chosen);
    return chosen;
}

QString series(MoneyJournal& journal)
{
    return QStringLiteral("SV-%1-%2").arg(workstation(journal)).arg(QDate::currentDate().year());
}

bool mayHaveReceipt(const JournalEntry& entry)
{
    return entry.isRecorded() && !operationOf(entry.kind).isEmpty();
}

QString subjectOf(qint64 entry)
{
    return QStringLiteral("OPERATION:%1").arg(entry);
}

Receipt factsOf(const JournalEntry& entry, const QString& managerName)
{
    Receipt receipt;
    receipt.companyName = companyName();
    receipt.operation = operationOf(entry.kind);
    receipt.amount = entry.amount;
    if (entry.isCardWrite()) {
        receipt.referenceLabel = QStringLiteral("Carte");
        receipt.reference = entry.cardCode;
    } else {
        receipt.referenceLabel = QStringLiteral("Prêt");
        receipt.reference = entry.loanCode;
    }
    receipt.clientName = entry.clientName;
    receipt.clientCode = entry.clientCode;
    receipt.serverTime = entry.serverDate.isValid();
    receipt.recordedAt = (receipt.serverTime ? entry.serverDate : entry.sentAt).toLocalTime();
    receipt.managerName = managerName.isEmpty() ? entry.manager : managerName;
    receipt.status = entry.serverStatus;
    return receipt;
}

std::optional<Receipt> numbered(MoneyJournal& journal, const JournalEntry& entry, const Receipt& facts)
{
    if (!mayHaveReceipt(entry))
        return std::nullopt;
    const QString subject = subjectOf(entry.number);
    std::optional<IssuedReceipt> made = journal.receipt(subject);
    if (!made) {
        Receipt first = factsOf(entry, facts.managerName);
        // What the page knew beyond the journal: the loan's code the server gave, the client as shown.
        for (auto [mine, theirs] :
             {std::pair{&first.operation, &facts.operation}, std::pair{&first.referenceLabel, &facts.referenceLabel},
              std::pair{&first.reference, &facts.reference}, std::pair{&first.clientName, &facts.clientName},
              std::pair{&first.clientCode, &facts.clientCode}})
            if (!theirs->trimmed().isEmpty())
                *mine = *theirs;
        made = journal.issueReceipt(subject, entry.number, series(journal), receipt_facts::text(first));
    }
    std::optional<Receipt> receipt = receipt_facts::fromText(made->facts);
    if (!receipt)
        return std::nullopt;
    receipt->number = made->number();
    receipt->checkValue = made->checkValue;
    receipt->copy = made->prints == 0 ? Receipt::Copy::Original : Receipt::Copy::Duplicate;
    return receipt;
}

}

namespace receipt_numbering {

QString roundSubject(const std::vector<std::pair<qint64, CollectionReceipt::Line::Outcome>>& sends)
{
    using Outcome = CollectionReceipt::Line::Outcome;
    QStringList parts;
    for (const auto& [entry, outcome] : sends) {
        if (entry <= 0)
            continue;
        const char code = outcome == Outcome::Recorded  ? 'E'
                          : outcome == Outcome::Refused ? 'R'
                          : outcome == Outcome::Unknown ? 'I'
                                                        : 'N';
        parts << QString::number(entry) + u'=' + QLatin1Char(code);
    }
    return parts.isEmpty() ? QString() : QStringLiteral("COLLECTE:") + parts.join(u',');
}

std::optional<CollectionReceipt> numberedRound(MoneyJournal& journal, const QString& subject,
                                               const CollectionReceipt& facts)
{
    if (subject.isEmpty())
        return std::nullopt;
    std::optional<IssuedReceipt> made = journal.receipt(subject);
    if (!made) {
        CollectionReceipt first = facts;
        first.companyName = companyName();
        const qint64 entry = subject.section(u':', 1).section(u'=', 0, 0).toLongLong();
        made = journal.issueReceipt(subject, entry > 0 ? std::optional<qint64>(entry) : std::nullopt, series(journal),
                                    receipt_facts::text(first));
    }
    std::optional<CollectionReceipt> round = receipt_facts::roundFromText(made->facts);
    if (!round)
        return std::nullopt;
    round->number = made->number();
    round->checkValue = made->checkValue;
    round->copy = made->prints == 0 ? Receipt::Copy::Original : Receipt::Copy::Duplicate;
    return round;
}

}
