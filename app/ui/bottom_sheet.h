#pragma once

#include "overlay.h"

class QPropertyAnimation;

// A modal panel that slides up from the bottom of the window over a dimmed scrim. A tap on the
// scrim, a drag of the panel downwards or Escape dismisses it. The content calls accept() when its
// choice is applied; either way the sheet emits closed(applied) once, slides out and deletes itself.
//
//     auto* sheet = new BottomSheet(page, content);
//     connect(sheet, &Overlay::closed, page, [](bool applied) { ... });
//     sheet->open();
class BottomSheet : public Overlay {
    Q_OBJECT
public:
    // `content` is placed in the panel, under a drag handle.
    BottomSheet(QWidget* anchor, QWidget* content);

    QWidget* content() const { return inner; }

protected:
    QRect panelGeometry(const QRect& area) const override;
    void animateIn() override;
    void animateOut(std::function<void()> finished) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void settleBack();

    QWidget* inner;
    QPropertyAnimation* slide;
    bool dragging = false;
    qreal dragFrom = 0;
};
