#pragma once

#include <QKeyCombination>

#include <functional>

class QWidget;

// The keys that act on a whole screen, whichever control has the focus: a screen says what a key
// does while it is shown. While a dialog or a sheet is open over the window, it takes every key.
// When screens nested in each other bind the same key, the innermost one shown acts.
//
//     screen_keys::bind(page, Qt::Key_F5, [page] { page->reload(); });
namespace screen_keys {

// `action` runs when `key` is pressed in `screen`'s window while `screen` is shown. The binding
// lasts as long as `screen`.
void bind(QWidget* screen, QKeyCombination key, std::function<void()> action);

}
