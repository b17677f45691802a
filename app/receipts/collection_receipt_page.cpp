#include "collection_receipt_page.h"

#include "receipts/page_ink.h"
#include "receipts/qr_code.h"
#include "receipts/receipt_facts.h"
#include "receipts/receipt_page.h"
#include "values/french_words.h"
#include "values/text_format.h"

#include <QFontMetricsF>
#include <QPainter>

#include <array>
#include <memory>
#include <optional>

namespace collection_receipt_page {

namespace {

using Outcome = CollectionReceipt::Line::Outcome;

using page_ink::brand;
using page_ink::rule;
const QColor& ink = page_ink::blueInk;
const QColor& grey = page_ink::blueGrey;
const QColor unknownInk(0xFFA65C00);
const QColor unknownTint(0xFFFFF3E0);

// The width of an A4 page in points.
constexpr qreal pageWidthPoints = 595.0;
// Pages are laid out on a sheet of this width in its own units (tenths of a point) and drawn scaled
// to the device, so that a preview of a few hundred pixels and a 300 dpi file break their pages at
// the same lines: laid out in each device's pixels, rounded font sizes gave a 300-line round 10
// pages on screen and 11 in the file.
constexpr qreal layoutWidth = 10 * pageWidthPoints;

QRectF layoutSheet(const QRectF& page)
{
    return QRectF(0, 0, layoutWidth, page.width() > 0 ? page.height() * layoutWidth / page.width() : 0);
}

QFont font(qreal points, QFont::Weight weight, const QRectF& page)
{
    QFont result(QStringLiteral("Noto Sans"));
    result.setPixelSize(qMax(1, qRound(points * page.width() / pageWidthPoints)));
    result.setWeight(weight);
    return result;
}

QString plural(int count, const char* one, const char* many)
{
    return QString::fromUtf8(count == 1 ? one : many).arg(count);
}

// Where everything goes on pages of one area, all in the painter's device pixels.
struct Layout {
    explicit Layout(const QRectF& page)
        : unit(page.width() / 100), inner(page.adjusted(7 * unit, 7 * unit, -7 * unit, -7 * unit)),
          text(font(9.5, QFont::Normal, page)), bold(font(9.5, QFont::DemiBold, page)),
          small(font(8.5, QFont::Normal, page)), titleFont(font(18, QFont::Bold, page)),
          brandFont(font(16, QFont::Bold, page)), rowHeight(QFontMetricsF(text).height() * 1.7)
    {
    }

    qreal unit;
    QRectF inner;
    QFont text, bold, small, titleFont, brandFont;
    qreal rowHeight;

