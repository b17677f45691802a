#pragma once

#include "receipts/receipt.h"
#include "receipts/receipt_document.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

class QPainter;
class QRectF;

// The one page of a receipt: the program's name and logo, the title, a line per known fact, the
// lines for the client's and the collector's signatures and the note that the manager's program
// made it. Drawn on any paint device: a PDF file, a printer, a preview.
namespace receipt_page {

inline const QString title = QStringLiteral("Reçu d’opération");
inline const QString madeBy =
    QStringLiteral("Reçu établi par le programme du responsable, et non par le service de la tontine.");

// The labelled lines in the order they are printed, without the facts left empty.
QList<QPair<QString, QString>> lines(const Receipt& receipt);

// Draws the page in `area` (device pixels of `painter`).
void paint(QPainter& painter, const QRectF& area, const Receipt& receipt, const QImage& logo);

// A file name that holds the date, the time and the code: "Recu_2026-12-16_11-57-03_A12.pdf".
QString fileName(const Receipt& receipt);

// Writes the page as an A5 PDF file; false when the file cannot be written.
bool savePdf(const Receipt& receipt, const QImage& logo, const QString& path);

// The receipt as the receipt dialog shows, saves and prints it.
ReceiptDocument document(const Receipt& receipt);

}
