/*
 * Filters the application's mouse events and swallows the second press of a double-click when the
 * view changed after the first. screensChanged() raises a counter; each new press compares it with
 * the value stored at the press before.
 */
#include "double_click_guard.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

namespace double_click_guard {

namespace {

class Guard : public QObject {
public:
    using QObject::QObject;
    quint64 changes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<const QMouseEvent*>(event);
            // One physical press can reach the filter several times; repeats keep the verdict
            // already reached.
            if (!isPassedOn(watched, *press))
                takeNewPress(*press);
            lastReceiver = watched;
            return dropping;
        }
        // The release that belongs to a dropped press goes too, so no widget sees a release
        // without its press.
        case QEvent::MouseButtonRelease: return dropping && static_cast<const QMouseEvent*>(event)->button() == button;
        // This event follows the second press. It is also dropped when that press itself changed
        // the view.
        case QEvent::MouseButtonDblClick: return dropping || changes != changesAtPress;
        default: return false;
        }
    }

private:
    // A press that a widget left to its parent comes again, for the parent.
    bool isPassedOn(QObject* receiver, const QMouseEvent& press) const
    {
        // An equal time, place and button mark the same physical press, on its way from a widget
        // to an ancestor.
        if (press.timestamp() != timestamp || press.globalPosition() != at || press.button() != button)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        auto* previous = qobject_cast<QWidget*>(lastReceiver.data());
        return widget && previous && (widget == previous || widget->isAncestorOf(previous));
    }

    void takeNewPress(const QMouseEvent& press)
    {
        const QStyleHints* hints = QGuiApplication::styleHints();
        const bool secondOfDouble =
            press.button() == button && press.timestamp() - timestamp <= ulong(hints->mouseDoubleClickInterval())
            && (press.globalPosition() - at).manhattanLength() <= hints->mouseDoubleClickDistance();
        // Must be worked out before the stored values below are overwritten. With the counter at 3
        // on the first press and 4 on the second, the second is dropped.
        dropping = secondOfDouble && changes != changesAtPress;
        button = press.button();
        timestamp = press.timestamp();
        at = press.globalPosition();
        changesAtPress = changes;
    }

    quint64 changesAtPress = 0;
    Qt::MouseButton button = Qt::NoButton;
    ulong timestamp = 0;
    QPointF at;
    // Becomes null if the widget is destroyed between presses.
    QPointer<QObject> lastReceiver;
    bool dropping = false;
};

Guard* guard = nullptr;

}

void install()
{
    if (guard || !QCoreApplication::instance())
        return;
    guard = new Guard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

void screensChanged()
{
    if (guard)
        ++guard->changes;
}

}
