#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class QWidget;

// Fills a column of a scroll area as the reader nears its end: the first items at once, about a
// screen of them, then a batch whenever less than a screen is left below. A long list costs what is
// on screen, not its length. Nothing more is built before the first frame or while the scroll area is
// hidden. Belongs to the scroll area.
class GrowingColumn : public QObject {
    Q_OBJECT
public:
    struct Item {
        std::function<QWidget*()> make;
        // Extra room above the item, as QBoxLayout::addSpacing gives.
        int spacingBefore = 0;
    };
    static constexpr int firstCount = 12;
    static constexpr int batchCount = 24;

    // The items go into `column` from `position` on, in order.
    GrowingColumn(QScrollArea* scroll, QVBoxLayout* column, int position, std::vector<Item> items);

    int builtCount() const { return built; }
    int itemCount() const { return int(items.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void grow(int count);
    void growIfNearEnd();

    QScrollArea* scroll;
    QVBoxLayout* column;
    int position;
    std::vector<Item> items;
    int built = 0;
    bool started = false;
};
