#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A card whose header (title, optional subtitle, optional trailing widget and a chevron) folds and
// unfolds its body when clicked, or on Space/Enter when focused. It starts folded.
class ExpandablePanel : public QWidget {
    Q_OBJECT
public:
    ExpandablePanel(const QString& title, const QString& subtitle = QString(), QWidget* parent = nullptr);

    // A widget at the header's end (a button, a status icon); its own clicks do not fold the panel.
    void setTrailing(QWidget* widget);
    // A widget before the title (an icon).
    void setLeading(QWidget* widget);
    // The folded part; the panel takes it.
    void setBody(QWidget* widget);

    bool isExpanded() const { return expanded; }
    void setExpanded(bool expanded);

    QWidget* header() const { return head; }
    QWidget* body() const { return content; }
    QString title() const;
    QString subtitle() const;

signals:
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void refreshChevron();

    QWidget* head;
    QHBoxLayout* headLayout;
    QLabel* titleLabel;
    QLabel* subtitleLabel;
    QLabel* chevron;
    QWidget* bodyFrame;
    QVBoxLayout* bodyLayout;
    QWidget* content = nullptr;
    QWidget* trailing = nullptr;
    QWidget* leading = nullptr;
    bool expanded = false;
    bool pressedOnHeader = false;
};
