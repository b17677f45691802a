/*
 * Converts single receipts and collection rounds to compact JSON and back, and builds the short
 * ASCII line that goes into a QR code. Both kinds share the outcome table, the time format and the
 * amount digits, so a value is written alike wherever it appears. The JSON leaves out the number
 * and the check value, while the QR text includes them. The last functions put status codes and
 * times into words for display.
 */
#include "receipt_facts.h"

#include "values/text_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace receipt_facts {

// Amounts are stored as digits in a string, not as a JSON number, so their form comes from
// amountDigits() and not from the JSON writer. Renaming or adding a key, or changing a value's
// format, changes the bytes and so whatever check value is computed over them.
QByteArray text(const Receipt& receipt)
{
    // A JSON object's keys are written in order, so the same facts give the same bytes.
    QJsonObject facts{{QStringLiteral("company"), receipt.companyName},
                      {QStringLiteral("operation"), receipt.operation},
                      {QStringLiteral("amount"), amountDigits(receipt.amount)},
                      {QStringLiteral("reference_label"), receipt.referenceLabel},
                      {QStringLiteral("reference"), receipt.reference},
                      {QStringLiteral("client_name"), receipt.clientName},
                      {QStringLiteral("client_code"), receipt.clientCode},
                      {QStringLiteral("recorded_at"),
                       receipt.recordedAt.toOffsetFromUtc(receipt.recordedAt.offsetFromUtc()).toString(Qt::ISODate)},
                      {QStringLiteral("server_time"), receipt.serverTime},
                      {QStringLiteral("manager"), receipt.managerName},
                      {QStringLiteral("status"), receipt.status}};
    return QJsonDocument(facts).toJson(QJsonDocument::Compact);
}

// Reads back what text() wrote for a receipt. A missing text becomes empty and a missing flag
// false, but malformed JSON or an unreadable amount gives no receipt. The number, the copy and the
// check value keep their defaults, so the caller has to fill them in.
std::optional<Receipt> fromText(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject facts = document.object();
    Receipt receipt;
    receipt.companyName = facts.value(QStringLiteral("company")).toString();
    receipt.operation = facts.value(QStringLiteral("operation")).toString();
    bool read = false;
    receipt.amount = facts.value(QStringLiteral("amount")).toString().toDouble(&read);
    if (!read)
        return std::nullopt;
    receipt.referenceLabel = facts.value(QStringLiteral("reference_label")).toString();
    receipt.reference = facts.value(QStringLiteral("reference")).toString();
    receipt.clientName = facts.value(QStringLiteral("client_name")).toString();
    receipt.clientCode = facts.value(QStringLiteral("client_code")).toString();
    receipt.recordedAt = QDateTime::fromString(facts.value(QStringLiteral("recorded_at")).toString(), Qt::ISODate);
    receipt.serverTime = facts.value(QStringLiteral("server_time")).toBool();
    receipt.managerName = facts.value(QStringLiteral("manager")).toString();
    receipt.status = facts.value(QStringLiteral("status")).toString();
    return receipt;
}

