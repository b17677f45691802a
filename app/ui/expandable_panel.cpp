/*
 * Builds a card with a header that stays on view and a body that opens and closes under it. An
 * event filter on the header turns clicks and keys into setExpanded(), which updates the body, the
 * chevron and the accessible state before it emits expandedChanged(). The panel paints the frame
 * around both parts, including the focus ring for the header.
 */
#include "expandable_panel.h"

#include "accessibility.h"
#include "fitted_label.h"
#include "icons.h"
#include "theme.h"
#include "widget_kind.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ExpandablePanel::ExpandablePanel(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    head = new QWidget(this);
    head->setCursor(Qt::PointingHandCursor);
    head->setFocusPolicy(Qt::StrongFocus);
    head->setAccessibleName(title);
    // Pressed like a button, which says whether what it opens is open.
    accessibility::setRole(head, QAccessible::PushButton);
    accessibility::setExpanded(head, false);
    // The header is a plain widget with no click of its own, so its mouse and key events are
    // handled in eventFilter().
    head->installEventFilter(this);
    headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(16, 12, 12, 12);
    headLayout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    titleLabel = new FittedLabel(title, FittedLabel::Fit::Wrap, head);
    titleLabel->setFont(theme::font(11, QFont::Bold));
    subtitleLabel = new FittedLabel(subtitle, FittedLabel::Fit::Wrap, head);
    subtitleLabel->setFont(theme::font(9.5));
    theme::setKind(subtitleLabel, theme::Kind::MutedText);
    subtitleLabel->setVisible(!subtitle.isEmpty());
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    headLayout->addLayout(texts, 1);
    chevron = icons::label(QStringLiteral("expand_more"), theme::muted, 24, head);
    headLayout->addWidget(chevron);
    layout->addWidget(head);

    bodyFrame = new QWidget(this);
    bodyLayout = new QVBoxLayout(bodyFrame);
    bodyLayout->setContentsMargins(16, 0, 16, 12);
    layout->addWidget(bodyFrame);
    // Hidden to match the initial closed state; setExpanded() returns early on an equal value and
    // would not hide it.
    bodyFrame->hide();
}

// Puts a widget at the end of the header in place of the chevron; null brings the chevron back.
// The layout makes the header its parent, and the widget it replaces is deleted, so callers must
// not keep using that one.
void ExpandablePanel::setTrailing(QWidget* widget)
{
    // Deletion waits for the event loop, so a widget can be replaced from within its own signal.
    if (trailing)
        trailing->deleteLater();
    trailing = widget;
    if (widget)
        headLayout->insertWidget(headLayout->indexOf(chevron), widget);
    chevron->setVisible(!widget);
}

bool ExpandablePanel::showsChevron() const
{
    // isHidden() tells whether the chevron itself was hidden; isVisible() would also be false
    // while the whole panel is not on screen.
    return !chevron->isHidden();
}

void ExpandablePanel::setLeading(QWidget* widget)
{
    if (leading)
        leading->deleteLater();
    leading = widget;
    if (widget)
        headLayout->insertWidget(0, widget);
}

// The body may be set while the panel is closed: it goes into the hidden frame and appears when
// that opens. A previous body is deleted, and null leaves the frame empty.
void ExpandablePanel::setBody(QWidget* widget)
{
    if (content)
        content->deleteLater();
    content = widget;
    if (widget)
        bodyLayout->addWidget(widget);
}

void ExpandablePanel::setExpanded(bool value)
{
    // An equal value emits nothing, so a slot that sets the same state again cannot start a loop.
    if (value == expanded)
        return;
    expanded = value;
    bodyFrame->setVisible(expanded);
    refreshChevron();
    accessibility::setExpanded(head, expanded);
    emit expandedChanged(expanded);
}

QString ExpandablePanel::title() const
{
    return titleLabel->text();
}

QString ExpandablePanel::subtitle() const
{
    return subtitleLabel->text();
}

void ExpandablePanel::refreshChevron()
{
    // The icon names the next action: up to close an open panel, down to open a closed one.
    chevron->setText(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
}

bool ExpandablePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != head)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Another button resets the flag and passes through, so a later left release is not taken
        // for a click.
        pressedOnHeader = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return pressedOnHeader;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A click needs a left press and a left release, both on the header; dragging off it
        // before the release cancels.
        const bool click =
            pressedOnHeader && mouse->button() == Qt::LeftButton && head->rect().contains(mouse->position().toPoint());
        // Cleared before toggling, so slots of expandedChanged() run with no press pending.
        pressedOnHeader = false;
        if (click)
            setExpanded(!expanded);
        return click;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            setExpanded(!expanded);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
    // The ring is painted by the panel and not by the header, so a focus change must repaint the
    // panel. The event still goes on to the header.
    case QEvent::FocusOut: update(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void ExpandablePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(shape, theme::onPrimary);
    // The outline is 2 wide in the accent colour while the header has focus, otherwise 1 wide in
    // the border colour. The path is the same for both, so nothing moves when focus changes.
    painter.setPen(QPen(head->hasFocus() ? theme::secondary : theme::fieldBorder, head->hasFocus() ? 2 : 1));
    painter.drawPath(shape);
}
