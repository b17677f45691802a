#pragma once

#include "receipts/collection_receipt.h"
#include "receipts/receipt.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A receipt's facts as the journal keeps them, and as its QR code carries them.
namespace receipt_facts {

// The facts printed, in one fixed form (compact JSON, keys in order), without the number, the copy
// and the check value, which the journal adds: what the check value is computed over.
QByteArray text(const Receipt& receipt);
// The facts of `text`; none when it is not one.
std::optional<Receipt> fromText(const QByteArray& text);

// The QR code's text, ASCII on one line:
// "SV-RECU;N=<number>;R=<card or loan>;M=<amount>;D=<date and time, ISO 8601 with offset>;K=<check>".
QByteArray qrText(const Receipt& receipt);

// A collector's round's facts, in the same way: the sheet, the time, the manager and every line.
QByteArray text(const CollectionReceipt& round);
std::optional<CollectionReceipt> roundFromText(const QByteArray& text);
// "SV-COLLECTE;N=<number>;L=<lines recorded>;M=<sum recorded>;D=<date and time>;K=<check>".
QByteArray qrText(const CollectionReceipt& round);

// The amount as it was sent: "5000", "5000.5".
QString amountDigits(double amount);

// The server's status in words: "En attente de validation", "Validée"…; an unknown code as it is.
QString statusText(const QString& code);

// "03/01/2027 à 14:05:57".
QString dateTimeText(const QDateTime& time);

}
