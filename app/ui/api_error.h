#pragma once

#include <QWidget>

class QLabel;

// What a data screen shows in place of its content when loading failed: the screen's own fixed
// message, centred in the whole area. No retry control: leaving and re-entering the screen reloads it.
class ApiError : public QWidget {
    Q_OBJECT
public:
    explicit ApiError(QString message, QWidget* parent = nullptr);

    const QString message;

    QLabel* messageLabel() const { return text; }

private:
    QLabel* text;
};
