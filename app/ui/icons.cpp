/*
 * Turns an icon name into a filled pixmap, an outlined pixmap or a text label, all drawn with the
 * font from font(). The name is passed as ordinary text, and the font's ligatures turn it into one
 * glyph.
 */
#include "icons.h"

#include "accessibility.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace icons {

QFont font(int pixelSize)
{
    QFont result(QStringLiteral("Material Icons"));
    result.setPixelSize(pixelSize);
    // Without merging, a missing glyph is not borrowed from another font.
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

QIcon icon(const QString& name, const QColor& colour, int pixelSize)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels but painted in logical ones: at ratio 2, a 24 icon has
    // 48 pixels a side.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    painter.end();
    return QIcon(pixmap);
}

QIcon outlinedIcon(const QString& name, const QColor& colour, int pixelSize)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainterPath glyph;
    const QFont glyphFont = font(pixelSize);
    glyph.addText(0, 0, glyphFont, name);
    const QRectF bounds = glyph.boundingRect();
    // The path starts on the baseline at the origin, so its real bounds are used to centre it.
    glyph.translate(QPointF(pixelSize, pixelSize) / 2 - bounds.center());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the icon but stays visible when small: 28 gives 2.0, while 14 would
    // give 1.0 and is raised to 1.2.
    painter.setPen(QPen(colour, qMax(1.2, pixelSize / 14.0)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph);
    painter.end();
    return QIcon(pixmap);
}

QLabel* label(const QString& name, const QColor& colour, int pixelSize, QWidget* parent)
{
    auto* result = new QLabel(name, parent);
    result->setFont(font(pixelSize));
    // The colour is the caller's: a palette colour, as no rule of the style sheet can know it.
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    result->setFixedSize(pixelSize, pixelSize);
    result->setAlignment(Qt::AlignCenter);
    accessibility::setDecorative(result);
    return result;
}

}