    // The heading of the first page: brand, title, the round's facts, the table's titles.
    qreal firstHeading(int factRows) const
    {
        return 12 * unit + QFontMetricsF(titleFont).height() + 3 * unit + factRows * rowHeight + 3 * unit + rowHeight;
    }
    // The heading of a following page: one line, then the table's titles.
    qreal laterHeading() const { return rowHeight + 2 * unit + rowHeight; }
    // The totals, the signatures and the note.
    qreal foot(int totalLines) const
    {
        return 4 * unit + totalLines * rowHeight + 4 * unit + 16 * unit + unit + QFontMetricsF(small).height()
               + 6 * unit + 2 * QFontMetricsF(small).height();
    }
    // Room kept at the bottom of every page for its number.
    qreal pageNumber() const { return QFontMetricsF(small).height() + 2 * unit; }
    int rowsIn(qreal height) const { return qMax(1, int(height / rowHeight)); }
};

// The round's facts under the title.
std::vector<std::pair<QString, QString>> facts(const CollectionReceipt& receipt)
{
    std::vector<std::pair<QString, QString>> result;
    if (!receipt.number.isEmpty())
        result.push_back({QStringLiteral("Reçu n°"), receipt.number});
    const QString when = receipt.recordedAt.isValid()
                             ? receipt.recordedAt.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm:ss"))
                             : QString();
    result.push_back({QStringLiteral("Collecte"), receipt.sheetName});
    result.push_back({QStringLiteral("Envoyée le"), when});
    result.push_back({QStringLiteral("Responsable"), receipt.managerName});
    return result;
}

// The lines of each page, and whether the last page still has room for the foot.
struct Pages {
    std::vector<std::pair<int, int>> rows; // first line, count
};

Pages pagesFor(const CollectionReceipt& receipt, const QRectF& page)
{
    const Layout layout(page);
    const qreal usable = layout.inner.height() - layout.pageNumber();
    const int total = int(receipt.lines.size());
    const int footLines = int(totals(receipt).size());
    Pages pages;
    int next = 0;
    qreal used = layout.firstHeading(int(facts(receipt).size()));
    do {
        const int fit = layout.rowsIn(usable - used);
        const int taken = qMin(fit, total - next);
        pages.rows.push_back({next, taken});
        next += taken;
        used += taken * layout.rowHeight;
        if (next < total)
            used = layout.laterHeading();
    } while (next < total);
    // The foot goes under the last lines, or alone on a page of its own.
    if (used + layout.foot(footLines) > usable)
        pages.rows.push_back({total, 0});
    return pages;
}

void drawCell(QPainter& painter, const QRectF& cell, const QFont& font, const QColor& colour, const QString& text,
              Qt::Alignment alignment = Qt::AlignLeft)
{
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, cell.width());
    painter.drawText(cell, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

// The table's columns: holder, code, card, amount, outcome.
std::array<QRectF, 5> columns(const Layout& layout, qreal top)
{
    const QRectF& inner = layout.inner;
    const qreal widths[] = {0.27, 0.13, 0.13, 0.15, 0.32};
    std::array<QRectF, 5> cells;
    qreal x = inner.left();
    for (size_t i = 0; i < cells.size(); ++i) {
        const qreal width = inner.width() * widths[i];
        cells[i] = QRectF(x, top, width - layout.unit, layout.rowHeight);
        x += width;
    }
    return cells;
}

void paintTableTitles(QPainter& painter, const Layout& layout, qreal top)
{
    const auto cells = columns(layout, top);
    const QString titles[] = {QStringLiteral("Titulaire"), QStringLiteral("Code"), QStringLiteral("Carte"),
                              QStringLiteral("Montant"), QStringLiteral("Résultat")};
    for (size_t i = 0; i < cells.size(); ++i)
        drawCell(painter, cells[i], layout.bold, grey, titles[i], i == 3 ? Qt::AlignRight : Qt::AlignLeft);
    painter.fillRect(QRectF(layout.inner.left(), top + layout.rowHeight - layout.unit / 4, layout.inner.width(),
                            qMax<qreal>(1, layout.unit / 4)),
                     rule);
}

void paintLine(QPainter& painter, const Layout& layout, qreal top, const CollectionReceipt::Line& line)
{
    const bool unknown = line.outcome == Outcome::Unknown;
    if (unknown)
        painter.fillRect(QRectF(layout.inner.left(), top, layout.inner.width(), layout.rowHeight), unknownTint);
    const auto cells = columns(layout, top);
    drawCell(painter, cells[0], layout.text, ink, line.holderName);
    drawCell(painter, cells[1], layout.text, ink, line.holderCode);
    drawCell(painter, cells[2], layout.text, ink, line.cardCode);
    drawCell(painter, cells[3], layout.bold, ink, text_format::exactAmountSum({line.amount}), Qt::AlignRight);
    drawCell(painter, cells[4], unknown ? layout.bold : layout.text,
             unknown ? unknownInk : (line.outcome == Outcome::Refused ? grey : ink), outcomeText(line));
}

void paintPage(QPainter& painter, const QRectF& page, int index, const QImage& logo, const CollectionReceipt& receipt,
               const Pages& pages)
{
    const Layout layout(page);
    const QRectF& inner = layout.inner;
    const qreal unit = layout.unit;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(page, Qt::white);
    qreal y = inner.top();
    if (index == 0) {
        const qreal logoSide = 9 * unit;
        if (!logo.isNull())
            painter.drawImage(QRectF(inner.left(), y, logoSide, logoSide), logo);
        painter.setPen(brand);
        painter.setFont(layout.brandFont);
        const QString company = receipt.companyName.isEmpty() ? QStringLiteral("SAVO-VODARIZ") : receipt.companyName;
        painter.drawText(QRectF(inner.left() + logoSide + 3 * unit, y, inner.width() * 0.7, logoSide),
                         Qt::AlignLeft | Qt::AlignVCenter, company);
        if (!receipt.number.isEmpty()) {
            // The copy's mark: filled for the original, outlined for a duplicate.
            const QString mark =
                receipt.copy == Receipt::Copy::Original ? QStringLiteral("ORIGINAL") : QStringLiteral("DUPLICATA");
            const QFontMetricsF metrics(layout.bold);
            const QSizeF size(metrics.horizontalAdvance(mark) + 3 * unit, metrics.height() + 1.2 * unit);
            const QRectF box(QPointF(inner.right() - size.width(), y + (logoSide - size.height()) / 2), size);
            painter.save();
            if (receipt.copy == Receipt::Copy::Original) {
                painter.fillRect(box, brand);
                painter.setPen(Qt::white);
            } else {
                painter.setPen(QPen(QColor(0xFF9A2B1E), unit / 4));
                painter.drawRect(box);
            }
            painter.setFont(layout.bold);
            painter.drawText(box, Qt::AlignCenter, mark);
            painter.restore();
        }
        y += 12 * unit;
        painter.setPen(ink);
        painter.setFont(layout.titleFont);
        const qreal titleHeight = QFontMetricsF(layout.titleFont).height();
        painter.drawText(QRectF(inner.left(), y, inner.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
        const std::vector<std::pair<QString, QString>> rows = facts(receipt);
        // The QR code at the right of the title and the facts, its check value under it.
        qreal valuesWidth = inner.width() - 25 * unit;
        const std::optional<qr_code::Matrix> code =
            receipt.number.isEmpty() ? std::nullopt : qr_code::encode(receipt_facts::qrText(receipt));
        if (code) {
            const qreal small = QFontMetricsF(layout.small).height();
            const qreal side = titleHeight + 3 * unit + rows.size() * layout.rowHeight - small;
            const qreal border = side * 4 / (code->width + 8);
            qr_code::paint(painter, QRectF(inner.right() - side + border, y, side, side), *code);
            drawCell(painter, QRectF(inner.right() - 3 * side, y + side, 3 * side, small), layout.small, grey,
                     QStringLiteral("Contrôle : ") + receipt.checkValue, Qt::AlignRight);
            valuesWidth -= side + 2 * unit;
        }
        y += titleHeight + 3 * unit;
        for (const auto& [label, value] : rows) {
            drawCell(painter, QRectF(inner.left(), y, 25 * unit, layout.rowHeight), layout.text, grey, label);
            drawCell(painter, QRectF(inner.left() + 25 * unit, y, valuesWidth, layout.rowHeight), layout.bold, ink,
                     value);
            y += layout.rowHeight;
        }
        y += 3 * unit;
    } else {
        drawCell(painter, QRectF(inner.left(), y, inner.width(), layout.rowHeight), layout.bold, ink,
                 title + QStringLiteral(" (suite) · ") + receipt.sheetName);
        y += layout.rowHeight + 2 * unit;
    }

    const auto [first, count] = pages.rows[size_t(index)];
    if (count > 0) {
        paintTableTitles(painter, layout, y);
        y += layout.rowHeight;
        for (int line = first; line < first + count; ++line) {
            paintLine(painter, layout, y, receipt.lines[line]);
            y += layout.rowHeight;
        }
    }

    if (index == int(pages.rows.size()) - 1) {
        y += 4 * unit;
        for (const QString& sentence : totals(receipt)) {
            const bool unknown = sentence.startsWith(QStringLiteral("À vérifier"));
            drawCell(painter, QRectF(inner.left(), y, inner.width(), layout.rowHeight), layout.bold,
                     unknown ? unknownInk : ink, sentence);
            y += layout.rowHeight;
        }
        y += 4 * unit;
        y += receipt_document::paintSignatures(painter, inner, y, unit, layout.small);
        y += 6 * unit;
        painter.setFont(layout.small);
        painter.setPen(grey);
        painter.drawText(QRectF(inner.left(), y, inner.width(), inner.bottom() - y),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, receipt_page::madeBy);
    }
    if (pages.rows.size() > 1)
        drawCell(painter,
                 QRectF(inner.left(), inner.bottom() - QFontMetricsF(layout.small).height(), inner.width(),
                        QFontMetricsF(layout.small).height()),
                 layout.small, grey, QStringLiteral("Page %1 sur %2").arg(index + 1).arg(pages.rows.size()),
                 Qt::AlignRight);
    painter.restore();
}

}

QString outcomeText(const CollectionReceipt::Line& line)
{
    switch (line.outcome) {
    case Outcome::Recorded:
        if (line.verified)
            return QStringLiteral("Enregistré (vérifié)");
        return line.afterUnknown ? QStringLiteral("Enregistré (renvoi)") : QStringLiteral("Enregistré");
    case Outcome::NotRecorded: return QStringLiteral("Non enregistré (vérifié)");
    case Outcome::Refused: return QStringLiteral("Refusé : ") + line.refusal;
    case Outcome::Unknown: return QStringLiteral("INCONNU : à vérifier");
    }
    return QString();
}

QStringList totals(const CollectionReceipt& receipt)
{
    QStringList result;
    const int recorded = receipt.countOf(Outcome::Recorded);
    result << plural(recorded, "Total enregistré : %1 dépôt, ", "Total enregistré : %1 dépôts, ")
                  + text_format::exactAmountSum(receipt.amountsOf(Outcome::Recorded));

    if (const int again = receipt.recordedAfterUnknown())
        result << plural(again,
                         "À vérifier : dont %1 renvoyé après un résultat inconnu de la même carte, peut-être en double",
                         "À vérifier : dont %1 renvoyés après un résultat inconnu de la même carte, peut-être en double");
    if (const int unknown = receipt.countOf(Outcome::Unknown))
        result << plural(unknown, "À vérifier avant de compter la caisse : %1 dépôt au résultat inconnu, ",
                         "À vérifier avant de compter la caisse : %1 dépôts au résultat inconnu, ")
                      + text_format::exactAmountSum(receipt.amountsOf(Outcome::Unknown));
    if (const int refused = receipt.countOf(Outcome::Refused))
        result << plural(refused, "Refusé, non enregistré : %1 dépôt, ", "Refusés, non enregistrés : %1 dépôts, ")
                      + text_format::exactAmountSum(receipt.amountsOf(Outcome::Refused));
    // The recorded total in words, added as the figure is: exactly.
    const QString sum = text_format::exactAmountSum(receipt.amountsOf(Outcome::Recorded));
    const QString words = french_words::amount(sum.chopped(5).toDouble());
    if (!words.isEmpty())
        result << QStringLiteral("Total enregistré en lettres : ") + words;
    return result;
}

QString fileName(const CollectionReceipt& receipt)
{
    if (!receipt.number.isEmpty())
        return QStringLiteral("Collecte_") + receipt.number
               + (receipt.copy == Receipt::Copy::Duplicate ? QStringLiteral("_DUPLICATA") : QString())
               + QStringLiteral(".pdf");
    return QStringLiteral("Collecte_") + receipt.recordedAt.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
           + QStringLiteral(".pdf");
}

ReceiptDocument document(const CollectionReceipt& receipt)
{
    auto shared = std::make_shared<const CollectionReceipt>(receipt);
    ReceiptDocument result;
    result.title = title;
    result.fileName = fileName(receipt);
    result.pageSize = QPageSize(QPageSize::A4);
    result.pageCount = [shared](const QRectF& page) { return int(pagesFor(*shared, layoutSheet(page)).rows.size()); };
    result.paint = [shared](QPainter& painter, const QRectF& page, int index, const QImage& logo) {
        const QRectF sheet = layoutSheet(page);
        const Pages pages = pagesFor(*shared, sheet);
        if (index < 0 || size_t(index) >= pages.rows.size() || page.width() <= 0)
            return;
        painter.save();
        painter.translate(page.topLeft());
        painter.scale(page.width() / layoutWidth, page.width() / layoutWidth);
        paintPage(painter, sheet, index, logo, *shared, pages);
        painter.restore();
    };
    QStringList said{title, receipt.sheetName};
    if (!receipt.number.isEmpty())
        said << (receipt.copy == Receipt::Copy::Original ? QStringLiteral("ORIGINAL") : QStringLiteral("DUPLICATA"))
             << QStringLiteral("N° ") + receipt.number;
    for (const CollectionReceipt::Line& line : receipt.lines)
        said << line.holderName + QStringLiteral(" ") + text_format::exactAmountSum({line.amount}) + QStringLiteral(" ")
                    + outcomeText(line);
    said << totals(receipt);
    result.spokenText = said.join(QStringLiteral(", "));
    return result;
}

}
