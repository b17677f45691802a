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
const char* const lastingProperty = "snackLasting";
constexpr int gap = 8;

// Keeps the bar at the bottom of the window as the window is resized.
class SnackBar : public QLabel {
public:
    SnackBar(QWidget* window, const QString& message, const QString& actionText = QString(),
             std::function<void()> action = {}, bool lasting = false)
        : QLabel(message, window)
    {
        setProperty(lastingProperty, lasting);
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
            // A click leaves the focus where it was (inside an open dialog, say); Tab still reaches it.
            button->setFocusPolicy(Qt::TabFocus);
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
        if (!lasting)
            life.start();
        if (button)
            button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == parentWidget())
            place();
        if (isLasting())
            return false;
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
        if (button && !button->hasFocus() && !isLasting())
            life.start();
    }

private:
    bool isLasting() const { return property(lastingProperty).toBool(); }

    // Transient bars sit above a lasting one, which keeps the bottom of the window.
    int lastingHeightBelow() const
    {
        if (isLasting())
            return 0;
        int height = 0;
        for (QLabel* bar :
             parentWidget()->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly))
            if (bar != this && !bar->isHidden() && bar->property(lastingProperty).toBool())
                height += bar->height() + gap;
        return height;
    }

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
        move((window->width() - width) / 2, window->height() - height() - 24 - lastingHeightBelow());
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

// Removes the bars the new one replaces: every transient one, and the lasting one too when the new
// bar lasts.
void replaceBars(QWidget* window, bool lasting)
{
    for (QLabel* old : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly)) {
        if (old->property(lastingProperty).toBool() && !lasting)
            continue;
        old->hide();
        old->deleteLater();
    }
}

void show(QWidget* anywhereInWindow, const QString& message, const QString& actionText, std::function<void()> action)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return;
    replaceBars(window, false);
    new SnackBar(window, message, actionText, std::move(action));
}

void showUntilDismissed(QWidget* anywhereInWindow, const QString& message)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return;
    replaceBars(window, true);
    new SnackBar(
        window, message, QStringLiteral("Fermer"), [] {}, true);
}

QString current(QWidget* anywhereInWindow)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return QString();
    // The newest bar shown: a transient one over a lasting one.
    QString text;
    for (QLabel* bar : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden())
            text = bar->text();
    return text;
}

QPushButton* currentAction(QWidget* anywhereInWindow)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return nullptr;
    QPushButton* action = nullptr;
    for (QLabel* bar : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden())
            action = bar->findChild<QPushButton*>(QString::fromLatin1(actionName));
    return action;
}

}
