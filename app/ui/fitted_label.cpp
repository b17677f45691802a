#include "fitted_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Taller than any text a label shows, for measuring with QFontMetrics.
constexpr int unbounded = 1 << 24;

}

FittedLabel::FittedLabel(const QString& text, Fit fit, QWidget* parent) : QLabel(text, parent), fitting(fit)
{
    // Texts from the server are shown as written, never as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(fit == Fit::Wrap);
}

void FittedLabel::setFit(Fit fit)
{
    fitting = fit;
    setWordWrap(fit == Fit::Wrap);
    refreshToolTip();
    updateGeometry();
    update();
}

int FittedLabel::extraWidth() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int FittedLabel::extraHeight() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

bool FittedLabel::wrapsBetweenWords(int textWidth) const
{
    textWidth = qMax(1, textWidth);
    if (measured.width != textWidth || measured.text != text() || measured.font != font()) {
        const QRect lines = fontMetrics().boundingRect(QRect(0, 0, textWidth, unbounded), Qt::TextWordWrap, text());
        measured = {text(), font(), textWidth, lines.width() <= textWidth};
    }
    return measured.betweenWords;
}

qreal FittedLabel::layOutBroken(QTextLayout& layout, int textWidth) const
{
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, textWidth));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QSize FittedLabel::sizeHint() const
{
    // A long text asks for a comfortable line, not for its whole length.
    const int comfortable = fontMetrics().averageCharWidth() * 80 + extraWidth();
    const QSize plain = QLabel::sizeHint();
    if (plain.width() <= comfortable)
        return plain;
    return QSize(comfortable, fitting == Fit::Wrap ? heightForWidth(comfortable) : plain.height());
}

QSize FittedLabel::minimumSizeHint() const
{
    // A few characters at least, and never more than the text itself needs.
    const QSize plain = QLabel::minimumSizeHint();
    const int narrowest = fontMetrics().averageCharWidth() * 4 + extraWidth();
    return QSize(qMin(plain.width(), narrowest),
                 fitting == Fit::Wrap ? fontMetrics().height() + extraHeight() : plain.height());
}

int FittedLabel::heightForWidth(int width) const
{
    // A text whose words each fit a line takes the height a plain label gives it.
    if (fitting != Fit::Wrap || wrapsBetweenWords(width - extraWidth()))
        return QLabel::heightForWidth(width);
    QTextLayout layout;
    return qMax(fontMetrics().height(), qRound(layOutBroken(layout, width - extraWidth()))) + extraHeight();
}

QString FittedLabel::shownText() const
{
    if (fitting == Fit::Wrap)
        return text();
    const int width = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, width));
}

void FittedLabel::refreshToolTip()
{
    const bool cut = fitting == Fit::Elide && shownText() != text();
    // The whole text as written, never as markup.
    setToolTip(cut ? Qt::convertFromPlainText(text(), Qt::WhiteSpaceNormal) : QString());
}

void FittedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refreshToolTip();
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    // The text may have changed since the last size: the tooltip follows what is drawn.
    refreshToolTip();
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (fitting == Fit::Elide || wrapsBetweenWords(area.width())) {
        // Drawn as a plain label draws it.
        const int flags = int(alignment()) | (fitting == Fit::Wrap ? Qt::TextWordWrap : 0);
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shownText(), foregroundRole());
        return;
    }
    // A word wider than the line is broken where the line ends.
    QTextLayout layout;
    const qreal height = layOutBroken(layout, area.width());
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}
