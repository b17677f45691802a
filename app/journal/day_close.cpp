/*
 * Works out a manager's day from the journal, checks that it may be closed, and turns it to and
 * from the JSON facts kept for a recorded close. The entries are sorted into totals, waiting items
 * and corrections; the caller then fills in the opening cash, the count and any reason, from which
 * the gap follows. Closing gathers the receipts, writes the facts and takes its number from the
 * journal. The list of covered entries ties one close to the next: a later one reads it back to
 * find what has not been counted yet.
 */
#include "day_close.h"

#include "code_table.h"
#include "values/text_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using Kind = JournalEntry::Kind;
using State = JournalEntry::State;

// The codes the file holds for the headings and kinds: never the French texts.
constexpr std::array<std::pair<DayClose::Heading, const char*>, 4> headingCodes{
    {{DayClose::Heading::Deposits, "DEPOTS"},
     {DayClose::Heading::Withdrawals, "RETRAITS"},
     {DayClose::Heading::LoansPaidOut, "PRETS_VERSES"},
     {DayClose::Heading::Repayments, "REMBOURSEMENTS"}}};
// Approvals and rejections have no code here: they have no heading, so they never become an item.
constexpr std::array<std::pair<Kind, const char*>, 6> kindCodes{{{Kind::Deposit, "DEPOT"},
                                                                 {Kind::Withdrawal, "RETRAIT"},
                                                                 {Kind::Loan, "PRET"},
                                                                 {Kind::RoundLine, "COLLECTE"},
                                                                 {Kind::DirectLoan, "PRET_DIRECT"},
                                                                 {Kind::Repayment, "REMBOURSEMENT"}}};

using code_table::codeOf;
using code_table::valueOf;

// The reference is the card's code for a write on a card, and the loan's code for the others.
DayClose::Item itemOf(const JournalEntry& entry)
{
    DayClose::Item item;
    item.entry = entry.number;
    item.kind = entry.kind;
    item.day = entry.day();
    item.amount = entry.amount;
    item.client = entry.clientName;
    item.reference = entry.isCardWrite() ? entry.cardCode : entry.loanCode;
    return item;
}

QJsonObject jsonOf(const DayClose::Item& item)
{
    return {{QStringLiteral("entree"), item.entry},
            {QStringLiteral("type"), codeOf(kindCodes, item.kind)},
            {QStringLiteral("jour"), item.day.toString(Qt::ISODate)},
            {QStringLiteral("montant"), item.amount},
            {QStringLiteral("client"), item.client},
            {QStringLiteral("reference"), item.reference}};
}

// Reads back the keys jsonOf writes, so the two change together. A missing number comes back as 0,
// a missing text as empty, a missing day as an invalid date.
DayClose::Item itemOf(const QJsonObject& json)
{
    DayClose::Item item;
    item.entry = json.value(QStringLiteral("entree")).toInteger();
    item.kind = valueOf(kindCodes, json.value(QStringLiteral("type")).toString()).value_or(Kind::Deposit);
    item.day = QDate::fromString(json.value(QStringLiteral("jour")).toString(), Qt::ISODate);
    item.amount = json.value(QStringLiteral("montant")).toDouble();
    item.client = json.value(QStringLiteral("client")).toString();
    item.reference = json.value(QStringLiteral("reference")).toString();
    return item;
}

QJsonObject receiptJson(const std::pair<QString, QString>& receipt)
{
    return {{QStringLiteral("numero"), receipt.first}, {QStringLiteral("controle"), receipt.second}};
}

std::pair<QString, QString> receiptOf(const QJsonObject& json)
{
    return {json.value(QStringLiteral("numero")).toString(), json.value(QStringLiteral("controle")).toString()};
}

// Money is counted to the franc: sums of amounts with cents compare as they are written.
bool isZero(double amount)
{
    // The rest left by adding doubles, as in 0.1 + 0.2 - 0.3, passes as zero; a difference of 0.01
    // does not.
    return std::abs(amount) < 0.005;
}

}

// Must agree with headingOf: the kinds at +1 fall under the headings cashIn adds, those at -1
// under the ones cashOut adds. Otherwise an entry would weigh differently as a correction than on
// its own day.
int DayClose::signOf(JournalEntry::Kind kind)
{
    switch (kind) {
    case Kind::Deposit:
    case Kind::RoundLine:
    case Kind::Repayment: return 1;
    case Kind::Withdrawal:
    case Kind::Loan:
    case Kind::DirectLoan: return -1;
    case Kind::Approval:
    case Kind::Rejection: break;
    }
    return 0;
}

