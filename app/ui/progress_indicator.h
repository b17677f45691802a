#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A spinning arc shown while something is under way. It animates only while visible.
class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ProgressIndicator(int diameter = 36, QColor colour = QColor(0xFF07314E), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor colour;
    QTimer timer;
    int angle = 0;
};
