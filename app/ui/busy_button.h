#pragma once

#include <QPushButton>
#include <QTimer>

class ProgressIndicator;

// A filled button that, while its action runs, is disabled and shows a small progress indicator in
// place of its text. Once the wait has lasted (slow_link::noticeDelay()), a line beside the indicator
// says the program is still waiting for the server.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    // Setting busy again while busy starts the wait afresh: a caller that sends one request after
    // another says so at each.
    void setBusy(bool busy);
    bool isBusy() const { return busy; }
    // The line beside the indicator, or empty while the wait is short or the button idle.
    QString waitingText() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeIndicator();
    QFont lineFont() const;

    QString idleText;
    ProgressIndicator* indicator;
    QTimer slowWait;
    bool busy = false;
    bool waitedLong = false;
};
