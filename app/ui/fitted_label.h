#pragma once

#include <QLabel>

class QTextLayout;

// A plain-text label for a value that may come from the server, never wider than the room it is
// given, whatever the text's length. `Wrap` breaks lines between words, and inside a word only when
// the word alone is wider than the line; `Elide` keeps one line and ends it with "…", the whole text
// then in its tooltip (as plain text). text() is always the whole text.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    enum class Fit { Wrap, Elide };

    explicit FittedLabel(const QString& text, Fit fit = Fit::Wrap, QWidget* parent = nullptr);

    Fit fit() const { return fitting; }
    void setFit(Fit fit);
    // The text as drawn on one line (Elide), or the whole text (Wrap).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return fitting == Fit::Wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether every word of the text fits a line of this width, so that it wraps between words only.
    bool wrapsBetweenWords(int textWidth) const;
    // Lays the text out in `layout` in lines `textWidth` wide, broken inside a word where needed, and
    // returns the height of the lines.
    qreal layOutBroken(QTextLayout& layout, int textWidth) const;
    int extraWidth() const;
    int extraHeight() const;
    void refreshToolTip();

    Fit fitting;
    // The last width measured, with the text and font it was measured for: layouts ask often.
    mutable struct {
        QString text;
        QFont font;
        int width = -1;
        bool betweenWords = true;
    } measured;
};
