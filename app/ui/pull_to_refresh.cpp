/*
 * Turns mouse drags, wheel steps and F5 over a scrolling area into refreshRequested. The event
 * filter only watches the viewport's events and lets them through, so ordinary scrolling goes on.
 * All three ways end in request, which stays silent while refreshing is set. Only setRefreshing
 * changes that flag, so the owner must pass true when loading begins and false when it ends, also
 * after a failure.
 */
#include "pull_to_refresh.h"

#include "progress_indicator.h"
#include "theme.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A pause longer than this between wheel steps starts a new gesture.
constexpr qint64 gesturePauseMs = 400;
// Wheel units of one notch are 120; a touchpad gives pixels.
constexpr int wheelThreshold = 240;

}

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, QWidget* parent)
    : QWidget(parent), scroll(area), spinner(new ProgressIndicator(28, theme::primary, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    spinner->hide();
    // Mouse and wheel events arrive at the viewport, not at the scroll area around it.
    area->viewport()->installEventFilter(this);

    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 counts only while the focus is on this widget or inside it.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, &PullToRefresh::request);
}

void PullToRefresh::setRefreshing(bool value)
{
    refreshing = value;
    spinner->setVisible(value);
    if (value) {
        placeIndicator();
        // The area became a child after the spinner and would otherwise cover it.
        spinner->raise();
    }
}

bool PullToRefresh::atTop() const
{
    const QScrollBar* bar = scroll->verticalScrollBar();
    return !bar || bar->value() <= bar->minimum();
}

void PullToRefresh::request()
{
    if (refreshing)
        return;
    emit refreshRequested();
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != scroll->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a drag that starts with the content at its top pulls.
        dragging = mouse->button() == Qt::LeftButton && atTop();
        // Global coordinates keep the distance independent of where the viewport lies.
        dragStart = mouse->globalPosition();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (dragging && mouse->button() == Qt::LeftButton) {
            dragging = false;
            if (mouse->globalPosition().y() - dragStart.y() > pullThreshold && atTop())
                request();
        }
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - lastWheel > gesturePauseMs)
            wheelPull = 0;
        lastWheel = now;
        // Momentum of a flick that scrolled to the top is not a pull.
        if (wheel->phase() == Qt::ScrollMomentum)
            break;
        // Pixels count three times, so 80 touchpad pixels reach the threshold of 240 just as two
        // wheel notches of 120 do.
        const int upwards = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() * 3 : wheel->angleDelta().y();
        if (upwards > 0 && atTop()) {
            wheelPull += upwards;
            if (wheelPull >= wheelThreshold) {
                wheelPull = 0;
                request();
            }
        } else {
            // A step downwards, or one taken away from the top, throws away the pull gathered so
            // far.
            wheelPull = 0;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void PullToRefresh::resizeEvent(QResizeEvent*)
{
    placeIndicator();
}

void PullToRefresh::placeIndicator()
{
    spinner->move((width() - spinner->width()) / 2, 16);
}
