#include "receipt_facts.h"

#include "values/text_format.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace receipt_facts {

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

QString amountDigits(double amount)
{
    QString digits = text_format::exactAmountSum({amount});
    if (digits.endsWith(QStringLiteral(" FCFA")))
        digits.chop(5);
    return digits;
}

QByteArray qrText(const Receipt& receipt)
{
    // Only ASCII in the code, so that every reader gives it back as it is: the codes are the
    // server's, in practice plain letters and digits.
    const auto ascii = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text)
            bytes += c.unicode() > 0x20 && c.unicode() < 0x7f && c != u';' ? char(c.unicode()) : '_';
        return bytes;
    };
    return "SV-RECU;N=" + ascii(receipt.number) + ";R=" + ascii(receipt.reference)
           + ";M=" + ascii(amountDigits(receipt.amount))
           + ";D=" + ascii(receipt.recordedAt.toOffsetFromUtc(receipt.recordedAt.offsetFromUtc()).toString(Qt::ISODate))
           + ";K=" + ascii(receipt.checkValue);
}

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

QString dateTimeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm:ss")) : QString();
}

}
