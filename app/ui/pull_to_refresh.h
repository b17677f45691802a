#pragma once

#include <QPointF>
#include <QWidget>

class ProgressIndicator;
class QAbstractScrollArea;
class QElapsedTimer;

// Wraps a scrolling area so that the user can ask for fresh data: a drag of the content downwards
// that starts at the top (press, move down past a threshold, release), a wheel or touchpad scroll
// upwards while already at the top, or F5. Each asks once through refreshRequested(); while the
// owner reports setRefreshing(true), a small progress indicator shows at the top and no new request
// is made.
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    // Pixels the content must be pulled down.
    static constexpr int pullThreshold = 80;

    explicit PullToRefresh(QAbstractScrollArea* area, QWidget* parent = nullptr);

    QAbstractScrollArea* area() const { return scroll; }
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return refreshing; }
    ProgressIndicator* indicator() const { return spinner; }

signals:
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    bool atTop() const;
    void request();
    void placeIndicator();

    QAbstractScrollArea* scroll;
    ProgressIndicator* spinner;
    bool refreshing = false;
    bool dragging = false;
    QPointF dragStart;
    int wheelPull = 0;
    qint64 lastWheel = 0;
};
