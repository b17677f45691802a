#pragma once

#include <QList>
#include <QWidget>

class QToolButton;

// The bottom navigation bar: one destination per tab, an outlined icon that becomes filled inside
// the selection indicator when selected, and the label under it.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    struct Destination {
        QString label;
        QString icon;
    };
    explicit NavigationBar(const QList<Destination>& destinations, QWidget* parent = nullptr);

    int selected() const { return current; }
    void select(int index);
    int count() const { return int(buttons.size()); }
    QToolButton* button(int index) const { return buttons.value(index); }
    QString label(int index) const { return destinations.value(index).label; }

signals:
    // The user chose a destination, also the one already selected.
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void restyle();
    QList<Destination> destinations;
    QList<QToolButton*> buttons;
    int current = 0;
};
