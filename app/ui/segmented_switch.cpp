#include "segmented_switch.h"

#include "icons.h"
#include "theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

SegmentedSwitch::SegmentedSwitch(const Segment& first, const Segment& second, QWidget* parent)
    : QWidget(parent), group(new QButtonGroup(this)), segments{first, second}
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < 2; ++index) {
        auto* button = new QPushButton(segments[index].text, this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
        button->setIconSize(QSize(18, 18));
        button->setObjectName(index == 0 ? QStringLiteral("segmentLeft") : QStringLiteral("segmentRight"));
        group->addButton(button, index);
        layout->addWidget(button, 1);
    }
    group->button(0)->setChecked(true);
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked)
            return;
        restyle();
        emit selectionChanged(id);
    });
    setStyleSheet(QStringLiteral(R"(
QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 8px 12px; font-weight: 600; }
QPushButton:checked { background: %4; color: %5; border-color: %6; }
QPushButton#segmentLeft { border-top-left-radius: 22px; border-bottom-left-radius: 22px; border-right: none; }
QPushButton#segmentRight { border-top-right-radius: 22px; border-bottom-right-radius: 22px; }
)")
                      .arg(theme::css(theme::onPrimary), theme::css(theme::onSurface), theme::css(theme::fieldBorder),
                           theme::css(theme::primaryContainer), theme::css(theme::primary),
                           theme::css(theme::secondary)));
    restyle();
}

int SegmentedSwitch::selected() const
{
    return group->checkedId();
}

void SegmentedSwitch::select(int index)
{
    group->button(index)->setChecked(true);
}

QPushButton* SegmentedSwitch::segment(int index) const
{
    return qobject_cast<QPushButton*>(group->button(index));
}

void SegmentedSwitch::restyle()
{
    for (int index = 0; index < 2; ++index) {
        const bool on = group->button(index)->isChecked();
        const QString glyph = segments[index].icon;
        group->button(index)->setIcon(icons::icon(glyph, on ? theme::primary : theme::onSurface, 18));
    }
}
