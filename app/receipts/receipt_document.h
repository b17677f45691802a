#pragma once

#include <QImage>
#include <QPageSize>
#include <QString>

#include <functional>

class QPainter;
class QRectF;

// A receipt as the receipt dialog shows, saves and prints it: its pages, of one size, each drawn on
// any paint device (a PDF file, a printer, a preview), and its text for a screen reader.
struct ReceiptDocument {
    QString title;
    QString fileName;
    QPageSize::PageSizeId pageSize = QPageSize::A5;
    // How many pages it takes on pages of this area (device pixels of the painter).
    std::function<int(const QRectF& page)> pageCount;
    // Draws page `index` (from 0) in `page`.
    std::function<void(QPainter& painter, const QRectF& page, int index, const QImage& logo)> paint;
    QString spokenText;
};

namespace receipt_document {

// Writes every page as a PDF file; false when the file cannot be written.
bool savePdf(const ReceiptDocument& document, const QImage& logo, const QString& path);

// The signature lines at the foot of a receipt: the client's on the left, the collector's on the
// right, each a line with its caption under it, drawn from `top`. Returns their height.
qreal paintSignatures(QPainter& painter, const QRectF& inner, qreal top, qreal unit, const QFont& captionFont);

}
