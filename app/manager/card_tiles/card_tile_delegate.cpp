/*
 * Measures and paints card tiles for a list view. sizeHint asks the model just whether the row has
 * a footer, while paint fetches the whole tile and works downwards through frame, header, divider,
 * facts and footer. The two share the height helpers but repeat the spacings between the parts, so
 * a spacing changed in one must be changed in the other. Texts are fitted through the tips member,
 * which helpEvent asks first for a tooltip.
 */
#include "card_tile_delegate.h"

#include "manager/card_tiles/card_tile_model.h"
#include "ui/card_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int padding = 20;
constexpr int avatarSize = 44;
constexpr int factIcon = 18;

QFont titleFont()
{
    return theme::font(11, QFont::Bold);
}
QFont subtitleFont()
{
    return theme::font(9.5);
}
QFont amountFont()
{
    return theme::font(12, QFont::Bold);
}
QFont factLabelFont()
{
    return theme::font(8.5);
}
QFont factValueFont()
{
    return theme::font(10.5, QFont::Bold);
}

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// The avatar's height counts even for tiles without one, so headers are equally tall in both
// cases. Text lines of 18 and 15 need 35, so the avatar's 44 wins.
int headerHeight()
{
    return qMax(avatarSize, lineHeight(titleFont()) + 2 + lineHeight(subtitleFont()));
}

// Icon, label and value stacked with 2 pixels between them; paint places them with the same steps.
int factsHeight()
{
    return factIcon + 2 + lineHeight(factLabelFont()) + 2 + lineHeight(factValueFont());
}

// `shown` is the text already fitted to the rectangle's width.
void drawLine(QPainter* painter, const QRect& rect, const QFont& font, const QColor& colour, const QString& shown,
              Qt::Alignment alignment = Qt::AlignLeft)
{
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(rect, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

}

CardTileDelegate::CardTileDelegate(bool clickable, QObject* parent) : QStyledItemDelegate(parent), clickable(clickable)
{
}

int CardTileDelegate::tileHeight(bool withFooter) const
{
    // With a header of 44 and facts of 50 this is 20 + 44 + 14 + 1 + 14 + 50 + 20 = 163, and the
    // gap makes it 179.
    int height = padding + headerHeight() + 14 + 1 + 14 + factsHeight() + padding;
    if (withFooter)
        height += 12 + lineHeight(subtitleFont());
    return height + gap;
}

QSize CardTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A model of another type is measured as having no footer.
    const auto* model = qobject_cast<const CardTileModel*>(index.model());
    const bool footer = model && model->hasFooter(index.row());
    // A tile takes the whole width of the list.
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        width = view->viewport()->width();
    return QSize(qMax(0, width), tileHeight(footer));
}

void CardTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const CardTileModel*>(index.model());
    // Returning before save keeps the save and restore calls paired.
    if (!model)
        return;
    const CardTile& tile = model->tile(index.row());
    painter->save();
    tips.startRow(index);
    // Pass the same font and width as the drawing that follows, since drawLine neither shortens
    // nor wraps.
    const auto fitted = [&](const QFont& font, const QString& text, int width) {
        return tips.elided(index, QFontMetrics(font), text, width);
    };
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // The row's height includes the gap below the tile, so it is taken off before the frame is
    // drawn: 179 becomes 163.
    const QRect card = option.rect.adjusted(0, 0, 0, -gap);
    card_frame::paint(*painter, card, card_frame::of(option, clickable));

    const QRect inner = card.adjusted(padding, padding, -padding, -padding);
    int x = inner.left();
    const int headerTop = inner.top();
    const int header = headerHeight();
    if (tile.avatar) {
        const QRect circle(x, headerTop + (header - avatarSize) / 2, avatarSize, avatarSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::primaryContainer);
        painter->drawEllipse(circle);
        painter->setFont(icons::font(22));
        painter->setPen(theme::primary);
        painter->drawText(circle, Qt::AlignCenter, QStringLiteral("credit_card"));
        x += avatarSize + 14;
    }
    int right = inner.right();
    // The amount takes its room first and the title gets the rest. The cap is half the inner
    // width: of 300, a measured 80 takes 86, while a measured 200 takes 150 and is fitted to that.
    if (!tile.amount.isEmpty()) {
        const int width = QFontMetrics(amountFont()).horizontalAdvance(tile.amount);
        // A little room over the measured width: the painter's metrics may round up.
        const int shownWidth = qMin(width + 6, inner.width() / 2);
        drawLine(painter, QRect(inner.right() - shownWidth + 1, headerTop, shownWidth, header), amountFont(),
                 theme::onSurface, fitted(amountFont(), tile.amount, shownWidth), Qt::AlignRight);
        right -= shownWidth + 12;
    }
    // QRect::right() is the last pixel inside, hence the 1: from 20 to 319 is 300 wide. A very
    // narrow tile gives 0 instead of a negative width.
    const int textWidth = qMax(0, right - x + 1);
    const int titleHeight = lineHeight(titleFont());
    const int subtitleHeight = lineHeight(subtitleFont());
    // Centres the two lines as one block: in a header of 44, lines of 18 and 15 start (44 - 18 - 2
    // - 15) / 2 = 4 pixels down.
    const int textTop = headerTop + (header - titleHeight - 2 - subtitleHeight) / 2;
    drawLine(painter, QRect(x, textTop, textWidth, titleHeight), titleFont(), theme::onSurface,
             fitted(titleFont(), tile.title, textWidth));
    drawLine(painter, QRect(x, textTop + titleHeight + 2, textWidth, subtitleHeight), subtitleFont(), theme::muted,
             fitted(subtitleFont(), tile.subtitle, textWidth));

    const int dividerY = headerTop + header + 14;
    painter->fillRect(QRect(inner.left(), dividerY, inner.width(), 1), theme::fieldBorder);

    const int factsTop = dividerY + 1 + 14;
    const int share = inner.width() / 3;
    for (int column = 0; column < 3; ++column) {
        const CardTile::Fact& fact = tile.facts[std::size_t(column)];
        const int left = inner.left() + column * share;
        // The first two columns leave 8 pixels before the next, and the last takes what the
        // division left over: an inner width of 302 gives 92, 92 and 102.
        const int width = column == 2 ? inner.right() - left + 1 : share - 8;
        painter->setFont(icons::font(factIcon));
        painter->setPen(theme::secondary);
        painter->drawText(QRect(left, factsTop, factIcon, factIcon), Qt::AlignCenter, fact.icon);
        const int labelTop = factsTop + factIcon + 2;
        const int labelHeight = lineHeight(factLabelFont());
        drawLine(painter, QRect(left, labelTop, width, labelHeight), factLabelFont(), theme::muted,
                 fitted(factLabelFont(), fact.label, width));
        drawLine(painter, QRect(left, labelTop + labelHeight + 2, width, lineHeight(factValueFont())), factValueFont(),
                 theme::onSurface, fitted(factValueFont(), fact.value, width));
    }

    // The height for this line was reserved from the model's hasFooter, so that answer must agree
    // with the tile's footer text.
    if (!tile.footer.isEmpty())
        drawLine(painter, QRect(inner.left(), factsTop + factsHeight() + 12, inner.width(), lineHeight(subtitleFont())),
                 subtitleFont(), theme::muted, fitted(subtitleFont(), tile.footer, inner.width()));
    painter->restore();
}

bool CardTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    return tips.showFor(event, view, index) || QStyledItemDelegate::helpEvent(event, view, option, index);
}
