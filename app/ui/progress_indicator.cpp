/*
 * Paints a three-quarter arc that a timer turns, with the timer started and stopped by the show
 * and hide events.
 */
#include "progress_indicator.h"

#include "accessibility.h"

#include <QPainter>
#include <QPen>

ProgressIndicator::ProgressIndicator(int diameter, QColor colour, QWidget* parent) : QWidget(parent), colour(colour)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Chargement"));
    accessibility::setRole(this, QAccessible::ProgressBar);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, [this] {
        // Eight degrees every 16 ms make a full turn in 45 ticks, about 0.7 seconds.
        angle = (angle + 8) % 360;
        update();
    });
}

void ProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(2.0, width() / 10.0);
    QPen pen(colour, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt measures arcs in sixteenths of a degree, anticlockwise when positive, so the negated
    // start turns the arc clockwise.
    painter.drawArc(circle, -angle * 16, 270 * 16);
}

void ProgressIndicator::showEvent(QShowEvent*)
{
    timer.start();
}

void ProgressIndicator::hideEvent(QHideEvent*)
{
    timer.stop();
}
