#include "receipt_document.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace receipt_document {

QString layoutName(ReceiptLayout layout)
{
    switch (layout) {
    case ReceiptLayout::A5: return QStringLiteral("Feuille A5");
    case ReceiptLayout::Roll80: return QStringLiteral("Rouleau 80 mm");
    case ReceiptLayout::Roll58: return QStringLiteral("Rouleau 58 mm");
    }
    return QString();
}

QString layoutCode(ReceiptLayout layout)
{
    switch (layout) {
    case ReceiptLayout::A5: return QStringLiteral("A5");
    case ReceiptLayout::Roll80: return QStringLiteral("ROULEAU_80");
    case ReceiptLayout::Roll58: return QStringLiteral("ROULEAU_58");
    }
    return QString();
}

ReceiptLayout layoutOfCode(const QString& code)
{
    for (const ReceiptLayout layout : {ReceiptLayout::Roll80, ReceiptLayout::Roll58})
        if (code == layoutCode(layout))
            return layout;
    return ReceiptLayout::A5;
}

bool savePdf(const ReceiptDocument& document, const QImage& logo, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    writer.setPageSize(document.pageSize);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("SAVO-VODARIZ"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    const int pages = document.pageCount(page);
    for (int index = 0; index < pages; ++index) {
        if (index > 0 && !writer.newPage())
            return false;
        document.paint(painter, page, index, logo);
    }
    const bool drawn = painter.end();
    file.close();
    return drawn && file.error() == QFileDevice::NoError;
}

qreal paintSignatures(QPainter& painter, const QRectF& inner, qreal top, qreal unit, const QFont& captionFont)
{
    const qreal room = 16 * unit; // for the signature itself
    const qreal gap = 8 * unit;
    const qreal width = (inner.width() - gap) / 2;
    const qreal captionHeight = QFontMetricsF(captionFont).height();
    painter.save();
    painter.setFont(captionFont);
    painter.setPen(QColor(0xFF6B7B88));
    const QString captions[] = {QStringLiteral("Signature du client"), QStringLiteral("Signature du collecteur")};
    for (int side = 0; side < 2; ++side) {
        const qreal left = inner.left() + side * (width + gap);
        painter.fillRect(QRectF(left, top + room, width, qMax<qreal>(1, unit / 4)), QColor(0xFF17354A));
        painter.drawText(QRectF(left, top + room + unit, width, captionHeight), Qt::AlignLeft | Qt::AlignTop,
                         captions[side]);
    }
    painter.restore();
    return room + unit + captionHeight;
}

}
