#include "snack_bar.h"

#include "accessibility.h"
#include "theme.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace snack_bar {

namespace {

const char* const snackBarName = "snackBar";
const char* const actionName = "snackAction";

// Keeps the bar at the bottom of the window as the window is resized.
class SnackBar : public QLabel {
public:
    SnackBar(QWidget* window, const QString& message, const QString& actionText = QString(),
             std::function<void()> action = {})
        : QLabel(message, window)
    {
        setObjectName(QString::fromLatin1(snackBarName));
        // Messages often come from the server: shown as written, never as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(theme::font(10.5));
        setAccessibleName(message);
        // Spoken as it appears, wherever the focus is.
        accessibility::setRole(this, QAccessible::Notification);
        if (action) {
            button = new QPushButton(actionText, this);
            button->setObjectName(QString::fromLatin1(actionName));
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this, action] {
                hide();
                deleteLater();
                action();
            });
        }
        window->installEventFilter(this);
        place();
        show();
        raise();
        life.setSingleShot(true);
        // A bar with an action stays longer: a keyboard user needs the time to Tab to it.
        life.setInterval(button ? 10000 : 4000);
        connect(&life, &QTimer::timeout, this, &QObject::deleteLater);
        life.start();
        if (button)
            button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == parentWidget())
            place();
        // While its action has the focus the bar waits; it goes its time after the focus leaves.
        if (watched == button && event->type() == QEvent::FocusIn)
            life.stop();
        if (watched == button && event->type() == QEvent::FocusOut)
            life.start();
        return false;
    }

protected:
    // The same while the pointer rests on the bar, on its way to the action.
    void enterEvent(QEnterEvent*) override
    {
        if (button)
            life.stop();
    }
    void leaveEvent(QEvent*) override
    {
        if (button && !button->hasFocus())
            life.start();
    }

private:
    void place()
    {
        QWidget* window = parentWidget();
        const int width = qMin(560, window->width() - 32);
        setFixedWidth(width);
        // The action sits at the end of the bar; the text wraps before it.
        if (button) {
            button->adjustSize();
            setContentsMargins(0, 0, button->width() + 4, 0);
        }
        adjustSize();
        move((window->width() - width) / 2, window->height() - height() - 24);
        if (button)
            button->move(width - button->width() - 8, (height() - button->height()) / 2);
    }

    QPushButton* button = nullptr;
    QTimer life;
};

QWidget* windowOf(QWidget* widget)
{
    return widget ? widget->window() : nullptr;
}

}

void show(QWidget* anywhereInWindow, const QString& message)
{
    show(anywhereInWindow, message, QString(), {});
}

void show(QWidget* anywhereInWindow, const QString& message, const QString& actionText, std::function<void()> action)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return;
    for (QLabel* old : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    new SnackBar(window, message, actionText, std::move(action));
}

QString current(QWidget* anywhereInWindow)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return QString();
    for (QLabel* bar : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly))
        if (bar->isVisible() || !bar->isHidden())
            return bar->text();
    return QString();
}

QPushButton* currentAction(QWidget* anywhereInWindow)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return nullptr;
    for (QLabel* bar : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden())
            return bar->findChild<QPushButton*>(QString::fromLatin1(actionName));
    return nullptr;
}

}
