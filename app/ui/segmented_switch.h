/*
 * Declares a two-way choice whose state lives in the button group.
 */
#pragma once

#include <QWidget>

class QButtonGroup;
class QPushButton;

// Two segments side by side, exactly one selected.
class SegmentedSwitch : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString icon;
        QString text;
    };
    SegmentedSwitch(const Segment& first, const Segment& second, QWidget* parent = nullptr);

    int selected() const;
    void select(int index);
    QPushButton* segment(int index) const;

signals:
    void selectionChanged(int index);

private:
    void restyle();
    QButtonGroup* group;
    // Kept after construction because restyle draws the icons anew in another colour at each
    // change.
    Segment segments[2];
};
