#include "snack_bar.h"

#include "accessibility.h"
#include "navigation_bar.h"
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
constexpr int gap = 8;
// From the window's bottom edge, or from the top of its bottom navigation.
constexpr int marginBelow = 24;
constexpr int marginAboveNavigation = 12;

// Keeps the bar at the bottom of the window, above its navigation, as both change.
class SnackBar : public QLabel {
public:
    SnackBar(QWidget* window, QWidget* source, const QString& message, const QString& actionText = QString(),
             std::function<void()> action = {}, bool lasting = false)
        : QLabel(message, window), source(source), lasting(lasting)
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
            // A click leaves the focus where it was (inside an open dialog, say); Tab still reaches it.
            button->setFocusPolicy(Qt::TabFocus);
            connect(button, &QPushButton::clicked, this, [this, action] {
                dismiss();
                action();
            });
        }
        window->installEventFilter(this);
        // Its place follows the navigation: shown with its screen, gone under a screen opened over it.
        for (NavigationBar* navigation : window->findChildren<NavigationBar*>())
            navigation->installEventFilter(this);
        // A bar shown from the window itself goes with it as its child.
        if (source != window) {
            source->installEventFilter(this);
            connect(source, &QObject::destroyed, this, &SnackBar::dismiss);
        }
        place();
        show();
        raise();
        life.setSingleShot(true);
        // A bar with an action stays longer: a keyboard user needs the time to Tab to it.
        life.setInterval(button ? 10000 : 4000);
        connect(&life, &QTimer::timeout, this, &SnackBar::dismiss);
        if (!lasting)
            life.start();
        if (button)
            button->installEventFilter(this);
    }

    bool isLasting() const { return lasting; }
    bool isFrom(const QWidget* widget) const { return source == widget; }

    void dismiss()
    {
        hide();
        deleteLater();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == parentWidget() && type == QEvent::Resize)
            place();
        if (qobject_cast<NavigationBar*>(watched)
            && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize))
            place();
        // The screen it was shown from was left; a minimised window is not.
        if (lasting && watched == source && type == QEvent::Hide && !event->spontaneous())
            dismiss();
        if (lasting)
            return false;
        // While its action has the focus the bar waits; it goes its time after the focus leaves.
        if (watched == button && type == QEvent::FocusIn)
            life.stop();
        if (watched == button && type == QEvent::FocusOut)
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
        if (button && !button->hasFocus() && !lasting)
            life.start();
    }

private:
    // Transient bars sit above a lasting one, which keeps the bottom of the window.
    int lastingHeightBelow() const
    {
        if (lasting)
            return 0;
        int height = 0;
        for (QLabel* bar :
             parentWidget()->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly)) {
            const auto* other = dynamic_cast<SnackBar*>(bar);
            if (other && other != this && !other->isHidden() && other->lasting)
                height += other->height() + gap;
        }
        return height;
    }

    // Where the free part of the window ends: the top of a navigation bar on show, or its bottom.
    int freeBottom() const
    {
        QWidget* window = parentWidget();
        for (NavigationBar* navigation : window->findChildren<NavigationBar*>())
            if (navigation->isVisible())
                return navigation->mapTo(window, QPoint(0, 0)).y() - marginAboveNavigation;
        return window->height() - marginBelow;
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
        move((window->width() - width) / 2, freeBottom() - height() - lastingHeightBelow());
        if (button)
            button->move(width - button->width() - 8, (height() - button->height()) / 2);
    }

    QPointer<QWidget> source;
    const bool lasting;
    QPushButton* button = nullptr;
    QTimer life;
};

QList<SnackBar*> barsOf(QWidget* window)
{
    QList<SnackBar*> bars;
    for (QLabel* label : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly))
        if (auto* bar = dynamic_cast<SnackBar*>(label); bar && !bar->isHidden())
            bars.append(bar);
    return bars;
}

// Removes the bars the new one replaces: every transient one, and a lasting one when the new bar
// lasts too or comes from the same source.
void replaceBars(QWidget* window, const QWidget* source, bool lasting)
{
    for (SnackBar* old : barsOf(window))
        if (!old->isLasting() || lasting || old->isFrom(source))
            old->dismiss();
}

void showBar(QWidget* source, const QString& message, const QString& actionText, std::function<void()> action,
             bool lasting)
{
    QWidget* window = source ? source->window() : nullptr;
    if (!window)
        return;
    replaceBars(window, source, lasting);
    new SnackBar(window, source, message, actionText, std::move(action), lasting);
}

}

void show(QWidget* source, const QString& message)
{
    showBar(source, message, QString(), {}, false);
}

void show(QWidget* source, const QString& message, const QString& actionText, std::function<void()> action)
{
    showBar(source, message, actionText, std::move(action), false);
}

void showUntilDismissed(QWidget* source, const QString& message)
{
    showBar(
        source, message, QStringLiteral("Fermer"), [] {}, true);
}

QString current(QWidget* anywhereInWindow)
{
    if (!anywhereInWindow)
        return QString();
    // The newest bar shown: a transient one over a lasting one.
    const QList<SnackBar*> bars = barsOf(anywhereInWindow->window());
    return bars.isEmpty() ? QString() : bars.last()->text();
}

QPushButton* currentAction(QWidget* anywhereInWindow)
{
    if (!anywhereInWindow)
        return nullptr;
    const QList<SnackBar*> bars = barsOf(anywhereInWindow->window());
    return bars.isEmpty() ? nullptr : bars.last()->findChild<QPushButton*>(QString::fromLatin1(actionName));
}

}
