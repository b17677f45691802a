#include "badge.h"

#include "accessibility.h"
#include "icons.h"

#include <QPainter>

Badge::Badge(const QString& text, const QFont& font, int diameter, const QColor& ink, const QColor& fill, QWidget* parent)
    : QLabel(text, parent), fill(fill), cornerRadius(diameter / 2)
{
    setFont(font);
    setFixedSize(diameter, diameter);
    setAlignment(Qt::AlignCenter);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ink);
    setPalette(colours);
}

Badge* Badge::icon(const QString& name, int glyphSize, int diameter, const QColor& ink, const QColor& fill,
                   QWidget* parent)
{
    auto* badge = new Badge(name, icons::font(glyphSize), diameter, ink, fill, parent);
    // The glyph's ligature name is no text to read out.
    accessibility::setDecorative(badge);
    return badge;
}

void Badge::setCornerRadius(int radius)
{
    cornerRadius = radius;
    update();
}

void Badge::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.end();
    QLabel::paintEvent(event);
}
