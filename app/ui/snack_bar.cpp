#include "snack_bar.h"

#include "theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace snack_bar {

namespace {

const char* const snackBarName = "snackBar";

// Keeps the bar at the bottom of the window as the window is resized.
class SnackBar : public QLabel {
public:
    SnackBar(QWidget* window, const QString& message) : QLabel(message, window)
    {
        setObjectName(QString::fromLatin1(snackBarName));
        // Messages often come from the server: shown as written, never as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(theme::font(10.5));
        setAccessibleName(message);
        window->installEventFilter(this);
        place();
        show();
        raise();
        QTimer::singleShot(4000, this, &QObject::deleteLater);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void place()
    {
        QWidget* window = parentWidget();
        const int width = qMin(560, window->width() - 32);
        setFixedWidth(width);
        adjustSize();
        move((window->width() - width) / 2, window->height() - height() - 24);
    }
};

QWidget* windowOf(QWidget* widget)
{
    return widget ? widget->window() : nullptr;
}

}

void show(QWidget* anywhereInWindow, const QString& message)
{
    QWidget* window = windowOf(anywhereInWindow);
    if (!window)
        return;
    for (QLabel* old : window->findChildren<QLabel*>(QString::fromLatin1(snackBarName), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    new SnackBar(window, message);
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

}
