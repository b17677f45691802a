#include "overlay.h"

#include "accessibility.h"
#include "double_click_guard.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

Overlay::Overlay(QWidget* anchor) : QWidget(anchor->window()), sheet(new QFrame(this))
{
    sheet->setObjectName(QStringLiteral("overlayPanel"));
    sheet->setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    // What it holds is read as a dialog's, apart from the screen under it.
    accessibility::setRole(this, QAccessible::Dialog);
    hide();
    parentWidget()->installEventFilter(this);
    // Closing the screen under it closes it too; nobody is left to hear the outcome.
    connect(anchor, &QObject::destroyed, this, [this] {
        done = true;
        hide();
        deleteLater();
    });
}

void Overlay::open()
{
    double_click_guard::screensChanged();
    previousFocus = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    show();
    raise();
    place();
    animateIn();
    // The first control of the panel takes the focus, or the overlay itself (for Escape).
    setFocus(Qt::PopupFocusReason);
    focusNextPrevChild(true);
}

void Overlay::accept()
{
    finish(true);
}

void Overlay::reject()
{
    finish(false);
}

void Overlay::finish(bool accepted)
{
    if (done)
        return;
    done = true;
    double_click_guard::screensChanged();
    // From here on the window underneath takes the clicks again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (previousFocus)
        previousFocus->setFocus(Qt::PopupFocusReason);
    emit closed(accepted);
    animateOut([self = QPointer<Overlay>(this)] {
        if (self) {
            self->hide();
            self->deleteLater();
        }
    });
}

int Overlay::panelHeightFor(int width) const
{
    QLayout* layout = sheet->layout();
    if (layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return sheet->sizeHint().height();
}

void Overlay::place()
{
    setGeometry(parentWidget()->rect());
    sheet->setGeometry(panelGeometry(rect()));
}

void Overlay::paintEvent(QPaintEvent*)
{
    if (done)
        return;
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void Overlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!sheet->geometry().contains(event->position().toPoint()))
        reject();
}

void Overlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    // Nothing reaches the window underneath.
    event->accept();
}

bool Overlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

bool Overlay::focusNextPrevChild(bool next)
{
    // Tab moves among the panel's controls only.
    QList<QWidget*> chain;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain())
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            chain.append(widget);
    if (chain.isEmpty())
        return true;
    const int current = chain.indexOf(QApplication::focusWidget());
    int target;
    if (current < 0)
        target = next ? 0 : int(chain.size()) - 1;
    else
        target = int((current + (next ? 1 : -1) + chain.size()) % chain.size());
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
