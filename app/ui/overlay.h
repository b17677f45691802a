#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;

// A modal panel over the whole window of its anchor, on a dimmed scrim. While it is open the rest
// of the window takes no click and no keyboard focus. A tap on the scrim or Escape dismisses it.
// It emits `closed` once, then deletes itself. If its anchor is destroyed first, it goes away
// without a word.
class Overlay : public QWidget {
    Q_OBJECT
public:
    explicit Overlay(QWidget* anchor);

    // The panel that holds the content.
    QFrame* panel() const { return sheet; }
    void open();
    bool isClosing() const { return done; }

public slots:
    // Closes as applied / as dismissed.
    virtual void accept();
    void reject();

signals:
    void closed(bool accepted);

protected:
    // Where the panel sits inside the window's area.
    virtual QRect panelGeometry(const QRect& area) const = 0;
    virtual void animateIn() {}
    // Calls `finished` when the panel is out of sight.
    virtual void animateOut(std::function<void()> finished) { finished(); }
    // The panel's height for a given width, as its layout asks.
    int panelHeightFor(int width) const;

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    void place();

private:
    void finish(bool accepted);

    QFrame* sheet;
    QPointer<QWidget> previousFocus;
    bool done = false;
};
