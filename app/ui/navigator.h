#pragma once

#include <QHash>
#include <QPointer>
#include <QStackedWidget>

// The navigation history: screens stacked on top of each other, only the top one visible. A removed
// screen is deleted once control returns to the event loop, so code still running in it finishes first.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);

    void push(QWidget* page);
    // The top screen leaves the history and `page` takes its place.
    void replace(QWidget* page);
    // `old` leaves the history and `page` takes its place there; a screen opened on top of `old`
    // stays on top.
    void replace(QWidget* old, QWidget* page);
    // `page` becomes the only screen.
    void replaceAll(QWidget* page);
    // Back: the top screen leaves; the one below shows again, unchanged, and the control that had the
    // focus there when the top screen opened has it again.
    void pop();

    QWidget* top() const;
    int depth() const { return count(); }

    // The navigator that shows `widget`, or null.
    static Navigator* of(const QWidget* widget);

private:
    void discard(QWidget* page);

    // For each screen opened by push, the control of the screen under it that had the focus then.
    QHash<const QWidget*, QPointer<QWidget>> focusUnder;
};
