#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// A labelled, filled text field with a leading icon and a message line under it for its validator.
class TextField : public QWidget {
    Q_OBJECT
public:
    TextField(const QString& label, const QString& icon, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setIcon(const QString& icon);
    // A button at the end of the field that empties it, shown while there is text.
    void setClearButtonEnabled(bool enabled);
    void setPassword(bool hidden);
    // Shows `message` under the field; an empty one hides the line.
    void setError(const QString& message);
    QString error() const;

    QString text() const;
    QLineEdit* edit() const { return line; }
    QString label() const;

private:
    QLabel* caption;
    QLineEdit* line;
    QLabel* message;
    QAction* iconAction = nullptr;
};
