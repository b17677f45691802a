/*
 * Makes a two-way choice from checkable buttons in a QButtonGroup, which itself holds the
 * selection. A click and a call to select both change the checked button, and the group's
 * idToggled signal then recolours the icons and emits selectionChanged.
 */
#include "segmented_switch.h"

#include "accessibility.h"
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
        // One of two, as radio buttons are.
        accessibility::setRole(button, QAccessible::RadioButton);
        // The ids equal the segment indexes, which lets checkedId serve directly as the selected
        // index.
        group->addButton(button, index);
        layout->addWidget(button, 1);
    }
    // Checked before the signal is connected, so construction announces nothing; the icons
    // therefore need the explicit restyle below.
    group->button(0)->setChecked(true);
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // One change toggles both buttons; skipping the one switched off leaves a single
        // selectionChanged.
        if (!checked)
            return;
        restyle();
        emit selectionChanged(id);
    });
    restyle();
}

int SegmentedSwitch::selected() const
{
    return group->checkedId();
}

void SegmentedSwitch::select(int index)
{
    // Selecting the current segment again emits nothing. The index must be 0 or 1, as the group
    // returns null for others.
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