// No heading means that the entry moves no cash, and DayClose::of leaves it out altogether.
std::optional<DayClose::Heading> DayClose::headingOf(JournalEntry::Kind kind)
{
    switch (kind) {
    case Kind::Deposit:
    case Kind::RoundLine: return Heading::Deposits;
    case Kind::Withdrawal: return Heading::Withdrawals;
    case Kind::Loan:
    case Kind::DirectLoan: return Heading::LoansPaidOut;
    case Kind::Repayment: return Heading::Repayments;
    case Kind::Approval:
    case Kind::Rejection: break;
    }
    return std::nullopt;
}

QString DayClose::headingLabel(Heading heading)
{
    switch (heading) {
    case Heading::Deposits: return QStringLiteral("Dépôts");
    case Heading::Withdrawals: return QStringLiteral("Retraits");
    case Heading::LoansPaidOut: return QStringLiteral("Prêts versés");
    case Heading::Repayments: return QStringLiteral("Remboursements");
    }
    return QString();
}

DayClose DayClose::of(const MoneyJournal& journal, const QString& manager, const QDate& day,
                      std::vector<Denomination> denominations)
{
    DayClose close;
    close.manager = manager;
    close.day = day;
    close.count = CashCount(std::move(denominations));
    // A line's place in the array is its heading's value, and the other methods index by it: the
    // order of the enum and the size of the array go together.
    for (std::size_t k = 0; k < close.lines.size(); ++k)
        close.lines[k].heading = Heading(k);
    for (const JournalEntry& entry : journal.entriesOn(day)) {
        const std::optional<Heading> heading = headingOf(entry.kind);
        if (entry.manager != manager || !heading)
            continue;
        // A recorded entry goes into the totals and into the covered list together, so that no
        // later close takes it for a correction.
        if (entry.isRecorded()) {
            Line& line = close.lines[std::size_t(*heading)];
            line.count += 1;
            line.sum += entry.amount;
            close.covered.push_back(entry.number);
        } else if (entry.state == State::ToCheck || entry.state == State::Pending) {
            // Listed but not covered: if it is recorded after this day is closed, a later close
            // can still pick it up. Entries that ended in another way are left out.
            close.waiting.push_back(itemOf(entry));
        }
    }
    // The days this manager closed before, and what their closes counted: a recorded entry of such a
    // day that none counted is a correction of this one.
    std::set<QDate> closedDays;
    // Entry numbers covered by the earlier closes, their own corrections included, so a correction
    // is counted once.
    std::set<qint64> counted;
    QDate first;
    for (const RecordedClose& recorded : journal.closes()) {
        // Only closes of days strictly before this one matter; this day's own entries were taken
        // above.
        if (recorded.manager != manager || recorded.day >= day)
            continue;
        closedDays.insert(recorded.day);
        // The earliest closed day bounds how far back the journal is read below.
        if (!first.isValid() || recorded.day < first)
            first = recorded.day;
        const QJsonObject facts = QJsonDocument::fromJson(recorded.facts).object();
        for (const QJsonValue& number : facts.value(QStringLiteral("couvertes")).toArray())
            counted.insert(number.toInteger());
    }
    // Without an earlier close there is nothing to correct. For example, a deposit of 5 000 still
    // waiting when Monday was closed, and recorded since, becomes a correction in Tuesday's close
    // and adds 5 000 to its expected cash.
    if (first.isValid())
        for (const JournalEntry& entry : journal.entriesFrom(first)) {
            // An entry of an earlier day that was never closed is passed over: it belongs to that
            // day's own close.
            if (entry.manager != manager || !headingOf(entry.kind) || !entry.isRecorded()
                || !closedDays.count(entry.day()) || counted.count(entry.number))
                continue;
            close.corrections.push_back(itemOf(entry));
            // Covered as well, so that the next close finds it already counted.
            close.covered.push_back(entry.number);
        }
    return close;
}

double DayClose::waitingSum() const
{
    // Plain amounts without sign: a waiting deposit of 5 000 and a waiting withdrawal of 2 000
    // make 7 000.
    double sum = 0;
    for (const Item& item : waiting)
        sum += item.amount;
    return sum;
}

