#include "button_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace button_keys {

namespace {

bool isEnter(const QKeyEvent& press)
{
    const int key = press.key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && !(press.modifiers() & ~Qt::KeypadModifier);
}

// Sees each key press twice: first as it reaches the focused button, then, if the button leaves it
// unused, as the toolkit passes it on to the button's parent. The second sight presses the button,
// before the parent (or a dialog around it) can take the key for something else.
class Presser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            forget();
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* press = static_cast<QKeyEvent*>(event);
        if (!isEnter(*press)) {
            forget();
            return false;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
            pending = press;
            target = button;
            return false;
        }
        const bool passedOn = pending == press && target && target->parentWidget() == watched;
        QPointer<QAbstractButton> button = passedOn ? target : nullptr;
        forget();
        // A disabled button presses nothing: the key goes on as it always did.
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        // A held key is the one press already made.
        press->accept();
        if (!press->isAutoRepeat())
            button->click();
        return true;
    }

private:
    // A key press lives only while it is delivered; its address may serve a later one.
    void forget()
    {
        pending = nullptr;
        target = nullptr;
    }

    const QKeyEvent* pending = nullptr;
    QPointer<QAbstractButton> target;
};

}

void install()
{
    static const bool installed = [] {
        qApp->installEventFilter(new Presser(qApp));
        return true;
    }();
    (void)installed;
}

}
