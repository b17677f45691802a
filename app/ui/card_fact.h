#pragma once

#include <QWidget>

class QLabel;

// A labelled figure of a card view: a small teal icon, a small grey label and the value in bold,
// stacked in a column aligned to the start edge. It shows its texts as given.
class CardFact : public QWidget {
    Q_OBJECT
public:
    CardFact(QString icon, QString label, QString value, QWidget* parent = nullptr);

    const QString icon;
    const QString label;
    const QString value;

    QLabel* iconLabel() const { return iconGlyph; }
    QLabel* labelLabel() const { return caption; }
    QLabel* valueLabel() const { return figure; }

private:
    QLabel* iconGlyph;
    QLabel* caption;
    QLabel* figure;
};
