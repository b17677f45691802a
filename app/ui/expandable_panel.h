#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A card whose header (title, optional subtitle, and a chevron or a trailing widget in its place)
// folds and unfolds its body when clicked, or on Space/Enter when focused. It starts folded.
class ExpandablePanel : public QWidget {
    Q_OBJECT
public:
    ExpandablePanel(const QString& title, const QString& subtitle = QString(), QWidget* parent = nullptr);

    // A widget at the header's end in place of the chevron (a status text, a button); its own
    // clicks do not fold the panel. Null brings the chevron back.
    void setTrailing(QWidget* widget);
    bool showsChevron() const;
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
