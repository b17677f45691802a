/*
 * Runs a screen's action for a key pressed in any control of its window. bind adds to a list held
 * by one event filter on the application, installed at the first call, so the QApplication must
 * exist by then.
 */
#include "screen_keys.h"

#include "overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace screen_keys {

namespace {

struct Binding {
    QPointer<QWidget> screen;
    QKeyCombination key;
    std::function<void()> action;
};

// A top-level widget gives 1 and its child 2, so a nested screen counts deeper than the one around
// it.
int depth(const QWidget* widget)
{
    int levels = 0;
    for (; widget; widget = widget->parentWidget())
        ++levels;
    return levels;
}

// An overlay that is closing no longer counts, so the screen's keys work again while it animates
// out.
bool overlayOpen(const QWidget* window)
{
    for (const Overlay* overlay : window->findChildren<Overlay*>(Qt::FindDirectChildrenOnly))
        if (overlay->isVisible() && !overlay->isClosing())
            return true;
    return false;
}

// Sees each key press before the control that has the focus, so that a screen's keys work from
// any of its controls.
class Keys : public QObject {
public:
    using QObject::QObject;
    std::vector<Binding> bindings;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* press = static_cast<QKeyEvent*>(event);
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        // The keypad flag is dropped so that a key on the number pad matches the same key
        // elsewhere.
        const QKeyCombination key(press->modifiers() & ~Qt::KeypadModifier, Qt::Key(press->key()));
        // Must come before the search, which uses each screen without a null check.
        std::erase_if(bindings, [](const Binding& binding) { return !binding.screen; });
        const Binding* chosen = nullptr;
        // Only a strictly deeper screen replaces the choice, so at equal depth the binding made
        // first wins.
        for (const Binding& binding : bindings)
            if (binding.key == key && binding.screen->window() == window && binding.screen->isVisible()
                && (!chosen || depth(binding.screen) > depth(chosen->screen)))
                chosen = &binding;
        if (!chosen || overlayOpen(window))
            return false;
        // The action may bind or unbind keys: it runs on its own copy.
        const std::function<void()> action = chosen->action;
        press->accept();
        action();
        return true;
    }
};

Keys& keys()
{
    static Keys* installed = [] {
        auto* filter = new Keys(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    return *installed;
}

}

void bind(QWidget* screen, QKeyCombination key, std::function<void()> action)
{
    keys().bindings.push_back({screen, key, std::move(action)});
}

}
