#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// A small rounded label, with an optional leading icon. An action chip also answers a click (or
// Space/Enter when focused); a deletable chip carries a close control.
class Chip : public QWidget {
    Q_OBJECT
public:
    explicit Chip(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setIcon(const QString& icon);
    // Makes it an action chip: clickable, focusable, with a pointing cursor.
    void setClickable(bool clickable);
    bool isClickable() const { return clickable; }
    // Shows a close control named `tooltip` (also its accessible name).
    void setDeletable(bool deletable, const QString& tooltip = QStringLiteral("Supprimer"));
    QToolButton* deleteButton() const { return close; }

    QSize sizeHint() const override;

signals:
    void clicked();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QLabel* glyph;
    QLabel* caption;
    QToolButton* close;
    bool clickable = false;
    bool pressed = false;
    bool hovered = false;
};
