/*
 * Builds the pieces of a page out of Qt widgets and hands them back bare, for the caller to fill
 * and place. Builders that hold content also return their layout through a reference parameter,
 * overwriting whatever the pointer held. Both page builders go through one helper for the centred
 * column, and the empty card starts from the plain one. A piece built without a parent belongs to
 * the caller until a layout or a parent takes it.
 */
#include "page_layout.h"

#include "badge.h"
#include "fitted_label.h"
#include "icons.h"
#include "theme.h"
#include "widget_kind.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace page_layout {

namespace {

// One column in `outer`, at most `maxWidth` wide and centred, with `margins` around it.
void centredColumn(QWidget* outer, QVBoxLayout*& column, int maxWidth, const QMargins& margins)
{
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(margins);
    auto* holder = new QWidget(outer);
    // The layout centres the holder once the room exceeds its maximum: 1200 px less two 24 px
    // margins leaves 1152, so a 960 px holder gets 96 px more on each side.
    holder->setMaximumWidth(maxWidth);
    centring->addWidget(holder);
    column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
}

}

QScrollArea* scrollingColumn(QVBoxLayout*& column, int maxWidth, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // The content follows the viewport's width, which lets the column narrow and its texts wrap
    // instead of keeping their preferred width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    // The scroll area takes ownership of the content, created without a parent.
    scroll->setWidget(content);
    centredColumn(content, column, maxWidth, QMargins(24, 24, 24, 24));
    return scroll;
}

QWidget* listPage(QVBoxLayout*& column)
{
    auto* page = new QWidget;
    centredColumn(page, column, 960, QMargins(24, 24, 24, 0));
    return page;
}

QFrame* card(QVBoxLayout*& layout, QWidget* parent, int padding)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(10);
    return frame;
}

QFrame* emptyCard(const QString& icon, const QString& text, QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(layout, parent);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(icons::label(icon, theme::muted, 28, frame));
    auto* label = new QLabel(text, frame);
    label->setWordWrap(true);
    label->setFont(theme::font(11));
    // The stretch gives the text all the width the icon leaves.
    row->addWidget(label, 1);
    layout->addLayout(row);
    return frame;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new FittedLabel(text, FittedLabel::Fit::Wrap, parent);
    label->setFont(theme::font(20, QFont::Bold));
    return label;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new FittedLabel(text, FittedLabel::Fit::Wrap, parent);
    label->setFont(theme::font(14, QFont::Bold));
    return label;
}

QLabel* secondaryText(const QString& text, QWidget* parent)
{
    auto* label = new FittedLabel(text, FittedLabel::Fit::Wrap, parent);
    theme::setKind(label, theme::Kind::MutedText);
    return label;
}

QPushButton* actionButton(const QString& text, bool filled, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    // A minimum only: a taller label can still enlarge the button.
    button->setMinimumHeight(40);
    return button;
}

QLabel* avatar(const QString& text, int diameter, QWidget* parent)
{
    // The type scales with the circle: 64 across gives 20, 40 gives 12.5.
    return new Badge(text, theme::font(diameter / 3.2, QFont::Bold), diameter, theme::primary, theme::primaryContainer,
                     parent);
}

}