double DayClose::correctionsEffect() const
{
    // Signed, unlike waitingSum: a deposit of 5 000 and a withdrawal of 2 000 make 3 000.
    double sum = 0;
    for (const Item& item : corrections)
        sum += item.effect();
    return sum;
}

double DayClose::cashIn() const
{
    return lines[std::size_t(Heading::Deposits)].sum + lines[std::size_t(Heading::Repayments)].sum;
}

double DayClose::cashOut() const
{
    return lines[std::size_t(Heading::Withdrawals)].sum + lines[std::size_t(Heading::LoansPaidOut)].sum;
}

double DayClose::expected() const
{
    // With 20 000 at the start, 50 000 in, 30 000 out and corrections of 5 000, 45 000 is
    // expected; a count of 44 000 then gives a gap of -1 000. The waiting entries take no part.
    return openingCash + cashIn() - cashOut() + correctionsEffect();
}

QString DayClose::whyNot() const
{
    // The first obstacle found is the one told. The current day may be closed, a later one may
    // not.
    if (!day.isValid() || day > QDate::currentDate())
        return QStringLiteral("Une journée à venir ne peut pas être close.");
    if (openingCash < 0)
        return QStringLiteral("Le fond de caisse ne peut pas être négatif.");
    // A reason made of spaces alone does not count. A count left at zero gives a gap too, as soon
    // as some cash is expected.
    if (!isZero(gap()) && reason.trimmed().isEmpty())
        return QStringLiteral("Indiquez la raison de l’écart de caisse de %1 avant de clôturer.")
            .arg(text_format::amountText(gap()));
    return QString();
}

// The keys and codes written here are read back by fromRecorded, and the covered list by
// DayClose::of as well: renaming one would lose that part of the closes already recorded. Receipts
// must be gathered before the call, or they are missing from the text.
QByteArray DayClose::factsText() const
{
    QJsonArray lineList;
    for (const Line& line : lines)
        lineList.append(QJsonObject{{QStringLiteral("rubrique"), codeOf(headingCodes, line.heading)},
                                    {QStringLiteral("nombre"), line.count},
                                    {QStringLiteral("somme"), line.sum}});
    QJsonArray waitingList, correctionList, coveredList, countList, receiptList;
    for (const Item& item : waiting)
        waitingList.append(jsonOf(item));
    for (const Item& item : corrections)
        correctionList.append(jsonOf(item));
    for (const qint64 number : covered)
        coveredList.append(number);
    for (std::size_t k = 0; k < count.denominations.size(); ++k)
        countList.append(QJsonObject{{QStringLiteral("valeur"), count.denominations[k].value},
                                     {QStringLiteral("piece"), count.denominations[k].coin},
                                     {QStringLiteral("nombre"), count.quantities[k]}});
    for (const auto& receipt : receipts)
        receiptList.append(receiptJson(receipt));
    // The counted total, the expected cash and the gap are written as they stood at the close;
    // fromRecorded does not read them but leaves them to be worked out again from the parts.
    QJsonObject facts{{QStringLiteral("jour"), day.toString(Qt::ISODate)},
                      {QStringLiteral("responsable"), manager},
                      {QStringLiteral("fond_de_caisse"), openingCash},
                      {QStringLiteral("lignes"), lineList},
                      {QStringLiteral("a_verifier"), waitingList},
                      {QStringLiteral("corrections"), correctionList},
                      {QStringLiteral("couvertes"), coveredList},
                      {QStringLiteral("billetage"), countList},
                      {QStringLiteral("compte"), count.total()},
                      {QStringLiteral("attendu"), expected()},
                      {QStringLiteral("ecart"), gap()},
                      {QStringLiteral("raison"), reason.trimmed()},
                      {QStringLiteral("recus"), receiptList}};
    // The key is left out when there is no receipt at all, and fromRecorded tests for its
    // presence.
    if (lastReceipt)
        facts.insert(QStringLiteral("dernier_recu"), receiptJson(*lastReceipt));
    return QJsonDocument(facts).toJson(QJsonDocument::Compact);
}