namespace {

using Outcome = CollectionReceipt::Line::Outcome;

// Read in both directions, by text() and by roundFromText(). Texts already kept hold these codes,
// so changing one makes older lines read back as Unknown.
constexpr std::pair<Outcome, const char*> outcomeCodes[] = {{Outcome::Recorded, "ENREGISTRE"},
                                                            {Outcome::Refused, "REFUSE"},
                                                            {Outcome::Unknown, "INCONNU"},
                                                            {Outcome::NotRecorded, "NON_ENREGISTRE"}};

// Fixing the offset makes Qt write it out; a plain local time would be written without one. For
// example 14:05:57 at one hour ahead of UTC ends in "T14:05:57+01:00". Milliseconds are dropped,
// so a time read back is whole to the second.
QString isoTime(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

// Spaces, control characters and anything beyond ASCII become "_", one for each UTF-16 unit. The
// semicolon is replaced as well because it separates the fields of the QR text: "PRÊT 12;A"
// becomes "PR_T_12_A".
QByteArray ascii(const QString& text)
{
    // Only ASCII in a QR code, so that every reader gives it back as it is: the codes are the
    // server's, in practice plain letters and digits.
    QByteArray bytes;
    for (const QChar c : text)
        bytes += c.unicode() > 0x20 && c.unicode() < 0x7f && c != u';' ? char(c.unicode()) : '_';
    return bytes;
}

}

// The lines go into an array, which keeps their order: the same lines in another order give other
// bytes.
QByteArray text(const CollectionReceipt& round)
{
    QJsonArray lines;
    for (const CollectionReceipt::Line& line : round.lines) {
        QString outcome;
        // An outcome absent from the table would leave this text empty, and roundFromText() reads
        // an empty outcome as Unknown.
        for (const auto& [known, code] : outcomeCodes)
            if (known == line.outcome)
                outcome = QString::fromLatin1(code);
        lines.append(QJsonObject{{QStringLiteral("holder_name"), line.holderName},
                                 {QStringLiteral("holder_code"), line.holderCode},
                                 {QStringLiteral("card"), line.cardCode},
                                 {QStringLiteral("amount"), amountDigits(line.amount)},
                                 {QStringLiteral("outcome"), outcome},
                                 {QStringLiteral("refusal"), line.refusal},
                                 {QStringLiteral("after_unknown"), line.afterUnknown},
                                 {QStringLiteral("verified"), line.verified}});
    }
    const QJsonObject facts{{QStringLiteral("company"), round.companyName},
                            {QStringLiteral("sheet"), round.sheetName},
                            {QStringLiteral("recorded_at"), isoTime(round.recordedAt)},
                            {QStringLiteral("manager"), round.managerName},
                            {QStringLiteral("lines"), lines}};
    return QJsonDocument(facts).toJson(QJsonDocument::Compact);
}

// Refuses malformed JSON or a text that is not an object. Beyond that it is lenient: absent values
// read as empty, 0 or false, and an absent "lines" gives a round without lines. The number and the
// check value are not in the text and stay for the caller to set.
std::optional<CollectionReceipt> roundFromText(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject facts = document.object();
    CollectionReceipt round;
    round.companyName = facts.value(QStringLiteral("company")).toString();
    round.sheetName = facts.value(QStringLiteral("sheet")).toString();
    round.recordedAt = QDateTime::fromString(facts.value(QStringLiteral("recorded_at")).toString(), Qt::ISODate);
    round.managerName = facts.value(QStringLiteral("manager")).toString();
    for (const QJsonValue& value : facts.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject kept = value.toObject();
        CollectionReceipt::Line line;
        line.holderName = kept.value(QStringLiteral("holder_name")).toString();
        line.holderCode = kept.value(QStringLiteral("holder_code")).toString();
        line.cardCode = kept.value(QStringLiteral("card")).toString();
        line.amount = kept.value(QStringLiteral("amount")).toString().toDouble();
        // Set before the search, so a missing or unfamiliar code claims neither that the line was
        // recorded nor that it was refused.
        line.outcome = Outcome::Unknown;
        for (const auto& [known, code] : outcomeCodes)
            if (kept.value(QStringLiteral("outcome")).toString() == QLatin1String(code))
                line.outcome = known;
        line.refusal = kept.value(QStringLiteral("refusal")).toString();
        line.afterUnknown = kept.value(QStringLiteral("after_unknown")).toBool();
        line.verified = kept.value(QStringLiteral("verified")).toBool();
        round.lines.append(line);
    }
    return round;
}

// L and M come from the same list of recorded amounts, so the count and the sum agree with each
// other. Lines with another outcome count in neither.
QByteArray qrText(const CollectionReceipt& round)
{
    const std::vector<double> recorded = round.amountsOf(Outcome::Recorded);
    QString sum = text_format::exactAmountSum(recorded);
    // The currency suffix is five characters with its space. The test keeps chop() from eating
    // digits if the formatted sum ends in some other way.
    if (sum.endsWith(QStringLiteral(" FCFA")))
        sum.chop(5);
    return "SV-COLLECTE;N=" + ascii(round.number) + ";L=" + QByteArray::number(qsizetype(recorded.size()))
           + ";M=" + ascii(sum) + ";D=" + ascii(isoTime(round.recordedAt)) + ";K=" + ascii(round.checkValue);
}

// Goes through the formatter that the printed page uses, so the stored digits match the printed
// figures: "5000.5 FCFA" becomes "5000.5".
QString amountDigits(double amount)
{
    QString digits = text_format::exactAmountSum({amount});
    if (digits.endsWith(QStringLiteral(" FCFA")))
        digits.chop(5);
    return digits;
}

// Each value passes through ascii() on its own, while the labels and separators are added around
// it. A value therefore cannot bring in a semicolon, and an empty one still leaves its label, as
// in "R=;".
QByteArray qrText(const Receipt& receipt)
{
    return "SV-RECU;N=" + ascii(receipt.number) + ";R=" + ascii(receipt.reference)
           + ";M=" + ascii(amountDigits(receipt.amount))
           + ";D=" + ascii(receipt.recordedAt.toOffsetFromUtc(receipt.recordedAt.offsetFromUtc()).toString(Qt::ISODate))
           + ";K=" + ascii(receipt.checkValue);
}

// The comparison is exact, case included. Two spellings of the validated status share one wording,
// and fromUtf8() is needed for the accents in the words.
QString statusText(const QString& code)
{
    const std::pair<const char*, const char*> known[] = {{"EN_ATTENTE", "En attente de validation"},
                                                         {"VALIDEE", "Validée"},
                                                         {"VALIDE", "Validée"},
                                                         {"REJETEE", "Rejetée"},
                                                         {"EN_COURS", "Prêt en cours"},
                                                         {"REMBOURSE", "Prêt remboursé"}};
    for (const auto& [known_code, words] : known)
        if (code == QLatin1String(known_code))
            return QString::fromUtf8(words);
    return code;
}

// The quotes keep "à" literal in the format. An invalid time gives an empty text, which
// factLines() relies on to leave the line out.
QString dateTimeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm:ss")) : QString();
}

}
