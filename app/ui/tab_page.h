#pragma once

#include <QWidget>

// The page of one tab of the home shell. When the user chooses the tab already on show, the shell
// keeps the page (and its filters) and asks it to redraw; a page whose content comes from the server
// asks again and keeps what it shows until the new answer arrives.
class TabPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void redraw() {}
    // F5: the page asks the server again, keeping what it shows until the answer arrives.
    virtual void reload() { redraw(); }
};
