#pragma once

#include "receipts/receipt.h"
#include "receipts/receipt_document.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

class QPainter;
class QRectF;

// The one page of a receipt, on an A5 sheet or a receipt printer's roll: the company's name, the
// title, ORIGINAL or DUPLICATA, the number; the operation and its amount in figures and in words; a
// line per known fact; the QR code with the check value; the lines for the client's and the
// collector's signatures and the note that the manager's program made it. Drawn on any paint device:
// a PDF file, a printer, a preview.
namespace receipt_page {

inline const QString title = QStringLiteral("Reçu d’opération");
inline const QString madeBy =
    QStringLiteral("Reçu établi par le programme du responsable, et non par le service de la tontine.");
inline const QString checkNote = QStringLiteral(
    "Le code QR reprend le numéro, la carte ou le prêt, le montant, la date et l’heure du reçu et sa valeur de "
    "contrôle, chaînée au reçu précédent de ce poste.");

// "ORIGINAL", "DUPLICATA".
QString copyText(Receipt::Copy copy);

// The labelled lines, without the facts left empty: the operation, the amount in figures and in words,
// then the facts below them.
QList<QPair<QString, QString>> lines(const Receipt& receipt);
// The facts under the amount: the card or loan, the client, the date and time, the manager, the status.
QList<QPair<QString, QString>> factLines(const Receipt& receipt);

// Draws the page in `area` (device pixels of `painter`), scaled to its width.
void paint(QPainter& painter, const QRectF& area, const Receipt& receipt, const QImage& logo,
           ReceiptLayout layout = ReceiptLayout::A5);

// A file name: the number and the copy for a numbered receipt ("Recu_SV-POSTE-2027-000123.pdf",
// "Recu_SV-POSTE-2027-000123_DUPLICATA.pdf"), else the date, the time and the code
// ("Recu_2026-12-16_11-57-03_A12.pdf").
QString fileName(const Receipt& receipt);

// Writes the page as a PDF file; false when the file cannot be written.
bool savePdf(const Receipt& receipt, const QImage& logo, const QString& path, ReceiptLayout layout = ReceiptLayout::A5);

// The receipt as the receipt dialog shows, saves and prints it: an A5 page, or a roll's page as long
// as the receipt.
ReceiptDocument document(const Receipt& receipt, ReceiptLayout layout = ReceiptLayout::A5);

}
