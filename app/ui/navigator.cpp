#include "navigator.h"

#include "double_click_guard.h"

#include <QApplication>

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent)
{
    double_click_guard::install();
    // Every change of the screen on top goes through here: push, replace, back.
    connect(this, &QStackedWidget::currentChanged, this, [] { double_click_guard::screensChanged(); });
}

void Navigator::push(QWidget* page)
{
    if (QWidget* under = top()) {
        // The focus may be out of the window, in a dialog over it: the screen remembers its own.
        QWidget* focus = QApplication::focusWidget();
        focusUnder.insert(page, under->isAncestorOf(focus) ? focus : under->focusWidget());
    }
    setCurrentIndex(addWidget(page));
}

void Navigator::replace(QWidget* page)
{
    QWidget* old = top();
    // The new screen takes the old one's place, and with it the focus to give back under it.
    const QPointer<QWidget> under = focusUnder.value(old);
    push(page);
    if (old)
        discard(old);
    focusUnder.insert(page, under);
}

void Navigator::replace(QWidget* old, QWidget* page)
{
    const int place = indexOf(old);
    if (place < 0 || old == top()) {
        replace(page);
        return;
    }
    insertWidget(place, page);
    focusUnder.insert(page, focusUnder.value(old));
    discard(old);
}

void Navigator::replaceAll(QWidget* page)
{
    QList<QWidget*> old;
    for (int i = 0; i < count(); ++i)
        old.append(widget(i));
    push(page);
    for (QWidget* screen : old)
        discard(screen);
    focusUnder.remove(page);
}

void Navigator::pop()
{
    if (count() <= 1)
        return;
    QWidget* leaving = top();
    QWidget* below = widget(count() - 2);
    const QPointer<QWidget> back = focusUnder.value(leaving);
    const QWidget* focus = QApplication::focusWidget();
    // A focus elsewhere in the window (outside the screen that leaves) stays where it is.
    const bool focusLeaves = !focus || leaving->isAncestorOf(focus) || focus->window() != window();
    if (focusLeaves && back && below->isAncestorOf(back) && back->isEnabled() && back->focusPolicy() != Qt::NoFocus
        && back->isVisibleTo(below)) {
        // The control takes the focus while the leaving screen still shows: hidden with the focus
        // in it, that screen would pass it on to the window's next control, the title bar's first
        // icon, on its way back.
        below->show();
        back->setFocus(Qt::OtherFocusReason);
    }
    discard(leaving);
    setCurrentIndex(count() - 1);
}

QWidget* Navigator::top() const
{
    return count() ? widget(count() - 1) : nullptr;
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(parent))
            return navigator;
    return nullptr;
}

void Navigator::discard(QWidget* page)
{
    focusUnder.remove(page);
    removeWidget(page);
    page->hide();
    page->deleteLater();
}
