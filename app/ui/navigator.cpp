#include "navigator.h"

#include "double_click_guard.h"

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent)
{
    double_click_guard::install();
    // Every change of the screen on top goes through here: push, replace, back.
    connect(this, &QStackedWidget::currentChanged, this, [] { double_click_guard::screensChanged(); });
}

void Navigator::push(QWidget* page)
{
    setCurrentIndex(addWidget(page));
}

void Navigator::replace(QWidget* page)
{
    QWidget* old = top();
    push(page);
    if (old)
        discard(old);
}

void Navigator::replace(QWidget* old, QWidget* page)
{
    const int place = indexOf(old);
    if (place < 0 || old == top()) {
        replace(page);
        return;
    }
    insertWidget(place, page);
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
}

void Navigator::pop()
{
    if (count() <= 1)
        return;
    discard(top());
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
    removeWidget(page);
    page->hide();
    page->deleteLater();
}