std::optional<DayClose> DayClose::fromRecorded(const RecordedClose& recorded)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(recorded.facts, &error);
    // Only text that is not a JSON object gives none; a missing key simply leaves its part empty
    // or zero.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject facts = document.object();
    std::vector<Denomination> denominations;
    std::vector<int> quantities;
    // Values and quantities are filled in step, so both lists have the same length, which total()
    // relies on.
    for (const QJsonValue& held : facts.value(QStringLiteral("billetage")).toArray()) {
        denominations.push_back({held[QStringLiteral("valeur")].toInt(), held[QStringLiteral("piece")].toBool()});
        quantities.push_back(held[QStringLiteral("nombre")].toInt());
    }
    DayClose close;
    close.count = CashCount(denominations);
    // Replaces the zeros the constructor put there.
    close.count.quantities = quantities;
    // Who, when, the number and the check value come from the journal's record, not from the
    // facts. With the number set, isClosed() holds and close() refuses this one.
    close.manager = recorded.manager;
    close.day = recorded.day;
    close.number = recorded.sequence;
    close.workstation = recorded.workstation;
    close.closedAt = recorded.closedAt;
    close.checkValue = recorded.checkValue;
    close.openingCash = facts.value(QStringLiteral("fond_de_caisse")).toDouble();
    close.reason = facts.value(QStringLiteral("raison")).toString();
    // Set for every line first, so that a heading absent from the facts still shows, with zeros.
    for (std::size_t k = 0; k < close.lines.size(); ++k)
        close.lines[k].heading = Heading(k);
    // Lines are matched by their code, not their place; one with an unknown code is skipped.
    for (const QJsonValue& held : facts.value(QStringLiteral("lignes")).toArray())
        if (const std::optional<Heading> heading = valueOf(headingCodes, held[QStringLiteral("rubrique")].toString())) {
            close.lines[std::size_t(*heading)].count = held[QStringLiteral("nombre")].toInt();
            close.lines[std::size_t(*heading)].sum = held[QStringLiteral("somme")].toDouble();
        }
    for (const QJsonValue& held : facts.value(QStringLiteral("a_verifier")).toArray())
        close.waiting.push_back(itemOf(held.toObject()));
    for (const QJsonValue& held : facts.value(QStringLiteral("corrections")).toArray())
        close.corrections.push_back(itemOf(held.toObject()));
    for (const QJsonValue& held : facts.value(QStringLiteral("couvertes")).toArray())
        close.covered.push_back(held.toInteger());
    for (const QJsonValue& held : facts.value(QStringLiteral("recus")).toArray())
        close.receipts.push_back(receiptOf(held.toObject()));
    if (facts.contains(QStringLiteral("dernier_recu")))
        close.lastReceipt = receiptOf(facts.value(QStringLiteral("dernier_recu")).toObject());
    return close;
}

MoneyJournal::CloseOutcome DayClose::close(MoneyJournal& journal, const QString& workstationName)
{
    MoneyJournal::CloseOutcome outcome;
    // Comes before any change, so a close already recorded keeps its receipts and number.
    if (isClosed()) {
        outcome.refusal = QStringLiteral("Cet arrêté de caisse est déjà clos (clôture n° %1).").arg(number);
        return outcome;
    }
    outcome.refusal = whyNot();
    if (!outcome.refusal.isEmpty())
        return outcome;
    // The receipts of what it counts, and the workstation's last receipt: a receipt changed, or removed
    // from the end of its series, is told by the close that holds it.
    receipts.clear();
    // Both are emptied first, so an attempt made again after a refusal does not list the same
    // receipts twice.
    lastReceipt.reset();
    const std::set<qint64> counts(covered.begin(), covered.end());
    const std::vector<IssuedReceipt> made = journal.receipts();
    // A receipt tied to no entry, or to one this close does not cover, is passed over.
    for (const IssuedReceipt& receipt : made)
        if (receipt.entry && counts.count(*receipt.entry))
            receipts.emplace_back(receipt.number(), receipt.checkValue);
    // The last in the journal's list, whether or not this close covers its entry.
    if (!made.empty())
        lastReceipt = std::pair{made.back().number(), made.back().checkValue};
    // The facts are made only now, with the receipts in place.
    outcome = journal.recordClose(workstationName, manager, day, factsText());
    // The number is set only once the journal has recorded the close. After a refusal it stays 0,
    // so the object still counts as open and can be tried again.
    if (outcome.close) {
        number = outcome.close->sequence;
        workstation = outcome.close->workstation;
        closedAt = outcome.close->closedAt;
        checkValue = outcome.close->checkValue;
    }
    return outcome;
}
