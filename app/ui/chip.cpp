/*
 * Builds a fixed-height chip from a glyph, a caption and a close button in one row, and paints the
 * rounded background itself. The clickable flag decides whether mouse and keyboard lead to
 * clicked() and whether hover, press and focus show. The close button and the Delete keys both
 * lead to deleteRequested(); the chip does not remove itself, so the receiver has to act on it.
 */
#include "chip.h"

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
#include <QToolButton>

Chip::Chip(const QString& text, QWidget* parent)
    : QWidget(parent), glyph(new QLabel(this)), caption(new FittedLabel(text, FittedLabel::Fit::Elide, this)),
      close(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(6);
    glyph->setFont(icons::font(16));
    glyph->setFixedSize(16, 16);
    glyph->setAlignment(Qt::AlignCenter);
    theme::setKind(glyph, theme::Kind::AccentText);
    glyph->hide();
    accessibility::setDecorative(glyph);
    caption->setFont(theme::font(9.5, QFont::DemiBold));
    close->setIcon(icons::icon(QStringLiteral("close"), theme::muted, 16));
    close->setIconSize(QSize(16, 16));
    close->setFixedSize(20, 20);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setObjectName(QStringLiteral("chipClose"));
    close->hide();
    layout->addWidget(glyph);
    layout->addWidget(caption);
    layout->addWidget(close);
    setAccessibleName(text);
    // Maximum makes the size hint the widest the chip gets: a layout may squeeze it but does not
    // stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(32);
    connect(close, &QToolButton::clicked, this, &Chip::deleteRequested);
}

void Chip::setText(const QString& text)
{
    caption->setText(text);
    setAccessibleName(text);
    updateGeometry();
}

QString Chip::text() const
{
    return caption->text();
}

void Chip::setIcon(const QString& icon)
{
    glyph->setText(icon);
    // An empty icon name hides the glyph, so the row keeps no gap for it.
    glyph->setVisible(!icon.isEmpty());
    updateGeometry();
}

void Chip::setClickable(bool value)
{
    clickable = value;
    setCursor(value ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
    // The accessible role follows the flag, so a plain chip is not announced as a button.
    accessibility::setRole(this, value ? QAccessible::PushButton : QAccessible::Client);
    update();
}

void Chip::setDeletable(bool deletable, const QString& tooltip)
{
    close->setToolTip(tooltip);
    close->setAccessibleName(tooltip);
    close->setVisible(deletable);
    // Room for the close control on the right.
    layout()->setContentsMargins(12, 4, deletable ? 6 : 12, 4);
    updateGeometry();
}

// The width comes from the row's visible parts and margins; the height repeats the fixed 32 set in
// the constructor.
QSize Chip::sizeHint() const
{
    return QSize(layout()->sizeHint().width(), 32);
}

void Chip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on whole pixels: in a chip 100 wide the path
    // runs from 0.5 to 99.5, and the stroke covers 0 to 1 and 99 to 100.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = theme::secondaryContainer;
    // Pressed goes before hovered: the colour's brightness is divided by 1.12 for a press and by
    // 1.05 for a hover.
    if (clickable && (pressed || hovered))
        fill = fill.darker(pressed ? 112 : 105);
    painter.setPen(QPen(theme::fieldBorder, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, 8, 8);
    if (clickable && hasFocus()) {
        painter.setPen(QPen(theme::secondary, 2));
        painter.setBrush(Qt::NoBrush);
        // One pixel further in, the 2-pixel ring stays inside the chip's bounds, and the radius
        // drops from 8 to 7 to follow the outline.
        painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 7, 7);
    }
}

// A plain chip, or another button, leaves the press to QWidget, which ignores it so that the
// parent can receive it.
void Chip::mousePressEvent(QMouseEvent* event)
{
    if (!clickable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed = true;
    update();
    event->accept();
}

void Chip::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a left press that this chip took.
    if (!clickable || !pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed = false;
    update();
    event->accept();
    // A press dragged off the chip before release is no click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void Chip::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (clickable && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit clicked();
        return;
    }
    // The erasing keys stand in for the close control, so they work only while it is on view.
    if (close->isVisible() && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
        event->accept();
        emit deleteRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Chip::enterEvent(QEnterEvent*)
{
    hovered = true;
    update();
}

void Chip::leaveEvent(QEvent*)
{
    hovered = false;
    update();
}
