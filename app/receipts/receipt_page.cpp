#include "receipt_page.h"

#include "values/text_format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

namespace receipt_page {

namespace {

const QColor ink(0xFF17354A);
const QColor brand(0xFF07314E);
const QColor grey(0xFF6B7B88);
const QColor rule(0xFFD5E3EB);

// The width of an A5 page in points.
constexpr qreal pageWidthPoints = 419.5;

// A font of `points` on an A5 page, scaled to the page drawn: a small preview on screen shows the page
// as it prints, at any resolution.
QFont font(qreal points, QFont::Weight weight, const QRectF& area)
{
    QFont result(QStringLiteral("Noto Sans"));
    result.setPixelSize(qMax(1, qRound(points * area.width() / pageWidthPoints)));
    result.setWeight(weight);
    return result;
}

}

QList<QPair<QString, QString>> lines(const Receipt& receipt)
{
    QList<QPair<QString, QString>> result;
    const auto add = [&](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty())
            result.append({label, value});
    };
    add(QStringLiteral("Opération"), receipt.operation);
    add(QStringLiteral("Montant"), text_format::amountText(receipt.amount));
    add(receipt.referenceLabel, receipt.reference);
    add(QStringLiteral("Client"), receipt.clientName);
    add(QStringLiteral("Code client"), receipt.clientCode);
    add(QStringLiteral("Enregistrée le"), receipt.recordedAt.isValid()
                                              ? receipt.recordedAt.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm:ss"))
                                              : QString());
    add(QStringLiteral("Responsable"), receipt.managerName);
    return result;
}

void paint(QPainter& painter, const QRectF& area, const Receipt& receipt, const QImage& logo)
{
    const qreal unit = area.width() / 100; // a hundredth of the page's width
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(area, Qt::white);
    const QRectF inner = area.adjusted(8 * unit, 8 * unit, -8 * unit, -8 * unit);
    qreal y = inner.top();

    // The program's name beside its logo.
    const qreal logoSide = 14 * unit;
    if (!logo.isNull())
        painter.drawImage(QRectF(inner.left(), y, logoSide, logoSide), logo);
    painter.setPen(brand);
    painter.setFont(font(18, QFont::Bold, area));
    painter.drawText(QRectF(inner.left() + logoSide + 4 * unit, y, inner.width() - logoSide - 4 * unit, logoSide),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SAVO-VODARIZ"));
    y += logoSide + 6 * unit;

    painter.setPen(ink);
    painter.setFont(font(16, QFont::Bold, area));
    const qreal titleHeight = QFontMetricsF(painter.font()).height();
    painter.drawText(QRectF(inner.left(), y, inner.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    y += titleHeight + 2 * unit;
    painter.fillRect(QRectF(inner.left(), y, inner.width(), qMax<qreal>(1, unit / 4)), rule);
    y += 4 * unit;

    // One line per fact: the label in grey on the left, the value beside it.
    const QFont labelFont = font(11, QFont::Normal, area);
    const QFont valueFont = font(11, QFont::DemiBold, area);
    const qreal labelWidth = 32 * unit;
    for (const auto& [label, value] : lines(receipt)) {
        const QRectF valueBox(inner.left() + labelWidth, y, inner.width() - labelWidth, area.height());
        const QRectF used = QFontMetricsF(valueFont).boundingRect(valueBox, Qt::TextWordWrap, value);
        painter.setFont(labelFont);
        painter.setPen(grey);
        painter.drawText(QRectF(inner.left(), y, labelWidth, used.height()), Qt::AlignLeft | Qt::AlignTop, label);
        painter.setFont(valueFont);
        painter.setPen(ink);
        painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
        y += used.height() + 2.5 * unit;
    }

    // Signed on paper by both: the client who paid, and the collector who took the money.
    y += 2 * unit;
    y += receipt_document::paintSignatures(painter, inner, y, unit, font(9, QFont::Normal, area));

    y += 5 * unit;
    painter.fillRect(QRectF(inner.left(), y, inner.width(), qMax<qreal>(1, unit / 4)), rule);
    y += 3 * unit;
    painter.setFont(font(9, QFont::Normal, area));
    painter.setPen(grey);
    painter.drawText(QRectF(inner.left(), y, inner.width(), area.bottom() - y),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, madeBy);
    painter.restore();
}

QString fileName(const Receipt& receipt)
{
    // Plain ASCII without spaces: the name travels in a file address to the system's launcher, which
    // on Windows does not read every encoded character back. Anything else in the code becomes "-".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString code = receipt.reference.trimmed().left(40);
    code.replace(unsafe, QStringLiteral("-"));
    QString name = QStringLiteral("Recu_") + receipt.recordedAt.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    if (!code.isEmpty())
        name += QLatin1Char('_') + code;
    return name + QStringLiteral(".pdf");
}

bool savePdf(const Receipt& receipt, const QImage& logo, const QString& path)
{
    return receipt_document::savePdf(document(receipt), logo, path);
}

ReceiptDocument document(const Receipt& receipt)
{
    ReceiptDocument result;
    result.title = title;
    result.fileName = fileName(receipt);
    result.pageSize = QPageSize::A5;
    result.pageCount = [](const QRectF&) { return 1; };
    result.paint = [receipt](QPainter& painter, const QRectF& page, int, const QImage& logo) {
        paint(painter, page, receipt, logo);
    };
    QStringList said{title};
    for (const auto& [label, value] : lines(receipt))
        said << label + QStringLiteral(" : ") + value;
    result.spokenText = said.join(QStringLiteral(", "));
    return result;
}

}
