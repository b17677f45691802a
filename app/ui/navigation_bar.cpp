#include "navigation_bar.h"

#include "accessibility.h"
#include "icons.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

NavigationBar::NavigationBar(const QList<Destination>& destinations, QWidget* parent)
    : QWidget(parent), destinations(destinations)
{
    setFixedHeight(80);
    // Told as the tabs they are: the selected one is said to be so, and pressing one opens its page.
    accessibility::setRole(this, QAccessible::PageTabList);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    for (int index = 0; index < destinations.size(); ++index) {
        auto* button = new QToolButton(this);
        button->setText(destinations[index].label);
        button->setAccessibleName(destinations[index].label);
        accessibility::setRole(button, QAccessible::PageTab);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(56, 30));
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("navigationDestination"));
        connect(button, &QToolButton::clicked, this, [this, index] {
            select(index);
            emit destinationSelected(index);
        });
        layout->addWidget(button);
        buttons.append(button);
    }
    restyle();
}

void NavigationBar::select(int index)
{
    if (index < 0 || index >= buttons.size())
        return;
    current = index;
    restyle();
}

void NavigationBar::restyle()
{
    for (int index = 0; index < buttons.size(); ++index) {
        const bool on = index == current;
        QToolButton* button = buttons[index];
        button->setChecked(on);
        // The indicator is a pill behind the icon; the icon is filled only when selected.
        QPixmap pill(QSize(56, 30) * devicePixelRatioF());
        pill.setDevicePixelRatio(devicePixelRatioF());
        pill.fill(Qt::transparent);
        QPainter painter(&pill);
        painter.setRenderHint(QPainter::Antialiasing);
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::primaryContainer);
            painter.drawRoundedRect(QRectF(0, 0, 56, 30), 15, 15);
        }
        const QIcon glyph = on ? icons::icon(destinations[index].icon, theme::primary, 22)
                               : icons::outlinedIcon(destinations[index].icon, theme::muted, 22);
        glyph.paint(&painter, QRect(17, 4, 22, 22));
        painter.end();
        button->setIcon(QIcon(pill));
        // The style sheet sets the label's colour and weight from the property; a font changes only when
        // the button is styled again.
        if (button->property("current") != QVariant(on)) {
            button->setProperty("current", on);
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::onPrimary);
    painter.setPen(theme::fieldBorder);
    painter.drawLine(0, 0, width(), 0);
}
