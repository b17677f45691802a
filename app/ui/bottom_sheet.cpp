#include "bottom_sheet.h"

#include "theme.h"
#include "widget_kind.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

constexpr int widestSheet = 640;
// How far the panel must be dragged down to be dismissed.
constexpr int dismissDistance = 80;

}

BottomSheet::BottomSheet(QWidget* anchor, QWidget* content)
    : Overlay(anchor), inner(content), slide(new QPropertyAnimation(panel(), "geometry", this))
{
    theme::setKind(panel(), theme::Kind::SheetPanel);
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(24, 12, 24, 24);
    layout->setSpacing(12);
    auto* handle = new QFrame(panel());
    handle->setFixedSize(32, 4);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addWidget(content);
    slide->setDuration(theme::themeAnimationMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
}

QRect BottomSheet::panelGeometry(const QRect& area) const
{
    const int width = qMin(area.width(), widestSheet);
    const int height = qMin(panelHeightFor(width), area.height() * 9 / 10);
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
}

void BottomSheet::animateIn()
{
    const QRect target = panelGeometry(rect());
    slide->stop();
    slide->setStartValue(target.translated(0, target.height()));
    slide->setEndValue(target);
    slide->start();
}

void BottomSheet::animateOut(std::function<void()> finished)
{
    const QRect from = panel()->geometry();
    slide->stop();
    slide->disconnect(this);
    slide->setStartValue(from);
    slide->setEndValue(from.translated(0, rect().bottom() + 1 - from.top()));
    connect(slide, &QPropertyAnimation::finished, this, [finished = std::move(finished)] { finished(); });
    slide->start();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A window resized while the sheet slides in: the sheet goes straight to its new place.
    if (event->type() == QEvent::Resize && watched == parentWidget() && !isClosing())
        slide->stop();
    return Overlay::eventFilter(watched, event);
}

void BottomSheet::mousePressEvent(QMouseEvent* event)
{
    // A press on the panel that no control took may start a drag downwards.
    const bool onPanel = panel()->geometry().contains(event->position().toPoint());
    if (!isClosing() && event->button() == Qt::LeftButton && onPanel) {
        event->accept();
        slide->stop();
        dragging = true;
        dragFrom = event->globalPosition().y();
        return;
    }
    Overlay::mousePressEvent(event);
}

void BottomSheet::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return;
    const QRect rest = panelGeometry(rect());
    panel()->move(rest.left(), rest.top() + qMax(0, int(event->globalPosition().y() - dragFrom)));
}

void BottomSheet::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging || event->button() != Qt::LeftButton)
        return;
    dragging = false;
    if (event->globalPosition().y() - dragFrom > dismissDistance)
        reject();
    else
        settleBack();
}

void BottomSheet::settleBack()
{
    slide->stop();
    slide->setStartValue(panel()->geometry());
    slide->setEndValue(panelGeometry(rect()));
    slide->start();
}
