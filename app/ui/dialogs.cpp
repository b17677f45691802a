#include "dialogs.h"

#include "theme.h"
#include "widget_kind.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

Frame::Frame(QWidget* anchor, const QString& title, QWidget* content, const QString& confirmText)
    : Overlay(anchor), heading(new QLabel(title, panel())), inner(content)
{
    theme::setKind(panel(), theme::Kind::DialogPanel);
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(theme::font(14, QFont::Bold));
    // Without a title the heading is hidden and leaves no gap above the content.
    heading->setVisible(!title.isEmpty());
    setAccessibleName(title);
    layout->addWidget(heading);
    // The stretch gives spare height to the content, not to the title or the buttons.
    layout->addWidget(content, 1);

    buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel = new QPushButton(QStringLiteral("Annuler"), panel());
    cancel->setObjectName(QStringLiteral("text"));
    cancel->setCursor(Qt::PointingHandCursor);
    confirm = new QPushButton(confirmText, panel());
    confirm->setObjectName(QStringLiteral("filled"));
    confirm->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &Overlay::reject);
    // accept() is virtual, so a subclass that overrides it gets this click first.
    connect(confirm, &QPushButton::clicked, this, &Overlay::accept);
}

QPushButton* Frame::addButton(const QString& text)
{
    auto* button = new QPushButton(text, panel());
    button->setObjectName(QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    // Inserting at the confirm button's place keeps confirm last; a later button lands to the
    // right of an earlier one.
    buttons->insertWidget(buttons->indexOf(confirm), button);
    // Tab follows the row as it reads.
    QWidget::setTabOrder(cancel, button);
    QWidget::setTabOrder(button, confirm);
    return button;
}

QString Frame::title() const
{
    return heading->text();
}

QRect Frame::panelGeometry(const QRect& area) const
{
    const int margin = 24;
    const int narrowest = qMin(320, area.width());
    const int widest = qMax(0, qMin(widestPanel, area.width() - 2 * margin));
    const int width = qBound(narrowest, panel()->sizeHint().width(), widest);
    const int height = qMax(0, qMin(panelHeightFor(width), area.height() - 2 * margin));
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

}
