#pragma once

#include <QImage>
#include <QPageSize>
#include <QString>

#include <functional>

class QPainter;
class QRectF;

// The paper a receipt is laid out for: an A5 sheet, or a receipt printer's roll of 80 or 58 mm, as
// long as the receipt needs.
enum class ReceiptLayout { A5, Roll80, Roll58 };

// A receipt as the receipt dialog shows, saves and prints it: its pages, of one size, each drawn on
// any paint device (a PDF file, a printer, a preview), and its text for a screen reader.
struct ReceiptDocument {
    QString title;
    QString fileName;
    QPageSize pageSize = QPageSize(QPageSize::A5);
    // How many pages it takes on pages of this area (device pixels of the painter).
    std::function<int(const QRectF& page)> pageCount;
    // Draws page `index` (from 0) in `page`.
    std::function<void(QPainter& painter, const QRectF& page, int index, const QImage& logo)> paint;
    QString spokenText;
    // What the document is, in the dialog's messages: "le reçu" ("Impossible d’imprimer le reçu."),
    // and what it says once saved ("Reçu enregistré : …").
    QString what = QStringLiteral("le reçu");
    QString saved = QStringLiteral("Reçu enregistré");
};

namespace receipt_document {

// The layouts' names as the receipt dialog offers them, and as a setting keeps them.
QString layoutName(ReceiptLayout layout);
QString layoutCode(ReceiptLayout layout);
ReceiptLayout layoutOfCode(const QString& code);

// Writes every page as a PDF file; false when the file cannot be written.
bool savePdf(const ReceiptDocument& document, const QImage& logo, const QString& path);

// The signature lines at the foot of a receipt: the client's on the left, the collector's on the
// right, each a line with its caption under it, drawn from `top`. Returns their height.
qreal paintSignatures(QPainter& painter, const QRectF& inner, qreal top, qreal unit, const QFont& captionFont);

}
