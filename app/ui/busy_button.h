#pragma once

#include <QPushButton>

class ProgressIndicator;

// A filled button that, while its action runs, is disabled and shows a small progress indicator in
// place of its text.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString idleText;
    ProgressIndicator* indicator;
    bool busy = false;
};
